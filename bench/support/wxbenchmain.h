#pragma once
// The main of a benchmark program that draws: it needs wxWidgets and so a display
// (run it under xvfb-run -a).

#include <functional>

namespace bench {

// Takes the benchmark options from the command line, starts wxWidgets and calls `setUpAndRun`,
// which builds what the benchmarks measure, runs them (benchmark::RunSpecifiedBenchmarks) and
// takes its windows down; then ends both again. Returns 1 when wxWidgets cannot start, else what
// `setUpAndRun` returns.
int RunUnderWx(int argc, char** argv, const std::function<int()>& setUpAndRun);

}  // namespace bench
