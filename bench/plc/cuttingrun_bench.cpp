// A cutting run of 100 groups against the simulated S7-200 answering at once, its updates
// driven back to back: per group the PLC's two updates, the handshake's writes, the automatic
// cutting screen's controller following every update, and the label request served with a
// label text file. Beside it the same run over the S7 link: the station's S7 server polling, at
// the group's rate, the simulated S7-200 that snap7's server hosts in this process, scanning
// on its own.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "kerfpilot/plc/automaticcutting.h"
#include "kerfpilot/shell/documentforcutting.h"
#include "platform/opc/s7server.h"
#include "platform/opc/simulateds7200.h"
#include "s7200sim/s7simulatorserver.h"
#include "tests/support/s7200simprocess.h"
#include "tests/support/s7testplc.h"

namespace {

constexpr int kGroups = 100;

// The screen without its window: every question answered, nothing drawn.
class QuietWindow : public CuttingScreenWindow {
public:
    std::string ScreenText(int, std::string_view builtIn) const override {
        return std::string(builtIn);
    }
    void ShowMessage(const std::string&, const std::string&, MessageIcon) override {}
    bool AskYesNo(const std::string&, const std::string&) override { return true; }
    Answer AskYesNoCancel(const std::string&, const std::string&) override { return Answer::No; }
    bool PrepareCutting(PrepareCuttingValues&) override { return true; }
    void PostNextPattern() override {}
    void ShowWorkState(const std::string&) override {}
    void RenderScene() override {}
};

// The main frame's relay of the link's messages to the cutting screen.
class Relay : public PlcNotifyWindow {
public:
    station::LParam SendPlcMessage(station::MessageId message, station::WParam,
                                   station::LParam lParam) override {
        if (Cutting == nullptr) {
            return 0;
        }
        if (message == plc_message::kPlcUpdate) {
            Cutting->OnPlcUpdate();
        } else if (message == plc_message::kGroupSent) {
            Cutting->OnGroupSent(static_cast<int>(lParam));
        } else if (message == plc_message::kGroupWrap) {
            Cutting->OnGroupWrap();
        } else if (message == plc_message::kDownloadFinished) {
            Cutting->OnDownloadFinished();
        }
        return 0;
    }
    AutomaticCutting* Cutting = nullptr;
};

struct RunBench {
    RunBench() {
        std::string name = (std::filesystem::temp_directory_path() / "kp-run-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) {
            return;
        }
        document.AppFolder = name;
        CuttingJob& job = document.Job;
        for (int n = 0; n < kGroups; ++n) {
            CuttingGroup group;
            group.feedLength = 1220.0;
            group.cutLength = 2440.0;
            group.mainCuts[0] = {0, 3, 300.0 + n};
            group.mainCutCount = 1;
            job.groups.push_back(group);
            job.codeTexts.push_back("CODE: P" + std::to_string(n));
            job.sizeTexts.push_back("SIZE: 2440.00,300.00 2440.00,300.00 2440.00,300.00");
        }
        job.groupCount = kGroups;
        job.continuousCount = kGroups - 1;
        // More sheets than the runs cut: every run is one load of the same pattern.
        job.totalSheets = job.remainingSheets = 1'000'000;
        job.ready = 1;
        document.PrintSettings.PrintMode = PrintSettings::kLabelTextFiles;
        plc->SetPlaysDownload(true);
        plc->SetMarker(6, 0, true);  // manual mode: a download may start and stop
        relay.Cutting = &cutting;
    }
    bool Connect() {
        return document.Plc.Init(&relay, {&document.Image, &document.Job, &document.DownloadActive,
                                          document.AppFolder}) != 0;
    }
    ~RunBench() {
        relay.Cutting = nullptr;
        document.Plc.Disconnect();
        std::error_code ignored;
        std::filesystem::remove_all(document.AppFolder, ignored);
    }

    // The whole run: started by the download button, the first group at once, then every one
    // the PLC asks for, the last one's labels, and the button again to stop.
    bool Run() {
        document.Job.currentGroup = 0;
        cutting.OnDownloadData();
        if (!document.DownloadActive) {
            return false;
        }
        while (plc->TakenGroups().size() < kGroups) {
            plc->Pump();
        }
        plc->Pump();
        cutting.OnDownloadData();
        return true;
    }

    std::shared_ptr<opc::SimulatedS7200> plc = std::make_shared<opc::SimulatedS7200>();
    opc::ServerRegistration registration = plc->Register();
    DefaultSettings defaults;
    CKerfpilotDoc document{defaults};
    DocumentForCutting cuttingDocument{document};
    QuietWindow window;
    AutomaticCutting cutting{cuttingDocument, window};
    Relay relay;
};

// The run over the S7 link; the saw scans every 10 ms, the station polls at its 50 ms.
struct S7RunBench {
    S7RunBench() {
        saw.WithPlc([](opc::SimulatedPlc& plc) { plc.SetMarker(6, 0, true); });
        connected = !saw.Start() && run.Connect();
    }
    ~S7RunBench() { run.document.Plc.Disconnect(); }  // before its server goes
    bool Run() {
        run.document.Job.currentGroup = 0;
        const int taken = saw.TakenGroups();
        run.cutting.OnDownloadData();
        if (!run.document.DownloadActive) {
            return false;
        }
        const bool done = loop.RunUntil([&] { return saw.TakenGroups() - taken == kGroups; },
                                        std::chrono::minutes(5));
        run.cutting.OnDownloadData();
        return done;
    }

    S7SimulatorServer saw{{.Port = s7test::FreePort(),
                           .UpdatesPerStroke = 0,
                           .ScanPeriod = std::chrono::milliseconds(10),
                           .RecordFile = {}}};
    s7test::TestLoop loop;
    RunBench run;  // its in-process PLC registered first, hidden by the S7 server's
    opc::S7200Server server{opc::S7LinkOptions{.Port = saw.Port()}};
    opc::ServerRegistration registration = server.Register();
    bool connected = false;
};

int LabelFiles(const std::filesystem::path& folder) {
    std::error_code error;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "QLprint", error)) {
        files += entry.is_regular_file();
    }
    return files;
}

void BM_CuttingRunOf100Groups(benchmark::State& state) {
    RunBench bench;
    if (!bench.Connect()) {
        state.SkipWithError("no link");
        return;
    }
    bench.plc->Pump();
    int labelFiles = 0;
    for (auto _ : state) {
        if (!bench.Run()) {
            state.SkipWithError("download refused");
            break;
        }
        state.PauseTiming();
        labelFiles = LabelFiles(bench.document.AppFolder);
        bench.plc->ClearJournal();
        std::error_code ignored;
        std::filesystem::remove_all(bench.document.AppFolder / "QLprint", ignored);
        state.ResumeTiming();
    }
    state.counters["label_files"] = labelFiles;
    // Time per group, against the PLC's update period of 50 ms.
    state.counters["per_group"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kGroups),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CuttingRunOf100Groups)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CuttingRunOf100GroupsOverTheS7Link(benchmark::State& state) {
    S7RunBench bench;
    if (!bench.connected) {
        state.SkipWithError("no link");
        return;
    }
    for (auto _ : state) {
        if (!bench.Run()) {
            state.SkipWithError("the run did not reach its end");
            break;
        }
    }
    state.counters["per_group"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kGroups),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CuttingRunOf100GroupsOverTheS7Link)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
