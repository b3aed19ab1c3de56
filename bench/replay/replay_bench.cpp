// Time from choosing a log file on the log screen until its rows are drawn, and the memory the
// station grows by, for logs of 20,000 and 200,000 lines.
// Run under a virtual display: xvfb-run -a -s "-screen 0 1024x768x24" bench/replay_bench

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/listctrl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "kerfpilot/app/stationscreens.h"
#include "kerfpilot/base/appfolder.h"
#include "kerfpilot/base/startuptexts.h"
#include "kerfpilot/shell/ui/formviewf8.h"
#include "kerfpilot/shell/ui/kerfpilotapp.h"
#include "platform/text/encoding.h"

namespace {

namespace fs = std::filesystem;

// The lambda runs on the first call only, and every later call returns its result. The wxApp
// instance is set before wxEntryStart, and the result is false when the start or the app's OnInit
// fails, as it does without a display.
bool StartWx() {
    static const bool started = [] {
        static char name[] = "replay_bench";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        wxApp::SetInstance(new wxApp);
        return wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    }();
    return started;
}

// A program folder with one log file of the given number of lines, about 39 bytes each.
class LogFolder {
public:
    // mkdtemp fills in the XXXXXX of the pattern in place, so it needs the string's writable
    // buffer, and a null return means no folder was made.
    explicit LogFolder(int lines) {
        std::string pattern = (fs::temp_directory_path() / "kp-replay-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a program folder");
        }
        path_ = pattern;
        fs::create_directory(path_ / "log");
        std::ofstream out(LogFile(), std::ios::binary);
        for (int i = 0; i < lines; ++i) {
            out << text::Utf8ToCodePage("2026/12/14_14:05:09 1 故障：3   急停 " +
                                        std::to_string(i % 10000) + "\r\n");
        }
        // The program folder is set only after the log is written and closed by its scope.
        SetAppFolder(path_);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~LogFolder() {
        std::error_code error;
        fs::remove_all(path_, error);
    }
    fs::path LogFile() const { return path_ / "log" / "old.log"; }

private:
    fs::path path_;
};

// statm gives total pages first and then resident pages, so the result is resident pages times the
// page size: 25,000 pages of 4096 bytes give 102.4 MB.
double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

void BM_ReplayLogOnF8(benchmark::State& state) {
    if (!StartWx()) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    LogFolder folder(static_cast<int>(state.range(0)));
    CKerfpilotDoc document;
    CMainFrame* frame = CreateStationWindows(document, StationScreens());
    frame->Show();
    frame->SwitchView(static_cast<win::LParam>(station::ScreenId::F8));
    // The reference cast throws std::bad_cast if the active screen is not the log screen.
    auto& f8 = dynamic_cast<CFormViewF8&>(*frame->ActiveScreen());
    double growth = 0.0;
    for (auto _ : state) {
        const double before = ResidentMegabytes();
        const auto start = std::chrono::steady_clock::now();
        f8.ReplayLogFile(folder.LogFile());
        f8.ReplayList().Update();
        wxTheApp->ProcessPendingEvents();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        // Only the largest growth of the three runs is kept.
        growth = std::max(growth, ResidentMegabytes() - before);  // the first run takes the pages
        f8.OnOpenLogFile();                                       // a filled list only clears
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
    state.counters["file_MB"] = static_cast<double>(fs::file_size(folder.LogFile())) / 1e6;
    state.counters["rss_growth_MB"] = growth;
    // wx deletes a destroyed frame while idle, so ProcessIdle lets the frame go before the folder
    // is removed.
    frame->Destroy();
    wxTheApp->ProcessIdle();
}

// With manual time, each iteration counts only the span passed to SetIterationTime.
BENCHMARK(BM_ReplayLogOnF8)
    ->Arg(20000)
    ->Arg(200000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
