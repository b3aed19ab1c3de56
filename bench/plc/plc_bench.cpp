// The PLC link on the simulated S7-200: a data change of every item into the image, and the
// download of one cutting group (two group-state changes and 26 writes).

#include <benchmark/benchmark.h>

#include <filesystem>

#include "kerfpilot/plc/opcclient.h"
#include "platform/opc/simulateds7200.h"

namespace {

struct BenchLink {
    BenchLink() {
        job.groups.resize(4);
        for (auto& group : job.groups) {
            group.feedLength = 1220.0;
            group.cutLength = 2440.0;
            group.mainCuts[0] = {0, 3, 600.0};
            group.mainCutCount = 1;
        }
        job.continuousCount = 3;
        const auto folder = std::filesystem::temp_directory_path();
        connected = client.Init(nullptr, {&image, &job, &downloadActive, folder});
    }

    std::shared_ptr<opc::SimulatedS7200> plc = std::make_shared<opc::SimulatedS7200>();
    opc::ServerRegistration registration = plc->Register();
    PlcImage image;
    CuttingJob job{3.2};
    std::int32_t downloadActive = 0;
    COPCClient client;
    int connected = 0;
};

void BM_DataChangeOfAllItems(benchmark::State& state) {
    BenchLink link;
    if (!link.connected) {
        state.SkipWithError("no link");
        return;
    }
    for (auto _ : state) {
        link.plc->Refresh();
        benchmark::DoNotOptimize(link.image.VD[100]);
    }
    state.SetItemsProcessed(state.iterations() * 358);
}
BENCHMARK(BM_DataChangeOfAllItems);

void BM_GroupDownload(benchmark::State& state) {
    BenchLink link;
    if (!link.connected) {
        state.SkipWithError("no link");
        return;
    }
    link.downloadActive = 1;
    int sinceCleared = 0;
    for (auto _ : state) {
        if (!link.client.FirstDownload()) {
            state.SkipWithError("download failed");
            break;
        }
        // The simulation's journal of calls would grow without end.
        if (++sinceCleared == 1024) {
            link.plc->ClearJournal();
            sinceCleared = 0;
        }
    }
}
BENCHMARK(BM_GroupDownload);

}  // namespace
