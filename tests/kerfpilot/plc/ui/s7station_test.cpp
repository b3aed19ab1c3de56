// The station's start-up with its link to a PLC over S7 (snap7's server in this process): the
// PLC's address settings, a PLC out of reach at the start, and the link lost and back. And the
// machine parameter list over a power cut of the PLC (S7200Sim killed and started again).

#include <gtest/gtest.h>
#include <snap7.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "kerfpilot/app/stationscreens.h"
#include "kerfpilot/controls/ledstate.h"
#include "kerfpilot/controls/ui/dialogerrorwarning.h"
#include "kerfpilot/controls/ui/dynamicled.h"
#include "kerfpilot/plc/ui/s7plcserver.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "kerfpilot/shell/ui/kerfpilotapp.h"
#include "kerfpilot/shell/ui/statusscreen.h"
#include "platform/text/encoding.h"
#include "tests/support/garblingproxy.h"
#include "tests/support/s7200simprocess.h"
#include "tests/support/s7testplc.h"
#include "tests/support/tempappfolder.h"

namespace {

// Long enough for the PLC's answer to come through the link and the events on a loaded machine.
constexpr int kPatienceMs = 30000;

// Handles the events until done() holds or the time is up; whether it held.
bool SettleUntil(const std::function<bool()>& done, int milliseconds = kPatienceMs) {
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

void Settle(int milliseconds) {
    SettleUntil([] { return false; }, milliseconds);
}

class S7Station : public ::testing::Test {
protected:
    void TearDown() override {
        if (frame) {
            frame->Destroy();
            wxTheApp->ProcessIdle();
        }
    }

    // The site's PLC at 127.0.0.1 and the port, the link on.
    void SetUpSite(std::uint16_t port) {
        folder.WriteFile("ini/plclink.txt", "1\r\n");
        folder.WriteFile("ini/opcprefix.txt", s7test::TestPlc::ItemPrefix() + "\r\n");
        folder.WriteFile("ini/plcport.txt", std::to_string(port) + "\r\n");
    }

    // The program's start-up: its S7 server, then the windows and the link.
    void StartStation() {
        server.emplace();
        frame = CreateStationWindows(document, StationScreens());
        ShowStationFrame(*frame);
    }

    // The link up, at the start or, where the PLC was slow to answer, at a later tick.
    bool LinkUp() const {
        return SettleUntil([&] { return document.Plc.Connected == 1; });
    }

    int LogCount(const std::string& line, int code = 0) const {
        const std::string ending = " " + std::to_string(code) + " " + line;
        int count = 0;
        for (const std::string& logged : document.LogLines) {
            count += logged.ends_with(ending) ? 1 : 0;
        }
        return count;
    }

    // The display as shown, as name.png where KP_SCREENSHOT_DIR names a folder, for a look.
    void SaveScreenshot(const std::string& name) const {
        const char* shots = std::getenv("KP_SCREENSHOT_DIR");
        if (!shots) {
            return;
        }
        frame->Refresh();
        Settle(300);
        const wxRect rect = frame->GetScreenRect();
        wxBitmap shot(rect.width, rect.height, 24);
        {
            wxScreenDC screen;
            wxMemoryDC memory(shot);
            memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
        }
        shot.SaveFile(wxString::FromUTF8(std::string(shots) + "/" + name + ".png"),
                      wxBITMAP_TYPE_PNG);
    }

    int LinkLed() const {
        auto* screen = dynamic_cast<CStatusScreen*>(frame->ActiveScreen());
        return screen->StatusRow().LinkLed().State().ColourCode();
    }

    TempAppFolder folder;
    std::optional<S7PlcServer> server;
    DefaultSettings defaults;
    CKerfpilotDoc document{defaults};
    CMainFrame* frame = nullptr;
};

struct BadSetting {
    const char* File;
    const char* Content;
};

class S7StationSettings : public S7Station, public ::testing::WithParamInterface<BadSetting> {};

TEST_P(S7StationSettings, ASettingThatIsNoAddressIsSaidAndTheLinkStaysOff) {
    SetUpSite(s7test::FreePort());
    folder.WriteFile(GetParam().File, GetParam().Content);
    const std::string prefixText =
        "ini/opcprefix.txt 中的PLC地址“MicroWin:2:127.0.0.1:1000:301”无效：应为 "
        "MicroWin:2:<IPv4地址>:<本地TSAP>:<远程TSAP>，如 MicroWin:2:192.168.2.1:1000:0301。"
        "PLC连接未启动。";
    const std::string portText =
        "ini/plcport.txt 应只含一个1到65535之间的端口号（无此文件时为102）。PLC连接未启动。";
    const std::string& text =
        std::string(GetParam().File) == "ini/opcprefix.txt" ? prefixText : portText;
    StartStation();
    EXPECT_TRUE(frame->FaultDialog()->IsShown());
    EXPECT_EQ(frame->FaultDialog()->MessageText(), text);
    EXPECT_EQ(document.Plc.Connected, 0);
    EXPECT_FALSE(frame->RetryingPlcLink());
    EXPECT_EQ(LogCount(text), 1);
    // Nothing else was touched: the file is as the site wrote it.
    EXPECT_EQ(ReadFileBytes(folder.Path() / GetParam().File), GetParam().Content);
}

INSTANTIATE_TEST_SUITE_P(Files, S7StationSettings,
                         ::testing::Values(BadSetting{"ini/opcprefix.txt",
                                                      "MicroWin:2:127.0.0.1:1000:301\r\n"},
                                           BadSetting{"ini/plcport.txt", "abc\r\n"},
                                           BadSetting{"ini/plcport.txt", "0\r\n"},
                                           BadSetting{"ini/plcport.txt", "65536\r\n"},
                                           BadSetting{"ini/plcport.txt", "102\r\n103\r\n"},
                                           BadSetting{"ini/plcport.txt", "\r\n"}));

TEST_F(S7Station, AnOverlongAddressLineIsQuotedByItsHeadOnly) {
    SetUpSite(s7test::FreePort());
    folder.WriteFile("ini/opcprefix.txt", "MicroWin:" + std::string(100000, '9') + "\r\n");
    StartStation();
    const std::string& shown = frame->FaultDialog()->MessageText();
    EXPECT_TRUE(shown.starts_with("ini/opcprefix.txt 中的PLC地址“MicroWin:99")) << shown;
    EXPECT_NE(shown.find("9999…”无效"), std::string::npos) << shown;
    EXPECT_LT(shown.size(), 400u);
    EXPECT_EQ(document.Plc.Connected, 0);
}

TEST_F(S7Station, APlcOutOfReachAtTheStartIsSaidAndTheLinkComesUpWhenItAppears) {
    const std::uint16_t port = s7test::FreePort();
    SetUpSite(port);
    StartStation();
    EXPECT_EQ(server->ForeignLinkCalls(), 0u);  // the start waits for no connect
    const std::string address = "127.0.0.1:" + std::to_string(port);
    const std::string failure = "无法连接PLC " + address + "：连接被拒绝，PLC连接将自动重试";
    // Told at the start, or at the next tick where the refusal came late.
    ASSERT_TRUE(SettleUntil([&] { return LogCount(failure) == 1; }));
    EXPECT_EQ(document.Plc.Connected, 0);
    EXPECT_TRUE(frame->FaultDialog()->IsShown());
    EXPECT_EQ(frame->FaultDialog()->MessageText(), failure);

    // The station works meanwhile, and says it once only.
    frame->SwitchView(static_cast<win::LParam>(station::ScreenId::F8));
    Settle(1500);
    EXPECT_EQ(frame->ActiveScreen(), frame->Screen(station::ScreenId::F8));
    EXPECT_EQ(LogCount(failure), 1);

    s7test::TestPlc plc(port);
    plc.SetReal(424, 12.5f);  // a machine parameter the station's list will overwrite
    folder.WriteFile("ini/system.txt", "ClampOrigin 2 424 0 7.5\r\n");
    ASSERT_TRUE(SettleUntil([&] { return document.Plc.Connected == 1; }));
    EXPECT_EQ(LogCount("与PLC " + address + " 的连接已建立"), 1);
    EXPECT_FALSE(frame->FaultDialog()->IsShown());
    EXPECT_FALSE(frame->RetryingPlcLink());
    // The parameter list goes to the PLC once the link is up.
    EXPECT_TRUE(SettleUntil([&] { return plc.Real(424) == 7.5f; }));
}

// A PLC slow to answer the first connect holds the start no longer than a write may hold the
// window, and is no failure: the link comes up at a later tick without a word of one.
TEST_F(S7Station, APlcSlowToAnswerAtTheStartComesUpWithoutAFailureSaid) {
    s7test::TestPlc plc;
    s7test::GarblingProxy line(plc.Port(), 3,
                               s7test::Garbling::LateBy(std::chrono::milliseconds(200)));
    SetUpSite(line.Port());
    folder.WriteFile("ini/system.txt", "ClampOrigin 2 424 0 7.5\r\n");
    StartStation();
    EXPECT_EQ(document.Plc.Connected, 0);
    EXPECT_TRUE(frame->RetryingPlcLink());
    ASSERT_TRUE(LinkUp());
    EXPECT_FALSE(frame->RetryingPlcLink());
    EXPECT_FALSE(frame->FaultDialog()->IsShown());
    for (const std::string& logged : document.LogLines) {
        EXPECT_EQ(logged.find("无法连接"), std::string::npos) << logged;
        EXPECT_EQ(logged.find("启动OPC服务器失败"), std::string::npos) << logged;
    }
    // The parameter list went to the PLC once the link was up.
    EXPECT_TRUE(SettleUntil([&] { return plc.Real(424) == 7.5f; }));
}

TEST_F(S7Station, ALostLinkTurnsTheLedRedAndIsLoggedOnceEachWay) {
    s7test::TestPlc plc;
    SetUpSite(plc.Port());
    plc.SetWord(6, 0);
    StartStation();
    ASSERT_TRUE(LinkUp());
    frame->SwitchView(static_cast<win::LParam>(station::ScreenId::F10));
    plc.SetReal(424, 3.5f);
    ASSERT_TRUE(SettleUntil([&] { return document.Image.VD[106] == 3.5f; }));
    EXPECT_EQ(LinkLed(), led::kGreen);

    const std::string lost =
        "与PLC 127.0.0.1:" + std::to_string(plc.Port()) + " 的连接中断，正在重新连接";
    const std::string back = "与PLC 127.0.0.1:" + std::to_string(plc.Port()) + " 的连接已恢复";
    plc.Stop();
    ASSERT_TRUE(SettleUntil([&] { return LogCount(lost) == 1; }));
    EXPECT_EQ(LinkLed(), led::kRed);
    // While the PLC is out of reach the LED stays red, its last values are not taken as news,
    // and a confirmed entry fails at once.
    plc.SetReal(424, 4.5f);
    Settle(1500);
    EXPECT_EQ(LinkLed(), led::kRed);
    EXPECT_EQ(LogCount(lost), 1);
    EXPECT_EQ(document.Plc.WriteValue(0xA0, 2, 428, 0.1), 0);
    SaveScreenshot("s7station-link-lost");

    plc.Start();
    ASSERT_TRUE(SettleUntil([&] { return LogCount(back) == 1; }));
    ASSERT_TRUE(SettleUntil([&] { return document.Image.VD[106] == 4.5f; }));
    EXPECT_EQ(LinkLed(), led::kGreen);
    EXPECT_EQ(LogCount(lost), 1);
}

// Every tenth tick of a short timer writes a few reals, as a group block goes to the PLC.
class WritesLikeARun : public wxTimer {
public:
    explicit WritesLikeARun(CKerfpilotDoc& document) : document_(document) { Start(10); }

private:
    void Notify() override {
        if (++ticks_ % 10 == 0) {
            for (int address = 500; address <= 512; address += 4) {
                document_.Plc.WriteVD(address, 1.0);
            }
        }
    }

    CKerfpilotDoc& document_;
    int ticks_ = 0;
};

// A PLC that sends half an answer and then goes silent, now and then, while the station writes
// to it: no request to the PLC ever runs on the window's thread, so none can hold it. (How long
// the window goes unanswered under late answers is a figure of bench/plc.)
TEST_F(S7Station, HalfAnswersNeverHoldTheWindow) {
    s7test::TestPlc plc;
    s7test::GarblingProxy line(plc.Port(), 11);
    SetUpSite(line.Port());
    folder.WriteFile("ini/system.txt",
                     "ClampOrigin 2 424 0 7.5\r\nClampTime 2 440 0 1.5\r\n"
                     "BladeWidth 2 444 0 4.8\r\nBladeDiameter 2 448 0 350\r\n");
    StartStation();
    ASSERT_TRUE(LinkUp());
    line.SetGarbling(s7test::Garbling::HalfAnswers(0.05));
    WritesLikeARun writes(document);
    Settle(8000);
    writes.Stop();
    EXPECT_GT(line.Garbled(), 2);
    EXPECT_EQ(server->ForeignLinkCalls(), 0u);
}

// The README's list, with a comment the exit keeps.
constexpr const char* kParameterList =
    "# 机床参数\r\n"
    "ClampOrigin      2  424  0  0\r\n"
    "ClampTime        2  440  0  1.5\r\n"
    "BladeWidth       2  444  0  4.8\r\n"
    "BladeDiameter    2  448  0  350\r\n";

// The same with ClampTime at 2 in the PLC, as the station writes it back.
constexpr const char* kListWithClampTimeTwo =
    "# 机床参数\r\n"
    "ClampOrigin      2  424  0  0\r\n"
    "ClampTime\t2\t440\t0\t2.00\r\n"
    "BladeWidth       2  444  0  4.8\r\n"
    "BladeDiameter    2  448  0  350\r\n";

// The PLC keeps no parameters over a power cut: the list goes to the PLC at every connection, and
// the exit never writes a fresh PLC's zeros into ini/system.txt or ini/system.bak.
class ParameterPowerCut : public S7Station {
protected:
    using PlcReal = std::function<float(int address)>;

    // The station linked to the PLC, which has taken the list: a value set at the PLC from then on
    // is not overwritten by the list on its way.
    void StartWithList(std::uint16_t port, const PlcReal& real) {
        SetUpSite(port);
        folder.WriteFile("ini/system.txt", text::Utf8ToCodePage(kParameterList));
        StartStation();
        ASSERT_TRUE(LinkUp());
        ASSERT_TRUE(ListTaken(real));
        lost = "与PLC 127.0.0.1:" + std::to_string(port) + " 的连接中断，正在重新连接";
        back = "与PLC 127.0.0.1:" + std::to_string(port) + " 的连接已恢复";
    }

    // The PLC holds every value of the list.
    static bool ListTaken(const PlcReal& real) {
        return SettleUntil([&] {
            return real(424) == 0.0f && real(440) == 1.5f && real(444) == 4.8f &&
                   real(448) == 350.0f;
        });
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

    std::string lost;
    std::string back;
};

float Real(S7200SimProcess& saw, int address) {
    const std::string answer = saw.Command("get VD" + std::to_string(address));
    return answer.empty() ? -1.0f : std::stof(answer);
}

// What S7200Sim holds at an address.
std::function<float(int)> RealsOf(S7200SimProcess& saw) {
    return [&saw](int address) { return Real(saw, address); };
}

// S7200Sim killed and started again, its memory lost: the list goes to it again once the link
// is back, and the exit writes back what the PLC holds, a value changed at the saw included.
TEST_F(ParameterPowerCut, TheListGoesToARestartedPlcAndTheExitKeepsTheSitesValues) {
    const std::uint16_t port = s7test::FreePort();
    auto saw = std::make_unique<S7200SimProcess>(port, 4);
    ASSERT_TRUE(saw->Serving());
    StartWithList(port, RealsOf(*saw));

    saw->Kill();
    ASSERT_TRUE(SettleUntil([&] { return LogCount(lost) == 1; }));
    saw = std::make_unique<S7200SimProcess>(port, 4);
    ASSERT_TRUE(saw->Serving());
    ASSERT_TRUE(SettleUntil([&] { return LogCount(back) == 1; }));
    ASSERT_TRUE(ListTaken(RealsOf(*saw)));

    ASSERT_EQ(saw->Command("set VD440 2"), "ok");  // changed at the saw
    ASSERT_TRUE(SettleUntil([&] { return document.Image.VD[110] == 2.0f; }));
    Exit();
    EXPECT_EQ(ListFile("system.txt"), kListWithClampTimeTwo);
    EXPECT_EQ(ListFile("system.bak"), kListWithClampTimeTwo);
}

// A parameter the PLC refuses when the link comes back is logged once and stands on the fault
// line; the list goes to the PLC again until it takes it whole. An entry the PLC takes meanwhile
// is the site's value at once, and the refused one keeps the site's.
TEST_F(ParameterPowerCut, ARefusedParameterIsSentAgainUntilThePlcTakesIt) {
    const std::uint16_t port = s7test::FreePort();
    S7200SimProcess saw(port, 4);
    ASSERT_TRUE(saw.Serving());
    StartWithList(port, RealsOf(saw));
    ASSERT_EQ(saw.Command("set VD448 0"), "ok");
    ASSERT_EQ(saw.Command("refuse VD448"), "ok");
    ASSERT_EQ(saw.Command("drop 1"), "ok");
    ASSERT_TRUE(SettleUntil([&] { return LogCount(back) == 1; }));
    const std::string refused = "故障：写入PLC失败：机床参数表的BladeDiameter未被PLC接受";
    ASSERT_TRUE(SettleUntil([&] { return LogCount(refused, 1) == 1; }));
    EXPECT_EQ(document.Status.FaultLine(), refused);
    Settle(2500);  // sent again at each tick
    EXPECT_EQ(LogCount(refused, 1), 1);

    // As F10 takes an entry.
    ASSERT_EQ(document.Plc.WriteValue(0xA0, 2, 440, 2.0), 1);
    ASSERT_TRUE(SettleUntil([&] { return document.Image.VD[110] == 2.0f; }));
    ASSERT_TRUE(document.WriteSystemParameters());
    EXPECT_EQ(ListFile("system.txt"), kListWithClampTimeTwo);

    ASSERT_EQ(saw.Command("accept"), "ok");
    ASSERT_TRUE(SettleUntil([&] { return Real(saw, 448) == 350.0f; }));
    // Said once a connection: at the start, and once the PLC took the whole list again.
    EXPECT_TRUE(SettleUntil([&] { return LogCount("机床参数表已全部写入PLC") == 2; }));
    EXPECT_EQ(document.Status.FaultLine(), "故障：无");
    EXPECT_EQ(LogCount(refused, 1), 1);
    Exit();
    EXPECT_EQ(ListFile("system.txt"), kListWithClampTimeTwo);
    EXPECT_EQ(ListFile("system.bak"), kListWithClampTimeTwo);
}

// Values outside the parameter screen's limits at the exit are no site's values: each is logged
// and the list keeps the site's; a PLC's -0 is written as 0.00.
TEST_F(ParameterPowerCut, WildValuesAtTheExitKeepTheSitesValues) {
    const std::uint16_t port = s7test::FreePort();
    S7200SimProcess saw(port, 4);
    ASSERT_TRUE(saw.Serving());
    StartWithList(port, RealsOf(saw));
    folder.WriteFile("ini/system.txt", text::Utf8ToCodePage(std::string(kParameterList) +
                                                            "FenceOffset      2  472  0  7.5\r\n"));
    for (const char* wild : {"VD444 5000", "VD448 -1", "VD440 2.6", "VD472 -0"}) {
        ASSERT_EQ(saw.Command("set " + std::string(wild)), "ok") << wild;
    }
    ASSERT_TRUE(SettleUntil([&] {
        return document.Image.VD[111] == 5000.0f && document.Image.VD[112] == -1.0f &&
               document.Image.VD[110] == 2.6f;
    }));
    Exit();
    const std::string saved =
        "# 机床参数\r\n"
        "ClampOrigin      2  424  0  0\r\n"
        "ClampTime        2  440  0  1.5\r\n"
        "BladeWidth       2  444  0  4.8\r\n"
        "BladeDiameter    2  448  0  350\r\n"
        "FenceOffset\t2\t472\t0\t0.00\r\n";
    EXPECT_EQ(ListFile("system.txt"), saved);
    EXPECT_EQ(ListFile("system.bak"), saved);
    EXPECT_EQ(
        LogCount(
            "PLC中的机床参数BladeWidth（VD444）为5000.00，超出允许范围0—6，参数表保留原值4.80"),
        1);
    EXPECT_EQ(LogCount("PLC中的机床参数BladeDiameter（VD448）为-1.00，超出允许范围0—600，"
                       "参数表保留原值350.00"),
              1);
    EXPECT_EQ(
        LogCount("PLC中的机床参数ClampTime（VD440）为2.60，超出允许范围0—2.5，参数表保留原值1.50"),
        1);
}

// A PLC back from a power cut that refuses one value of the list holds a zero the site never
// set: the exit leaves the list and its backup as they were.
TEST_F(ParameterPowerCut, APlcThatDidNotTakeTheListAgainLeavesTheListAsItWas) {
    s7test::TestPlc plc;
    StartWithList(plc.Port(), [&plc](int address) { return plc.Real(address); });
    folder.WriteFile("ini/system.bak", text::Utf8ToCodePage(kParameterList));

    plc.Stop();
    ASSERT_TRUE(SettleUntil([&] { return LogCount(lost) == 1; }));
    for (int address = 424; address <= 448; address += 4) {
        plc.SetReal(address, 0.0f);  // its memory lost
    }
    plc.RefuseWrites(S7AreaDB, 444);
    plc.Start();
    ASSERT_TRUE(SettleUntil([&] { return LogCount(back) == 1; }));
    ASSERT_TRUE(SettleUntil([&] { return plc.Real(448) == 350.0f; }));
    EXPECT_EQ(plc.Real(444), 0.0f);
    Exit();
    EXPECT_EQ(ListFile("system.txt"), kParameterList);
    EXPECT_EQ(ListFile("system.bak"), kParameterList);
}

// An exit with writes queued to a PLC 250 ms late an answer: a mode change and an entry handed to
// the link, then the exit marker M1.0, all reach the PLC before the station's end.
TEST_F(ParameterPowerCut, AnExitDeliversWhatItQueuedToASlowPlc) {
    const std::uint16_t port = s7test::FreePort();
    S7200SimProcess saw(port, 4);
    ASSERT_TRUE(saw.Serving());
    s7test::GarblingProxy line(port, 9);
    StartWithList(line.Port(), RealsOf(saw));
    line.SetGarbling(s7test::Garbling::LateBy(std::chrono::milliseconds(250)));
    document.Plc.WriteBit(kAnyWriter, kPlcMarkers, 6, 0, 0);
    document.Plc.WriteBit(kAnyWriter, kPlcMarkers, 6, 1, 1);
    document.Plc.WriteValue(kAnyWriter, kPlcReals, 440, 2.5);
    Exit();
    server.reset();  // the program's end: its PLC server goes last
    EXPECT_EQ(saw.Command("get M1.0"), "1");
    EXPECT_EQ(saw.Command("get M6.1"), "1");
    EXPECT_FLOAT_EQ(Real(saw, 440), 2.5f);
}

}  // namespace
