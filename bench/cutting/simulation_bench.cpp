// A whole simulation run of the 50-sheet strip pattern, 5 sheets per load, at the top speed with
// the timer's ticks driven back to back, the labels going to text files or through the printer
// library; and one tick alone.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "bench/cutting/strippattern.h"
#include "kerfpilot/cutting/cuttinggroups.h"
#include "kerfpilot/cutting/simulationrun.h"

namespace {

constexpr int kSheets = 50;
constexpr int kSheetsPerLoad = 5;
constexpr int kTopSpeed = 11;

// Returns an empty path when mkdtemp fails; the caller checks for it and skips the benchmark.
std::filesystem::path TemporaryFolder() {
    std::string name = (std::filesystem::temp_directory_path() / "kp-sim-XXXXXX").string();
    return mkdtemp(name.data()) != nullptr ? std::filesystem::path(name) : std::filesystem::path();
}

// One label text per strip: its code and a value for the template's one bound text.
std::vector<LayerRecord> StripLabels() {
    LayerRecord layer;
    layer.SheetCount = kSheets;
    for (int strip = 0; strip < kStrips; ++strip) {
        // Position of the strip in StripPattern's vector: the root board, then 25 boards (the
        // strip and its 24 parts) per earlier strip. For strip 2 this is 1 + 2 × 25 = 51, so the
        // entry is "000052,2", the code its parts get from Board (parent + 1).
        const int stripIndex = 1 + strip * (kPartsPerStrip + 1);
        layer.Entries.push_back(text::FormatC("%06d,%d", stripIndex + 1, strip));
    }
    return {layer};
}

CPrintTemplate PartLabel() {
    CPrintTemplate layout;
    layout.LabelRectangle = {100, 50, 700, 450};
    CLabelItem value;
    value.Kind = ItemKind::DynamicText;
    value.Rect = {150, 70, 410, 110};
    value.FieldIndex = 0;
    layout.AddItem(value);
    return layout;
}

// printMode chooses where the labels go: text files or the printer library.
void BM_SimulationRun(benchmark::State& state, int printMode) {
    const std::filesystem::path folder = TemporaryFolder();
    if (folder.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    // The variable points into this run's temporary folder and is unset once the folder is
    // removed.
    setenv("WINPSK_OUTPUT_DIR", (folder / "labels").c_str(), 1);
    const std::vector<PatternBoard> boards = StripPattern();
    const std::vector<LayerRecord> layers = StripLabels();
    const CuttingSource source{2440.0, 1220.0, 18.0, 4.8, kSheets, kSheets, boards, layers};
    SimulationLabels labels;
    labels.Settings.PrintMode = printMode;
    labels.Template = PartLabel();
    labels.ProgramFolder = folder;
    labels.PrinterLibrary = std::filesystem::path(KP_PROGRAM_DIR) / "libwinPSK.so";
    labels.Layers = layers;
    labels.PatternName = "strips";
    labels.PlannedQuantity = labels.RemainingQuantity = kSheets;

    // Both counts add up over all iterations and are divided by the iteration count after the
    // loop.
    long long ticks = 0;
    int loads = 0;
    for (auto _ : state) {
        // The job is rebuilt inside the timed loop, so each run's time includes building the
        // groups.
        CuttingJob job;
        BuildCuttingGroups(source, job, SimulationScreenBuild(false));
        job.continuousCount = job.groupCount - 1;
        job.sheetsPerLoad = kSheetsPerLoad;
        SimulationRun run(job, {[](int) {}, [](int) {}, [] {}});
        // Instead of waiting in real time, the wait ticks the run back to back until the axis
        // event or Stop is set, then returns what WaitForAxis gives.
        run.SetAxisWait([&](RunEvent axis) {
            RunEvents& events = run.Events();
            while (!events.IsSet(axis) && !events.IsSet(RunEvent::Stop)) {
                run.Tick(kTopSpeed, true);
                ++ticks;
            }
            return events.WaitForAxis(axis);
        });
        const AxisSlots start;
        // Every RunLoad counts as one load; the loop ends when BeginLoad or BeginNextLoad returns
        // false.
        bool loading = run.BeginLoad(start, labels);
        while (loading) {
            run.RunLoad();
            ++loads;
            loading = run.BeginNextLoad(start, labels);
        }
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["loads"] = loads / runs;
    state.counters["ticks"] = static_cast<double>(ticks) / runs;
    // kIsRate with kInvert turns the total tick count into the time per tick, taken over the whole
    // measured time.
    state.counters["run_per_tick"] = benchmark::Counter(
        static_cast<double>(ticks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    std::filesystem::remove_all(folder);
    unsetenv("WINPSK_OUTPUT_DIR");
}
BENCHMARK_CAPTURE(BM_SimulationRun, text_files, PrintSettings::kLabelTextFiles)
    ->Unit(benchmark::kMillisecond);
// The printer-library run is limited to a single iteration.
BENCHMARK_CAPTURE(BM_SimulationRun, label_printer, PrintSettings::kLabelPrinter)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// One tick that moves the gripper and the carriage.
void BM_Tick(benchmark::State& state) {
    // A job with one empty group is just enough for BeginLoad and Tick.
    CuttingJob job;
    job.groups.resize(1);
    job.groupCount = 1;
    SimulationRun run(job, {[](int) {}, [](int) {}, [] {}});
    run.BeginLoad(AxisSlots{}, {});
    for (auto _ : state) {
        {
            // Positions and motion flags are reset under the simulation lock before every tick, so
            // each tick starts both axes 10 away from their targets.
            const std::lock_guard lock(run.SimLock());
            run.Axes().Current[Gripper] = 0.0;
            run.Axes().Target[Gripper] = 10.0;
            run.Axes().Current[SawCarriage] = 0.0;
            run.Axes().Target[SawCarriage] = 10.0;
            run.Progress().motion = CutProgress::kGripperMoving | CutProgress::kSawForward;
        }
        // The reset above lies inside the timing too, so the measured time includes it.
        benchmark::DoNotOptimize(run.Tick(kTopSpeed, true));
    }
}
BENCHMARK(BM_Tick);

}  // namespace
