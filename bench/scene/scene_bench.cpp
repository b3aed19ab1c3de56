// Frames of the simulation screen's machine scene in a 1024 x 768 frame for a 50-sheet load:
// 50 sheets on the lift, a pattern of 500 boards in the upper panel and a strip of 22 cuts
// with their codes in the lower one. The panels keep their pictures while what they show stays;
// a frame in which the run reaches another cut draws both anew. The frame without the panels'
// contents gives the share of the 3-D part.
// Run under a display: xvfb-run -a -s "-screen 0 1024x768x24" bench/scene_bench

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/utils.h>

#include <memory>

#include "bench/support/wxbenchmain.h"
#include "kerfpilot/cutting/machinemodels.h"
#include "kerfpilot/cutting/sceneshapes.h"
#include "kerfpilot/cutting/ui/machinescene.h"
#include "platform/text/numbers.h"
#include "tests/kerfpilot/cutting/scenetestsource.h"

namespace {

constexpr int kStrips = 20;
constexpr int kPartsPerStrip = 24;
constexpr int kCuts = 22;
constexpr int kSheets = 50;

// The load as the simulation screen would hold it.
void FillLoad(SceneTestSource& load) {
    PatternModel& pattern = load.pattern;
    pattern.SheetLength = 2440;
    pattern.SheetWidth = 1220;
    pattern.Kerf = 4.8;
    PatternBoard sheet;
    sheet.Length = 2440;
    sheet.Width = 1220;
    sheet.Cuts[0] = {WidthCut, kStrips, 55};
    sheet.CutCount = 1;
    sheet.ChildCount = kStrips;
    pattern.Boards.push_back(sheet);
    for (int s = 0; s < kStrips; ++s) {
        PatternBoard strip = sheet;
        strip.Parent = 0;
        strip.Width = 55;
        strip.Y = s * 59.8;
        strip.Cuts[0] = {LengthCut, kPartsPerStrip, 96};
        strip.ChildCount = kPartsPerStrip;
        const int stripIndex = static_cast<int>(pattern.Boards.size());
        pattern.Boards.push_back(strip);
        for (int p = 0; p < kPartsPerStrip; ++p) {
            PatternBoard part = strip;
            part.Parent = stripIndex;
            part.Length = 96;
            part.X = p * 100.8;
            part.CutCount = 0;
            part.ChildCount = 0;
            pattern.Boards.push_back(part);
        }
    }
    std::string codes = "CODE:";
    std::vector<CutItem> cuts;
    for (int i = 0; i < kCuts; ++i) {
        cuts.push_back({WidthCut, 1, 50});
        codes += text::FormatC(" P%05d", i);
    }
    load.SetStrip(1220, 2440, cuts, codes).trim = 10;
    CutProgress& progress = load.progress;
    progress.SetBoardSizes(2440, 1220, 18);
    progress.liftBoards = kSheets;
    progress.workpieceBoards = 1;
    progress.groupBoard = 1;
    progress.firstLoad = 1;
    InitSimulationPositions(load.axes, true, 1220);
}

SceneTestSource* source = nullptr;
MachineScene* scene = nullptr;

int TriangleCount() {
    int triangles = 0;
    for (int slot : {kBodyModel, kGripperModel, kSawUnitModel}) {
        triangles += static_cast<int>(ModelTriangles(MachineModels()[slot]).size());
    }
    for (const SceneShape& shape : SceneBoards(ConstantsFor(SceneScreen::Simulation), *source)) {
        triangles += shape.Kind == ShapeKind::Quad ? 2 : 0;
    }
    return triangles;
}

enum class Panels { Kept, Changed, Empty };

void BM_Frame(benchmark::State& state, Panels panels) {
    source->patternLoaded = panels != Panels::Empty;
    CutProgress& progress = source->progress;
    const CutProgress atStart = progress;
    for (auto _ : state) {
        if (panels == Panels::Changed) {
            // Another cut of the strip, and its board done or not.
            progress.itemIndex = progress.itemIndex < 0 ? kCuts / 2 : -1;
            progress.workpieceBoards ^= 1;
        }
        scene->RenderScene();
    }
    progress = atStart;
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = TriangleCount();
}
BENCHMARK_CAPTURE(BM_Frame, whole_frame, Panels::Kept)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Frame, panels_drawn_anew, Panels::Changed)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Frame, without_panel_contents, Panels::Empty)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What the core lays out per frame before GL draws it.
void BM_Shapes(benchmark::State& state) {
    const SceneConstants& constants = ConstantsFor(SceneScreen::Simulation);
    source->patternLoaded = true;
    std::size_t shapes = 0;
    for (auto _ : state) {
        shapes = SceneBoards(constants, *source).size() +
                 UpperPanelShapes(constants, *source).size() +
                 LowerPanelShapes(constants, *source).size();
        benchmark::DoNotOptimize(shapes);
    }
    state.counters["shapes"] = static_cast<double>(shapes);
}
BENCHMARK(BM_Shapes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunUnderWx(argc, argv, [] {
        auto state = std::make_unique<SceneTestSource>();
        FillLoad(*state);
        source = state.get();
        auto* frame = new wxFrame(nullptr, wxID_ANY, wxASCII_STR("scene"), wxPoint(0, 0),
                                  wxSize(1024, 768), wxBORDER_NONE);
        auto* screen = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(1024, 768));
        scene = new MachineScene(screen, SceneScreen::Simulation, *source);
        frame->Show();
        for (int i = 0; i < 200 && !scene->IsShownOnScreen(); ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        if (scene->SetupGlContext() != 1) {
            fprintf(stderr, "no GL context\n");
            return 1;
        }
        // The first frame builds the renderer's programs and the glyphs' lists.
        scene->RenderScene();
        benchmark::RunSpecifiedBenchmarks();
        frame->Destroy();
        wxTheApp->Yield(true);
        return 0;
    });
}
