// The first switch from the nesting screen to the automatic cutting screen after a pattern is
// opened, until the cutting screen's 3-D view has drawn its first frame: the screen is made, its
// view set up and the machine with the pattern's panels drawn. Each switch is the first of a new
// station, started with its link to the simulated PLC, after the process has warmed the scene's
// drawing up as the program does at its start.
// Run under a display: xvfb-run -a -s "-screen 0 1024x768x24" bench/firstcutscreen_bench

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/utils.h>

#include <chrono>
#include <memory>

#include "bench/support/wxbenchmain.h"
#include "kerfpilot/app/stationscreens.h"
#include "kerfpilot/cutting/ui/machinescene.h"
#include "kerfpilot/cutting/ui/scenewarmup.h"
#include "kerfpilot/pattern/patternfile.h"
#include "kerfpilot/plc/ui/formviewf3.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "kerfpilot/shell/ui/kerfpilotapp.h"
#include "kerfpilot/shell/ui/mainframe.h"
#include "platform/gl/driverpreload.h"
#include "platform/opc/simulateds7200.h"
#include "tests/support/tempappfolder.h"

namespace {

using station::ScreenId;

// Events handled until the condition holds; false when it does not within ten seconds.
template <class Condition>
bool HandleEventsUntil(const Condition& condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        wxTheApp->Yield(true);
    }
    return true;
}

// A station on the nesting screen with a pattern open, its link up.
class Station {
public:
    Station() {
        folder_.WriteFile("ini/plclink.txt", "1\r\n");
        PatternModel pattern(defaults_);
        pattern.Init(2440, 1220, 4.8, 18, 0, "MDF", 5, 1);
        const auto path = folder_.Path() / "NCData" / "PLAN1" / "P1.ncp";
        std::filesystem::create_directories(path.parent_path());
        CreatePatternFile(path, pattern, defaults_);
        document_.ReadPattern(path);
        frame_ = CreateStationWindows(document_, StationScreens());
        ShowStationFrame(*frame_);
        HandleEventsUntil([this] { return frame_->IsShownOnScreen(); });
    }
    ~Station() {
        frame_->Destroy();
        wxTheApp->ProcessIdle();
    }
    bool Linked() const { return document_.Plc.Connected != 0; }
    // The switch, until the cutting screen's view has drawn: the screen made and shown, then
    // its view set up and drawn.
    bool SwitchToCuttingScreen(std::chrono::duration<double>& made) {
        const auto start = std::chrono::steady_clock::now();
        frame_->SwitchView(static_cast<win::LParam>(ScreenId::F3));
        made = std::chrono::steady_clock::now() - start;
        const auto* f3 = dynamic_cast<CFormViewF3*>(frame_->Screen(ScreenId::F3));
        return f3 && HandleEventsUntil([f3] { return f3->Scene()->GlReady(); });
    }

private:
    std::shared_ptr<opc::SimulatedS7200> plc_ = std::make_shared<opc::SimulatedS7200>();
    opc::ServerRegistration registration_ = plc_->Register();
    TempAppFolder folder_;
    DefaultSettings defaults_;
    CKerfpilotDoc document_{defaults_};
    CMainFrame* frame_ = nullptr;
};

void BM_FirstSwitchToCuttingScreen(benchmark::State& state) {
    // The station warms the scene's drawing up once it has started; an operator's first switch
    // comes seconds later, after the start and a pattern's opening.
    const auto warmUpStart = std::chrono::steady_clock::now();
    SceneWarmUp().Wait();
    const std::chrono::duration<double> warmUp = std::chrono::steady_clock::now() - warmUpStart;
    double madeTotal = 0;
    double first = 0;
    for (auto _ : state) {
        Station station;
        if (!station.Linked()) {
            state.SkipWithError("no PLC link");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        std::chrono::duration<double> made{};
        if (!station.SwitchToCuttingScreen(made)) {
            state.SkipWithError("the cutting screen did not draw");
            break;
        }
        const std::chrono::duration<double> held = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(held.count());
        madeTotal += made.count();
        if (first == 0) {
            first = held.count();
        }
    }
    // The process's first switch alone: the GL driver sets up its first context of this kind
    // and compiles the scene's shaders, which later stations of the process find ready.
    state.counters["first_ms"] = first * 1000;
    // The warm-up, off the window's thread.
    state.counters["warmup_ms"] = warmUp.count() * 1000;
    // The share of making and showing the screen, before its view draws.
    state.counters["made_ms"] =
        benchmark::Counter(madeTotal * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FirstSwitchToCuttingScreen)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // First, as in the program.
    gl::DriverPreload driver;
    return bench::RunUnderWx(argc, argv, [&driver] {
        driver.Finish();
        benchmark::RunSpecifiedBenchmarks();
        return 0;
    });
}
