// One full refresh of a machine screen per PLC data change, as the frame relays it: F9 with all
// its controls, F7 with 256 markers and F6 with 256 signals. The data changes come every 50 ms.
// Run under a display: xvfb-run -a -s "-screen 0 1024x768x24" bench/plcscreens_bench

#include <benchmark/benchmark.h>
#include <wx/app.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/support/wxbenchmain.h"
#include "kerfpilot/app/stationscreens.h"
#include "kerfpilot/plc/plcaddressmap.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "kerfpilot/shell/ui/kerfpilotapp.h"
#include "platform/opc/simulateds7200.h"
#include "tests/support/tempappfolder.h"

namespace {

CKerfpilotDoc* document = nullptr;
CMainFrame* frame = nullptr;

std::string List(char letter, int count) {
    std::string list;
    for (int i = 0; i < count; ++i) {
        list += letter + std::to_string(i / 8) + std::to_string(i % 8) + " x signal " +
                std::to_string(i) + (letter == 'M' ? " TOGGLE\r\n" : "\r\n");
    }
    return list;
}

void TurnImageOver() {
    PlcImage& image = document->Image;
    std::lock_guard lock(document->Plc.ImageLock);
    for (auto* bytes : {image.IB.data(), image.QB.data()}) {
        for (int i = 0; i < 16; ++i) {
            bytes[i] = static_cast<std::uint8_t>(~bytes[i]);
        }
    }
    for (auto& byte : image.MB) {
        byte = static_cast<std::uint8_t>(~byte);
    }
    for (auto& real : image.VD) {
        real += 1.5f;
    }
}

// Every bit of the image turned over per update, so that every lamp and caption changes, or
// the image left as it is (the lamps are set all the same).
void BM_FullRefresh(benchmark::State& state, station::ScreenId screen, bool turnOver) {
    frame->SwitchView(static_cast<win::LParam>(screen));
    for (auto _ : state) {
        if (turnOver) {
            TurnImageOver();
        }
        win::SendMessage(frame, station::kPlcUpdate, kAnyWriter, 1);
    }
}
BENCHMARK_CAPTURE(BM_FullRefresh, F9_all_changed, station::ScreenId::F9, true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FullRefresh, F9_unchanged, station::ScreenId::F9, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FullRefresh, F6_256_signals_all_changed, station::ScreenId::F6, true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FullRefresh, F6_256_signals_unchanged, station::ScreenId::F6, false)
    ->Unit(benchmark::kMicrosecond);
// Last: showing F7 asks for its password once events run.
BENCHMARK_CAPTURE(BM_FullRefresh, F7_256_markers_all_changed, station::ScreenId::F7, true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FullRefresh, F7_256_markers_unchanged, station::ScreenId::F7, false)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunUnderWx(argc, argv, [] {
        auto plc = std::make_shared<opc::SimulatedS7200>();
        const opc::ServerRegistration registration = plc->Register();
        TempAppFolder folder;
        folder.WriteFile("ini/plclink.txt", "1\r\n");
        folder.WriteFile("I.txt", List('I', 128));
        folder.WriteFile("Q.txt", List('Q', 128));
        folder.WriteFile("M.txt", List('M', 256));
        DefaultSettings defaults;
        CKerfpilotDoc station(defaults);
        document = &station;
        frame = CreateStationWindows(station, StationScreens());
        ShowStationFrame(*frame);
        if (!station.Plc.Connected) {
            std::fprintf(stderr, "no PLC link\n");
            return 1;
        }
        benchmark::RunSpecifiedBenchmarks();
        frame->Destroy();
        wxTheApp->ProcessIdle();
        return 0;
    });
}
