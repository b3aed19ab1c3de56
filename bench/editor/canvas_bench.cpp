// The pattern canvas's redraw: the picture of a busy pattern as a list, and the list drawn
// with GL up to the finished swap (under Xvfb: Mesa's llvmpipe). A redraw runs on every mouse
// move over the canvas, so it should stay well below a frame of 16.7 ms.

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/panel.h>

#include <GL/gl.h>

#include "kerfpilot/editor/patterndrawing.h"
#include "kerfpilot/editor/ui/patterncanvas.h"
#include "kerfpilot/shell/kerfpilotdoc.h"

namespace {

constexpr int kCanvasWidth = 752;
constexpr int kCanvasHeight = 422;

// 18 strips of 61 mm, each cut into 28 parts of 81 mm: about 540 boards, every part with its
// code and sizes.
struct BusyPattern {
    BusyPattern() {
        PatternModel& pattern = document.Pattern;
        pattern.Init(2440, 1220, 4.8, 18, 0, "", 1, 1);
        pattern.CurrentBoard = 0;
        pattern.AddCutLines(61, WidthCut, 18);
        pattern.SplitBoards();
        for (int i = static_cast<int>(pattern.Boards.size()) - 1; i > 0; --i) {
            if (pattern.Boards[i].Width == 61 && pattern.Boards[i].ChildCount == 0) {
                pattern.CurrentBoard = i;
                pattern.AddCutLines(81, LengthCut, 28);
                pattern.SplitBoards();
            }
        }
        pattern.CurrentBoard = 1;
        document.PatternOpen = 1;
        view.SetSize(kCanvasWidth, kCanvasHeight);
        document.SetCanvasAspect(view.Aspect());
        document.SetViewScale(2440, 1220);
    }

    PatternPicture Draw(const CanvasView& on, bool withTexts = true) const {
        PatternDrawing drawing;
        drawing.WithTexts = withTexts;
        drawing.Pattern = &document.Pattern;
        drawing.Fit = {document.PatternLength, document.PatternWidth, document.FitScale,
                       document.RelativeScale};
        drawing.View = &on;
        return DrawPattern(drawing);
    }

    DefaultSettings defaults;
    CKerfpilotDoc document{defaults};
    CanvasView view;
};

BusyPattern& Pattern() {
    static BusyPattern pattern;
    return pattern;
}

void BM_PictureList(benchmark::State& state) {
    BusyPattern& pattern = Pattern();
    std::size_t items = 0;
    for (auto _ : state) {
        const PatternPicture picture = pattern.Draw(pattern.view);
        items = picture.Items.size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["boards"] = static_cast<double>(pattern.document.Pattern.Boards.size());
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_PictureList)->Unit(benchmark::kMillisecond);

// Arguments: with the texts (1) or the lines and boards alone (0); a whole redraw (0) or a mouse
// move over the picture kept from the last one (1).
void BM_RedrawToFinishedSwap(benchmark::State& state) {
    BusyPattern& pattern = Pattern();
    const bool withTexts = state.range(0) != 0;
    auto* frame = new wxFrame(nullptr, wxID_ANY, wxASCII_STR("bench"), wxDefaultPosition,
                              wxSize(kCanvasWidth + 40, kCanvasHeight + 80));
    auto* panel = new wxPanel(frame);
    const auto attributes = CPatternCanvas::ChooseAttributes();
    if (!attributes) {
        state.SkipWithError("no GL attributes");
        return;
    }
    CPatternCanvas* canvas = nullptr;
    canvas = new CPatternCanvas(
        panel, *attributes, wxDefaultPosition, wxSize(kCanvasWidth, kCanvasHeight),
        [&pattern, &canvas, withTexts] { return pattern.Draw(canvas->View(), withTexts); },
        [] { return true; });
    frame->Show();
    for (int attempt = 0; attempt < 200 && !canvas->GlReady(); ++attempt) {
        wxTheApp->Yield(true);
        canvas->Redraw();
        wxMilliSleep(10);
    }
    if (!canvas->GlReady() || !canvas->HasFont()) {
        state.SkipWithError("canvas not ready");
    }
    const bool mouseMoves = state.range(1) != 0;
    canvas->Redraw();
    int x = 0;
    for (auto _ : state) {
        if (mouseMoves) {
            canvas->View().SetMousePixel(x++ % kCanvasWidth, kCanvasHeight / 2);
            canvas->RedrawCrosshair();
        } else {
            canvas->Redraw();
        }
        glFinish();
    }
    frame->Destroy();
    wxTheApp->Yield(true);
}
BENCHMARK(BM_RedrawToFinishedSwap)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
