// Building the cutting groups of a pattern of about 500 boards (20 strips, each cut into 24
// parts), and writing the label text file of a 50-sheet load of one strip.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "kerfpilot/cutting/cuttinggroups.h"
#include "kerfpilot/cutting/loadlabels.h"
#include "platform/text/numbers.h"

namespace {

constexpr int kStrips = 20;
constexpr int kPartsPerStrip = 24;
constexpr int kSheetsPerLoad = 50;

PatternBoard Board(int parent, double length, double width, CutItem cut = {}) {
    PatternBoard board;
    board.Code = text::FormatC("%06d", parent + 1);
    board.Parent = parent;
    board.Length = board.UsableLength = length;
    board.Width = board.UsableWidth = width;
    board.Cuts[0] = cut;
    board.CutCount = cut.Count > 0 ? 1 : 0;
    return board;
}

// Each strip directly followed by its parts, as the pattern keeps them.
std::vector<PatternBoard> StripPattern() {
    std::vector<PatternBoard> boards{Board(-1, 2440.0, 1220.0, {WidthCut, kStrips, 55.0})};
    boards[0].ChildCount = kStrips;
    for (int strip = 0; strip < kStrips; ++strip) {
        const int stripIndex = static_cast<int>(boards.size());
        boards.push_back(Board(0, 2440.0, 55.0, {LengthCut, kPartsPerStrip, 96.0}));
        boards.back().ChildCount = kPartsPerStrip;
        for (int part = 0; part < kPartsPerStrip; ++part) {
            boards.push_back(Board(stripIndex, 96.0, 55.0));
        }
    }
    return boards;
}

CuttingSource Source(const std::vector<PatternBoard>& boards) {
    return {2440.0, 1220.0, 18.0, 4.8, 100, 100, boards, {}};
}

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
    std::string folderName = (std::filesystem::temp_directory_path() / "kp-cut-XXXXXX").string();
    if (mkdtemp(folderName.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path folder = folderName;
    const std::vector<PatternBoard> boards = StripPattern();
    CuttingJob job;
    BuildCuttingGroups(Source(boards), job, SimulationScreenBuild(false));
    job.sheetsPerLoad = kSheetsPerLoad;
    PrintSettings settings;
    settings.PrintMode = PrintSettings::kLabelTextFiles;
    const CPrintTemplate layout;
    const std::vector<std::string> codes;
    const LabelOutputContext context{settings, layout, codes, 0, {}, folder, {}, {}};
    const LoadLabelSource source{LabelScreen::Simulation, job, 1, {}, "计划", "图案", 100, 100};
    const std::filesystem::path file = LabelTextFilePath(folder, source.PatternName, 1);
    for (auto _ : state) {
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
