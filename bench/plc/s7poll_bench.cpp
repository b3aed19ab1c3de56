// The PLC link over S7 to snap7's server on 127.0.0.1: one poll of the bytes of all 358 items of
// the station's group (IB0-15, QB0-15, MB0-31, VW0-38, VD400-596), as the link's worker makes it
// at each update. A poll must stay well inside the group's 50 ms update.

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "platform/opc/s7link.h"
#include "tests/support/s7testplc.h"

namespace {

using namespace std::chrono_literals;

opc::S7LinkOptions Options(std::uint16_t port) {
    opc::S7LinkOptions options;
    options.Port = port;
    return options;
}

void BM_PollOfAllItemsOverS7(benchmark::State& state) {
    s7test::TestPlc plc;
    opc::S7Link link(*opc::s7::ParseEndpoint(s7test::TestPlc::ItemPrefix()), Options(plc.Port()));
    // Polled as often as the worker may: each new poll is one round of the PLC's answers.
    const int reader = 0;
    link.SetPoll(&reader,
                 {{opc::s7::Area::kInputs, 0, 16},
                  {opc::s7::Area::kOutputs, 0, 16},
                  {opc::s7::Area::kMarkers, 0, 32},
                  {opc::s7::Area::kV, 0, 40},
                  {opc::s7::Area::kV, 400, 200}},
                 1ms);
    // The link comes up on its worker; the first poll says it did.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (link.Latest().Poll == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(1ms);
    }
    if (link.Latest().Poll == 0) {
        state.SkipWithError("no link");
        return;
    }
    for (auto _ : state) {
        const std::uint64_t seen = link.Latest().Poll;
        while (link.Latest().Poll == seen) {
            std::this_thread::sleep_for(100us);
        }
    }
    state.counters["pace_us"] = static_cast<double>(link.Pace().count());
}
BENCHMARK(BM_PollOfAllItemsOverS7)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
