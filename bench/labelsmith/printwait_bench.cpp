// The editor's window while a label for the label printer waits on a CUPS scheduler that has
// stopped answering (SIGSTOP): the wait (a second or two, the library's deadlines) runs off the
// window's thread, and the window is exposed every 50 ms meanwhile. Reported: the longest time it
// went without painting. Needs cupsd installed.

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "labelsmith/ui/labelprinting.h"
#include "labelsmith/ui/labelsmithview.h"
#include "labelsmith/ui/mainframe.h"
#include "tests/support/cupsscheduler.h"
#include "tests/support/repaintwatch.h"

namespace {

constexpr const char* kQueue = "POSTEK_G3106";

void Settle() {
    for (int i = 0; i < 10; ++i) {
        wxYield();
        wxMilliSleep(10);
    }
}

void LongestPauseWhileTheLabelPrinterWaits(benchmark::State& state) {
    TestCupsScheduler scheduler;
    if (!scheduler.Running()) {
        state.SkipWithError("no CUPS scheduler could be started");
        return;
    }
    scheduler.AddLabelQueue(kQueue);
    auto* frame = new labelsmith::CMainFrame(wxSize(1024, 768));
    frame->Show();
    Settle();
    LabelEditor& editor = frame->View().Editor();
    CLabelItem text;
    text.Kind = ItemKind::StaticText;
    const LabelRect& label = editor.Layout().LabelRectangle;
    text.Rect = {label.Left + 20, label.Top + 20, label.Left + 400, label.Top + 120};
    text.Text = "侧板";
    editor.Layout().AddItem(text);
    const auto library = std::filesystem::path(KP_PROGRAM_DIR) / kLabelPrinterLibraryName;
    scheduler.Freeze();
    double worstMs = 0;
    double totalMs = 0;
    for (auto _ : state) {
        const RepaintWatch watch(frame->View());
        const LabelPrinterOutcome outcome =
            PrintOnLabelPrinter(library, kQueue, editor.Layout(), editor.Fields().Values);
        if (outcome.Result != PostekJobResult::NoPort) {
            state.SkipWithError("the label printer did not wait on the scheduler");
            break;
        }
        const double pauseMs = static_cast<double>(watch.LongestPause().count());
        worstMs = std::max(worstMs, pauseMs);
        totalMs += pauseMs;
    }
    scheduler.Thaw();
    state.counters["longest_pause_ms"] =
        benchmark::Counter(totalMs, benchmark::Counter::kAvgIterations);
    state.counters["worst_pause_ms"] = worstMs;
    frame->Destroy();
    Settle();
}
BENCHMARK(LongestPauseWhileTheLabelPrinterWaits)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
