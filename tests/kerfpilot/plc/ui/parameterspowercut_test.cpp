// The machine parameter list over a power cut of the PLC, which keeps no parameters: the list
// goes to the PLC at every connection, and the exit never writes a fresh PLC's zeros into
// ini/system.txt or ini/system.bak. The station runs in this process with its S7 server; the
// PLC is S7200Sim in a process of its own, or snap7's server in this one where a write must be
// refused from the PLC's first moment.

#include <gtest/gtest.h>
#include <snap7.h>
#include <wx/app.h>
#include <wx/utils.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kerfpilot/app/stationscreens.h"
#include "kerfpilot/plc/ui/s7plcserver.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "kerfpilot/shell/ui/kerfpilotapp.h"
#include "platform/text/encoding.h"
#include "tests/support/s7200simprocess.h"
#include "tests/support/s7testplc.h"
#include "tests/support/tempappfolder.h"

namespace {

// The README's list, with a comment the exit keeps.
constexpr const char* kList =
    "# 机床参数\r\n"
    "ClampOrigin      2  424  0  0\r\n"
    "ClampTime        2  440  0  1.5\r\n"
    "BladeWidth       2  444  0  4.8\r\n"
    "BladeDiameter    2  448  0  350\r\n";

bool SettleUntil(const std::function<bool()>& done, int milliseconds) {
    const wxLongLong until = wxGetLocalTimeMillis() + milliseconds;
    while (!done()) {
        if (wxGetLocalTimeMillis() >= until) {
            return false;
        }
        wxYield();
        wxTheApp->ProcessPendingEvents();
        wxMilliSleep(5);
    }
    return true;
}

class ParameterPowerCut : public ::testing::Test {
protected:
    void TearDown() override {
        if (frame) {
            frame->Destroy();
            wxTheApp->ProcessIdle();
        }
    }

    void StartStation(std::uint16_t port) {
        folder.WriteFile("ini/plclink.txt", "1\r\n");
        folder.WriteFile("ini/opcprefix.txt", s7test::TestPlc::ItemPrefix() + "\r\n");
        folder.WriteFile("ini/plcport.txt", std::to_string(port) + "\r\n");
        folder.WriteFile("ini/system.txt", text::Utf8ToCodePage(kList));
        server.emplace();
        frame = CreateStationWindows(document, StationScreens());
        ShowStationFrame(*frame);
        ASSERT_EQ(document.Plc.Connected, 1);
        lost = "与PLC 127.0.0.1:" + std::to_string(port) + " 的连接中断，正在重新连接";
        back = "与PLC 127.0.0.1:" + std::to_string(port) + " 的连接已恢复";
    }

    bool Logged(const std::string& line) const {
        for (const std::string& logged : document.LogLines) {
            if (logged.ends_with(" 0 " + line)) {
                return true;
            }
        }
        return false;
    }

    // The station ended as at the operator's exit.
    void Exit() {
        frame->Close(true);
        frame = nullptr;
        wxTheApp->ProcessIdle();
    }

    std::string ListFile(const char* name) const {
        return text::CodePageToUtf8(ReadFileBytes(folder.Path() / "ini" / name));
    }

    TempAppFolder folder;
    std::optional<S7PlcServer> server;
    DefaultSettings defaults;
    CKerfpilotDoc document{defaults};
    CMainFrame* frame = nullptr;
    std::string lost;
    std::string back;
};

float Real(S7200SimProcess& saw, int address) {
    const std::string answer = saw.Command("get VD" + std::to_string(address));
    return answer.empty() ? -1.0f : std::stof(answer);
}

// S7200Sim killed and started again, its memory lost: the list goes to it again once the link
// is back, and the exit writes back what the PLC holds, a value changed at the saw included.
TEST_F(ParameterPowerCut, TheListGoesToARestartedPlcAndTheExitKeepsTheSitesValues) {
    const std::uint16_t port = s7test::FreePort();
    auto saw = std::make_unique<S7200SimProcess>(port, 4);
    ASSERT_TRUE(saw->Serving());
    StartStation(port);
    EXPECT_FLOAT_EQ(Real(*saw, 444), 4.8f);

    saw->Kill();
    ASSERT_TRUE(SettleUntil([&] { return Logged(lost); }, 5000));
    saw = std::make_unique<S7200SimProcess>(port, 4);
    ASSERT_TRUE(saw->Serving());
    ASSERT_TRUE(SettleUntil([&] { return Logged(back); }, 10000));
    SettleUntil([] { return false; }, 300);
    EXPECT_FLOAT_EQ(Real(*saw, 440), 1.5f);
    EXPECT_FLOAT_EQ(Real(*saw, 444), 4.8f);
    EXPECT_FLOAT_EQ(Real(*saw, 448), 350.0f);

    ASSERT_EQ(saw->Command("set VD440 2"), "ok");  // changed at the saw
    ASSERT_TRUE(SettleUntil([&] { return document.Image.VD[110] == 2.0f; }, 3000));
    Exit();
    const std::string saved =
        "# 机床参数\r\n"
        "ClampOrigin      2  424  0  0\r\n"
        "ClampTime\t2\t440\t0\t2.00\r\n"
        "BladeWidth       2  444  0  4.8\r\n"
        "BladeDiameter    2  448  0  350\r\n";
    EXPECT_EQ(ListFile("system.txt"), saved);
    EXPECT_EQ(ListFile("system.bak"), saved);
}

// A PLC back from a power cut that refuses one value of the list: it holds a zero the site
// never set, so the exit leaves the list and its backup as they were.
TEST_F(ParameterPowerCut, APlcThatDidNotTakeTheListAgainLeavesTheListAsItWas) {
    s7test::TestPlc plc;
    StartStation(plc.Port());
    ASSERT_EQ(plc.Real(444), 4.8f);
    folder.WriteFile("ini/system.bak", text::Utf8ToCodePage(kList));

    plc.Stop();
    ASSERT_TRUE(SettleUntil([&] { return Logged(lost); }, 5000));
    for (int address = 424; address <= 448; address += 4) {
        plc.SetReal(address, 0.0f);  // its memory lost
    }
    plc.RefuseWrites(S7AreaDB, 444);
    plc.Start();
    ASSERT_TRUE(SettleUntil([&] { return Logged(back); }, 10000));
    ASSERT_TRUE(SettleUntil([&] { return plc.Real(448) == 350.0f; }, 3000));
    EXPECT_EQ(plc.Real(444), 0.0f);
    Exit();
    EXPECT_EQ(ListFile("system.txt"), kList);
    EXPECT_EQ(ListFile("system.bak"), kList);
}

}  // namespace
