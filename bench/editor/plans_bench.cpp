// The plan scan that every switch to the editor screens runs: one plan of 200 pattern files of
// 100 boards each, and 20 such plans. The files are real pattern files; the page cache is warm
// after the first pass, as it is on a station that switches screens.

#include <benchmark/benchmark.h>

#include "bench/editor/benchplans.h"
#include "kerfpilot/editor/names.h"
#include "kerfpilot/editor/planscan.h"

namespace {

namespace fs = std::filesystem;
using bench_plans::Data;

void Scan(benchmark::State& state, const fs::path& root) {
    std::size_t patterns = 0;
    for (auto _ : state) {
        const auto plans = ScanPlans(root);
        patterns = 0;
        for (const PlanEntry& plan : plans) {
            patterns += plan.Patterns.size();
        }
        benchmark::DoNotOptimize(patterns);
    }
    state.counters["patterns"] = static_cast<double>(patterns);
}

void BM_ScanOnePlanOf200Patterns(benchmark::State& state) {
    Scan(state, Data().OnePlan());
}
BENCHMARK(BM_ScanOnePlanOf200Patterns)->Unit(benchmark::kMillisecond);

void BM_ScanTwentyPlansOf200Patterns(benchmark::State& state) {
    Scan(state, Data().TwentyPlans());
}
BENCHMARK(BM_ScanTwentyPlansOf200Patterns)->Unit(benchmark::kMillisecond);

// Deleting a plan of 200 pattern files, file by file with its progress told each time, as the
// tree's delete does.
void BM_DeletePlanOf200Patterns(benchmark::State& state) {
    class CountedSteps : public WorkProgress {
    public:
        bool Update(long long, long long, std::string_view) override {
            ++Steps;
            return true;
        }
        long long Steps = 0;
    };
    const fs::path source = Data().TwentyPlans() / "计划1";
    const fs::path copy = Data().TwentyPlans().parent_path() / "deleted";
    CountedSteps progress;
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy(source, copy);
        state.ResumeTiming();
        if (!DeleteFolder(copy, nullptr, &progress)) {
            state.SkipWithError("the plan was not deleted");
        }
    }
    state.counters["steps"] =
        benchmark::Counter(static_cast<double>(progress.Steps), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DeletePlanOf200Patterns)->Unit(benchmark::kMillisecond);

}  // namespace
