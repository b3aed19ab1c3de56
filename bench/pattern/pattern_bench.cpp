// The pattern file, the undo store and the structural edits on a pattern of about 500 boards
// with 4 label layers: 21 strips of 60 mm, each cut into 22 parts of 100 mm.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "kerfpilot/pattern/patternfile.h"

namespace {

constexpr int kLayers = 4;

// Keeps the benchmark's undo store and files out of the shared temporary folder, and removes
// them at the end.
class BenchTemporaryFolder {
public:
    BenchTemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kp-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        setenv("TMPDIR", pattern.c_str(), 1);
        path_ = pattern;
    }
    ~BenchTemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

const std::filesystem::path& BenchFolder() {
    static const BenchTemporaryFolder folder;
    return folder.Path();
}

DefaultSettings& Defaults() {
    static DefaultSettings defaults;
    return defaults;
}

std::unique_ptr<PatternModel> MakeFilledModel() {
    BenchFolder();
    auto made = std::make_unique<PatternModel>(Defaults());
    PatternModel& model = *made;
    model.Init(2440.0, 1420.0, 4.8, 18.0, 0, "MDF", 1, 1);
    model.AddCutLines(60.0, WidthCut, 21);
    model.SplitBoards();
    for (int strip = model.BoardCount - 1; strip >= 2; --strip) {
        model.CurrentBoard = strip;
        model.AddCutLines(100.0, LengthCut, 22);
        model.SplitBoards();
    }
    model.Layers.resize(kLayers);
    for (LayerRecord& layer : model.Layers) {
        for (const PatternBoard& board : model.Boards) {
            if (IsFinishedPart(board))
                layer.Entries.push_back(board.Code + ",门板,18,白色,2440x1420");
        }
    }
    model.Modified = 1;
    return made;
}

// The document's model, which owns the undo store.
PatternModel& OwnerModel() {
    static const auto model = MakeFilledModel();
    return *model;
}

void BM_WritePattern(benchmark::State& state) {
    PatternModel& model = OwnerModel();
    const auto path = BenchFolder() / "bench.ncp";
    for (auto _ : state) {
        model.Modified = 1;
        benchmark::DoNotOptimize(WritePatternFile(path, model));
    }
    state.counters["boards"] = model.BoardCount;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(BM_WritePattern)->Unit(benchmark::kMillisecond);

void BM_ReadPattern(benchmark::State& state) {
    PatternModel& model = OwnerModel();
    const auto path = BenchFolder() / "bench-read.ncp";
    model.Modified = 1;
    WritePatternFile(path, model);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadPatternFile(path, model));
}
BENCHMARK(BM_ReadPattern)->Unit(benchmark::kMillisecond);

// Push and undo alternate, so the store keeps two states however long the run.
void BM_PushUndoState(benchmark::State& state) {
    PatternModel& model = OwnerModel();
    model.ResetUndo();
    model.PushUndoState();
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.PushUndoState());
        state.PauseTiming();
        model.Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PushUndoState)->Unit(benchmark::kMillisecond);

void BM_Undo(benchmark::State& state) {
    PatternModel& model = OwnerModel();
    model.ResetUndo();
    model.PushUndoState();
    for (auto _ : state) {
        state.PauseTiming();
        model.PushUndoState();
        state.ResumeTiming();
        benchmark::DoNotOptimize(model.Undo());
    }
}
BENCHMARK(BM_Undo)->Unit(benchmark::kMillisecond);

// The edits themselves, on a scratch copy without a store: a document edit adds one push.
PatternModel& ScratchModel() {
    OwnerModel();
    static const auto model = MakeFilledModel();
    return *model;
}

void BM_SplitBoards(benchmark::State& state) {
    PatternModel& model = ScratchModel();
    const int strip = 2;
    for (auto _ : state) {
        state.PauseTiming();
        model.DeleteLine(strip, 0);
        model.AddCutLines(100.0, LengthCut, 22);
        state.ResumeTiming();
        if (model.SplitBoards() != 1)
            state.SkipWithError("the strip did not split");
    }
}
BENCHMARK(BM_SplitBoards)->Unit(benchmark::kMicrosecond);

void BM_MergeBoards(benchmark::State& state) {
    PatternModel& model = ScratchModel();
    const int right = model.BoardCount - 1;  // the last two parts of a strip, side by side
    const int left = model.BoardCount - 2;
    for (auto _ : state) {
        if (!model.MergeBoards(left, right))
            state.SkipWithError("the parts did not merge");
        state.PauseTiming();
        model.Boards.pop_back();
        model.BoardCount -= 1;
        model.Boards[left].ChildCount = model.Boards[right].ChildCount = 0;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MergeBoards)->Unit(benchmark::kMicrosecond);

}  // namespace
