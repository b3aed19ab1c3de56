// A cutting run of 100 groups against the simulated S7-200 answering at once, its updates
// driven back to back: per group the PLC's two updates, the handshake's writes, and the label
// request served with a label text file, as the cutting screen serves it.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "kerfpilot/cutting/loadlabels.h"
#include "kerfpilot/plc/opcclient.h"
#include "platform/opc/simulateds7200.h"

namespace {

constexpr int kGroups = 100;

// The frame and the cutting screen: the labels of the group sent last, then the request cleared.
class LabelServer : public PlcNotifyWindow {
public:
    LabelServer(COPCClient& client, const PlcImage& image, const CuttingJob& job,
                const std::filesystem::path& folder)
        : client_(client), image_(image), job_(job), folder_(folder) {
        settings_.PrintMode = PrintSettings::kLabelTextFiles;
    }

    station::LParam SendPlcMessage(station::MessageId message, station::WParam,
                                   station::LParam lParam) override {
        if (message == plc_message::kGroupSent) {
            lastSent_ = static_cast<int>(lParam);
        } else if (message == plc_message::kPlcUpdate && (image_.MB[14] & 0x02) != 0) {
            const LabelOutputContext context{settings_, template_, codes_, 1,
                                             {0, 1},    folder_,   {},     {}};
            const LoadLabelSource source{
                LabelScreen::Cutting, job_, lastSent_, {}, "PLAN", "PATTERN", 1, 1};
            Labels += PrintLoadLabels(context, source);
            client_.WriteBit(0x30, kPlcMarkers, 14, 1, 0);
        }
        return 0;
    }

    int Labels = 0;

private:
    COPCClient& client_;
    const PlcImage& image_;
    const CuttingJob& job_;
    const std::filesystem::path& folder_;
    PrintSettings settings_;
    CPrintTemplate template_;
    std::vector<std::string> codes_;
    int lastSent_ = 0;
};

struct RunBench {
    RunBench() {
        std::string name = (std::filesystem::temp_directory_path() / "kp-run-XXXXXX").string();
        if (mkdtemp(name.data()) != nullptr) {
            folder = name;
        }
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
        job.ready = 1;
        plc->SetPlaysDownload(true);
        connected = !folder.empty() && client.Init(&frame, {&image, &job, &downloadActive, folder});
    }
    ~RunBench() {
        client.Disconnect();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The whole run: the first group at once, then every one the PLC asks for.
    bool Run() {
        job.currentGroup = 0;
        downloadActive = 1;
        if (!client.FirstDownload()) {
            return false;
        }
        while (plc->TakenGroups().size() < kGroups) {
            plc->Pump();
        }
        plc->Pump();  // the last group's labels
        downloadActive = 0;
        return true;
    }

    std::shared_ptr<opc::SimulatedS7200> plc = std::make_shared<opc::SimulatedS7200>();
    opc::ServerRegistration registration = plc->Register();
    std::filesystem::path folder;
    PlcImage image;
    CuttingJob job{4.8};
    std::int32_t downloadActive = 0;
    COPCClient client;
    LabelServer frame{client, image, job, folder};
    bool connected = false;
};

void BM_CuttingRunOf100Groups(benchmark::State& state) {
    RunBench bench;
    if (!bench.connected) {
        state.SkipWithError("no link");
        return;
    }
    bench.plc->Pump();
    for (auto _ : state) {
        if (!bench.Run()) {
            state.SkipWithError("download failed");
            break;
        }
        state.PauseTiming();
        bench.plc->ClearJournal();
        std::error_code ignored;
        std::filesystem::remove_all(bench.folder / "QLprint", ignored);
        state.ResumeTiming();
    }
    state.counters["labels"] = bench.frame.Labels / static_cast<double>(state.iterations());
    // Time per group, against the PLC's update period of 50 ms.
    state.counters["per_group"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kGroups),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CuttingRunOf100Groups)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
