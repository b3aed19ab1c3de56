/*
 * Runs benchmarks inside a started wxWidgets: benchmark::Initialize removes its own flags from
 * argv before wxEntryStart sees the rest, and both are taken down after setUpAndRun returns,
 * benchmark first.
 */
#include "bench/support/wxbenchmain.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>

namespace bench {

int RunUnderWx(int argc, char** argv, const std::function<int()>& setUpAndRun) {
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "wx could not start: no display? run under xvfb-run -a\n");
        return 1;
    }
    const int result = setUpAndRun();
    benchmark::Shutdown();
    wxEntryCleanup();
    return result;
}

}  // namespace bench
