// The PLC link over S7 to snap7's server on 127.0.0.1: one read from the device of all 358
// items into the image, as each update of the group polls them. A poll must stay well inside
// the group's 50 ms update.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "kerfpilot/plc/opcclient.h"
#include "platform/opc/s7server.h"
#include "tests/support/s7testplc.h"

namespace {

struct S7BenchLink {
    S7BenchLink() {
        folder =
            std::filesystem::temp_directory_path() / ("s7poll-bench-" + std::to_string(plc.Port()));
        std::filesystem::create_directories(folder / "ini");
        std::ofstream(folder / "ini" / "opcprefix.txt") << s7test::TestPlc::ItemPrefix() << "\r\n";
        connected = client.Init(nullptr, {&image, &job, &downloadActive, folder});
    }
    ~S7BenchLink() {
        client.Disconnect();
        std::filesystem::remove_all(folder);
    }

    static opc::S7LinkOptions Options(std::uint16_t port) {
        opc::S7LinkOptions options;
        options.Port = port;
        return options;
    }

    s7test::TestPlc plc;
    opc::S7200Server server{Options(plc.Port())};
    opc::ServerRegistration registration = server.Register();
    std::filesystem::path folder;
    PlcImage image;
    CuttingJob job{3.2};
    std::int32_t downloadActive = 0;
    COPCClient client;
    int connected = 0;
};

void BM_PollOfAllItemsOverS7(benchmark::State& state) {
    S7BenchLink link;
    if (!link.connected) {
        state.SkipWithError("no link");
        return;
    }
    for (auto _ : state) {
        if (!link.client.ReadAll()) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(link.image.VD[149]);
    }
}
BENCHMARK(BM_PollOfAllItemsOverS7)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
