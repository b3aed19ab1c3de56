// The pattern canvas's redraw: the picture of a busy pattern as a list, and the list drawn
// with GL up to the finished swap (under Xvfb: Mesa's llvmpipe). A redraw runs on every mouse
// move over the canvas, so it should stay well below a frame of 16.7 ms.

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <GL/gl.h>

#include <functional>

#include "bench/support/wxbenchmain.h"
#include "kerfpilot/editor/patterndrawing.h"
#include "kerfpilot/editor/patterneditor.h"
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

// A shown canvas of the benchmark's size that draws the picture, ready for GL; none (and the
// benchmark skipped) when the display cannot give it.
class BenchCanvas {
public:
    using Picture = std::function<PatternPicture(const CanvasView& view)>;
    BenchCanvas(benchmark::State& state, Picture picture) {
        frame_ = new wxFrame(nullptr, wxID_ANY, wxASCII_STR("bench"), wxDefaultPosition,
                             wxSize(kCanvasWidth + 40, kCanvasHeight + 80));
        auto* panel = new wxPanel(frame_);
        const auto attributes = CPatternCanvas::ChooseAttributes();
        if (!attributes) {
            state.SkipWithError("no GL attributes");
            return;
        }
        canvas_ = new CPatternCanvas(
            panel, *attributes, wxDefaultPosition, wxSize(kCanvasWidth, kCanvasHeight),
            [this, picture] { return picture(canvas_->View()); }, [] { return true; });
        frame_->Show();
        for (int attempt = 0; attempt < 200 && !canvas_->GlReady(); ++attempt) {
            wxTheApp->Yield(true);
            canvas_->Redraw();
            wxMilliSleep(10);
        }
        if (!canvas_->GlReady() || !canvas_->HasFont()) {
            state.SkipWithError("canvas not ready");
        }
        canvas_->Redraw();
    }
    ~BenchCanvas() {
        frame_->Destroy();
        wxTheApp->Yield(true);
    }
    CPatternCanvas* Canvas() const { return canvas_; }

private:
    wxFrame* frame_ = nullptr;
    CPatternCanvas* canvas_ = nullptr;
};

// Arguments: with the texts (1) or the lines and boards alone (0); a whole redraw (0) or a mouse
// move over the picture kept from the last one (1). A whole redraw follows a change of the
// pattern: here the kerf, which moves every cut line, changes between redraws.
void BM_RedrawToFinishedSwap(benchmark::State& state) {
    BusyPattern& pattern = Pattern();
    const double kerf = pattern.document.Pattern.Kerf;
    const bool withTexts = state.range(0) != 0;
    BenchCanvas bench(state, [&pattern, withTexts](const CanvasView& view) {
        return pattern.Draw(view, withTexts);
    });
    CPatternCanvas* canvas = bench.Canvas();
    if (canvas == nullptr) {
        return;
    }
    const bool mouseMoves = state.range(1) != 0;
    int x = 0;
    for (auto _ : state) {
        if (mouseMoves) {
            canvas->View().SetMousePixel(x++ % kCanvasWidth, kCanvasHeight / 2);
            canvas->RedrawCrosshair();
        } else {
            pattern.document.Pattern.Kerf = kerf + 0.1 * (x++ % 2);
            canvas->Redraw();
        }
        glFinish();
    }
    pattern.document.Pattern.Kerf = kerf;
}
BENCHMARK(BM_RedrawToFinishedSwap)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// The line tool's screen: only the redraws matter here.
class RedrawingScreen : public EditorScreenPort {
public:
    void PrintMessage(int, std::string_view, const std::vector<FormatArg>&) override {}
    void SetInput(std::string_view) override {}
    void SubmitLine() override {}
    void FocusConsole() override {}
    void SetToolPushed(int, bool) override {}
    void EnableUndoRedo(bool, bool) override {}
    void ShowStatusLine(int) override {}
    void Redraw() override { Canvas->Redraw(); }
    void RedrawMarks() override { Canvas->RedrawMarks(); }
    void RedrawCrosshair() override { Canvas->RedrawCrosshair(); }
    CPatternCanvas* Canvas = nullptr;
};

// One move of the line-deleting tool over the busy pattern: the line search, the pick and the
// redraw. The mouse goes to and fro between a part's cut line and the middle of a part, so that
// every move changes the pick and redraws the whole picture.
void BM_DeleteLineToolMove(benchmark::State& state) {
    BusyPattern& pattern = Pattern();
    RedrawingScreen screen;
    int armed = 0;
    PatternEditor editor(pattern.document, screen, EditorVariant{}, armed);
    BenchCanvas bench(state, [&pattern, &editor](const CanvasView& view) {
        PatternDrawing drawing;
        drawing.Pattern = &pattern.document.Pattern;
        drawing.Fit = {pattern.document.PatternLength, pattern.document.PatternWidth,
                       pattern.document.FitScale, pattern.document.RelativeScale};
        drawing.View = &view;
        drawing.Marks = editor.Marks();
        return DrawPattern(drawing);
    });
    screen.Canvas = bench.Canvas();
    if (screen.Canvas == nullptr) {
        return;
    }
    editor.OnToolButton(canvas_tool::kDeleteLine);
    // In the first strip: its first length cut ends at 85.8 mm, the first part's middle is at 40.
    const double y = 30;
    bool onLine = false;
    int found = 0;
    for (auto _ : state) {
        onLine = !onLine;
        editor.OnCanvasMouseMove(SheetPoint{onLine ? 85.8 : 40.0, y});
        found += editor.Marks().PickedLine >= 0;
        glFinish();
    }
    if (found * 2 < static_cast<int>(state.iterations())) {
        state.SkipWithError("the line was not found");
    }
}
BENCHMARK(BM_DeleteLineToolMove)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunUnderWx(argc, argv, [] {
        wxTheApp->CallOnInit();
        benchmark::RunSpecifiedBenchmarks();
        return 0;
    });
}
