// Building the cutting groups of a pattern of about 500 boards (20 strips, each cut into 24
// parts), and writing the label text file of a 50-sheet load of one strip.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "bench/cutting/strippattern.h"
#include "kerfpilot/cutting/cuttinggroups.h"
#include "kerfpilot/cutting/loadlabels.h"

namespace {

// With 24 parts per strip, one load of 50 sheets gives 50 × 24 = 1200 label rows, which the rows
// counter reports.
constexpr int kSheetsPerLoad = 50;

// Each call builds a new source from the same fixed values and boards, with an empty last member.
CuttingSource Source(const std::vector<PatternBoard>& boards) {
    return {2440.0, 1220.0, 18.0, 4.8, 100, 100, boards, {}};
}

// The job is reused across iterations, so the groups counter shows the group count of the last
// build.
void BM_BuildGroups(benchmark::State& state, GroupBuildOptions options) {
    const std::vector<PatternBoard> boards = StripPattern();
    CuttingJob job;
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildCuttingGroups(Source(boards), job, options));
    }
    state.counters["boards"] = static_cast<double>(boards.size());
    state.counters["groups"] = job.groupCount;
}
BENCHMARK_CAPTURE(BM_BuildGroups, stored_order, SimulationScreenBuild(false));
BENCHMARK_CAPTURE(BM_BuildGroups, first_out_first_cut, DocumentBuild(false, true));

void BM_WriteLoadLabelFile(benchmark::State& state) {
    // mkdtemp replaces the XXXXXX in place in the string's own buffer, so folderName then holds
    // the created folder's name.
    std::string folderName = (std::filesystem::temp_directory_path() / "kp-cut-XXXXXX").string();
    if (mkdtemp(folderName.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path folder = folderName;
    const std::vector<PatternBoard> boards = StripPattern();
    CuttingJob job;
    // The groups are built once, before the timed loop, so only the writing of the labels is
    // measured.
    BuildCuttingGroups(Source(boards), job, SimulationScreenBuild(false));
    job.sheetsPerLoad = kSheetsPerLoad;
    PrintSettings settings;
    settings.PrintMode = PrintSettings::kLabelTextFiles;
    const CPrintTemplate layout;
    const std::vector<std::string> codes;
    const LabelOutputContext context{settings, layout, codes, 0, {}, folder, {}, {}};
    const LoadLabelSource source{LabelScreen::Simulation, job, 1, {}, "计划", "图案", 100, 100};
    // The path of load 1's file is computed once, so that each iteration can remove it and its
    // size can be read at the end.
    const std::filesystem::path file = LabelTextFilePath(folder, source.PatternName, 1);
    for (auto _ : state) {
        // The previous iteration's file is removed outside the timing, so every write starts with
        // no file present.
        state.PauseTiming();
        std::filesystem::remove(file);
        state.ResumeTiming();
        benchmark::DoNotOptimize(PrintLoadLabels(context, source));
    }
    state.counters["rows"] = kSheetsPerLoad * kPartsPerStrip;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WriteLoadLabelFile);

}  // namespace
