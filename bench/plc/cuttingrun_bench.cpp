// A cutting run of 100 groups against the simulated S7-200 answering at once, its updates
// driven back to back: per group the PLC's two updates, the handshake's writes, the automatic
// cutting screen's controller following every update, and the label request served with a
// label text file.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "kerfpilot/plc/automaticcutting.h"
#include "kerfpilot/shell/documentforcutting.h"
#include "platform/opc/simulateds7200.h"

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
        connected =
            document.Plc.Init(&relay, {&document.Image, &job, &document.DownloadActive, name}) != 0;
        plc->Pump();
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
    if (!bench.connected) {
        state.SkipWithError("no link");
        return;
    }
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

}  // namespace
