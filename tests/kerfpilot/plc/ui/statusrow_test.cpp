// Every screen's status row on the station started with the link, as the operator meets it: the
// link lamp says whether the PLC answers and nothing else, the event log says which fault cleared
// and never "故障：无" while a condition stands, and the fault window keeps a fault the PLC cleared
// meanwhile, over the frame, until the operator confirms it.

#include <wx/statbmp.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "kerfpilot/controls/ui/colorstatic.h"
#include "kerfpilot/controls/ui/continuebutton.h"
#include "kerfpilot/controls/ui/dialogerrorwarning.h"
#include "kerfpilot/controls/ui/statusrow.h"
#include "kerfpilot/plc/ui/formviewf10.h"
#include "platform/win/controltemplate.h"
#include "tests/kerfpilot/plc/ui/machinestation.h"
#include "tests/support/shownwindows.h"

namespace {

using station::ScreenId;

constexpr char kOverloadFault[] = "故障：2   锯座电机过载";

class StatusRows : public MachineStation {
protected:
    void SetUp() override {
        WriteAnsiFile("errortext.txt", "无\r\n急停\r\n锯座电机过载\r\n气压不足\r\n");
    }

    CStatusScreen& Shown() const { return dynamic_cast<CStatusScreen&>(*frame->ActiveScreen()); }
    std::string FaultLine() const { return Shown().StatusRow().FaultLine().Text(); }
    CDialogErrorWarning& FaultWindow() const { return *frame->FaultDialog(); }

    void Show(ScreenId id) {
        frame->SwitchView(static_cast<win::LParam>(id));
        Update();
        Settle();
    }
    // The PLC's fault word, as the shown screen hears of it.
    void SetFault(std::uint16_t code) {
        plc->SetWord(0, code);
        Update();
        Settle();
    }

    // Where the window stands among the windows the X server shows, bottom first; -1 when it
    // is not shown.
    static int StackPosition(const wxTopLevelWindow& window) {
        const std::string title = Utf8(window.GetTitle());
        const std::vector<ShownWindow> shown = ShownTopLevelWindows();
        const auto found = std::find_if(shown.begin(), shown.end(),
                                        [&](const ShownWindow& w) { return w.Title == title; });
        return found == shown.end() ? -1 : static_cast<int>(found - shown.begin());
    }
    static std::string Utf8(const wxString& text) { return std::string(text.ToUTF8().data()); }
};

// A write the PLC refuses (the fault-recovery marker held) leaves the lamp green while the PLC
// answers; the lamp turns to the screen's colour for a silent PLC only when the link drops.
TEST_F(StatusRows, TheLinkLampShowsTheLinkAloneOnEveryScreen) {
    const struct {
        ScreenId Id;
        int SilentColour;
    } screens[] = {{ScreenId::F3, led::kRed},    {ScreenId::F6, led::kRed},
                   {ScreenId::F9, led::kRed},    {ScreenId::F10, led::kRed},
                   {ScreenId::F2, led::kYellow}, {ScreenId::F8, led::kRed}};
    StartWithLink();
    for (const auto& screen : screens) {
        SCOPED_TRACE(static_cast<int>(screen.Id));
        Show(screen.Id);
        EXPECT_EQ(LinkLed(), led::kGreen);

        plc->RefuseWrites("M9.7", 1);
        const int refusals = LogCount("写入PLC失败：故障恢复 1");
        CContinueButton& recovery = Shown().StatusRow().FaultRecoveryButton();
        wxUIActionSimulator mouse;
        mouse.MouseMove(recovery.GetScreenRect().GetPosition() + wxPoint(20, 10));
        mouse.MouseDown();
        Settle(50);
        Update();
        EXPECT_EQ(LogCount("写入PLC失败：故障恢复 1"), refusals + 1);
        EXPECT_EQ(LinkLed(), led::kGreen);
        mouse.MouseUp();
        Settle(50);
        Update();
        EXPECT_EQ(LinkLed(), led::kGreen);

        plc->DropLink();
        Update();
        EXPECT_EQ(LinkLed(), screen.SilentColour);
        plc->RestoreLink();
        Update();
        EXPECT_EQ(LinkLed(), led::kGreen);
    }
}

// The machine screens carry the row where the nesting screen has it: the fault line and the
// picture stand still as the screens change.
TEST_F(StatusRows, EveryMachineScreenHasTheRowWhereTheNestingScreenHasIt) {
    StartWithLink();
    const auto rowOf = [&](ScreenId id) {
        Show(id);
        wxRect picture;
        for (const wxWindow* child : Shown().GetChildren()) {
            if (dynamic_cast<const wxStaticBitmap*>(child)) {
                picture = child->GetScreenRect();
            }
        }
        return std::pair(Shown().StatusRow().FaultLine().GetScreenRect(), picture);
    };
    const auto onF2 = rowOf(ScreenId::F2);
    ASSERT_FALSE(onF2.second.IsEmpty());
    for (const ScreenId id : {ScreenId::F3, ScreenId::F6, ScreenId::F9, ScreenId::F10}) {
        EXPECT_EQ(rowOf(id), onF2) << static_cast<int>(id);
        if (const char* programs = std::getenv("KP_PROGRAM_DIR")) {
            EXPECT_TRUE(SaveScreen(std::string(programs) + "/../status_row_" +
                                   std::to_string(static_cast<int>(id)) + ".png"));
        }
    }
}

// The PLC's fault cleared while a station condition stands (a machine parameter the PLC refused
// at the link's start): the log names the fault that cleared and says no "故障：无" after the
// start, and every screen keeps the standing condition on its fault line.
TEST_F(StatusRows, TheLogSaysWhichFaultClearedAndNoScreenDropsAStandingCondition) {
    folder.WriteFile("ini/system.txt", "BladeDiameter 2 448 0 300\r\n");
    plc->RefuseWrites("VD448", 1000);
    const std::string refused = "写入PLC失败：机床参数表的BladeDiameter未被PLC接受";
    Start<CStatusScreen>(ScreenId::F10);
    EXPECT_EQ(FaultLine(), "故障：" + refused);
    const int noFaultLines = LogCount("故障：无", 1);  // the link's first words, before the refusal
    SetFault(3);
    EXPECT_EQ(FaultLine(), "故障：3   气压不足；" + refused);
    SetFault(0);
    EXPECT_EQ(LogCount("故障：3   气压不足", 1), 1);
    EXPECT_EQ(LogCount("故障解除：3   气压不足", 1), 1);
    for (const ScreenId id :
         {ScreenId::F10, ScreenId::F9, ScreenId::F6, ScreenId::F3, ScreenId::F2, ScreenId::F8}) {
        Show(id);
        EXPECT_EQ(FaultLine(), "故障：" + refused) << static_cast<int>(id);
    }
    EXPECT_EQ(LogCount("故障：无", 1), noFaultLines);
}

// Without a window manager, as a station runs: the cleared fault stays, steady and marked, over
// the frame through screen switches by key and a keypad entry, until 确定; the next fault flashes
// again.
TEST_F(StatusRows, AFaultClearedMeanwhileStaysInItsWindowOverTheFrameUntilConfirmed) {
    Start<CStatusScreen>(ScreenId::F10);
    SetFault(2);
    CDialogErrorWarning& window = FaultWindow();
    ASSERT_TRUE(window.IsShown());
    EXPECT_EQ(window.TextLine().Text(), kOverloadFault);
    EXPECT_TRUE(window.IsFlashing());

    SetFault(0);
    EXPECT_EQ(FaultLine(), "故障：无");
    ASSERT_TRUE(window.IsShown());
    EXPECT_TRUE(window.ShowsFaultCleared());
    EXPECT_FALSE(window.IsFlashing());
    EXPECT_EQ(window.TextLine().Text(), std::string(kOverloadFault) + "\n（此故障已解除）");

    for (const int key : {WXK_F9, WXK_F6, WXK_F10}) {
        wxUIActionSimulator keyboard;
        keyboard.Char(key);
        Settle(300);
        EXPECT_TRUE(window.IsShown());
        EXPECT_GT(StackPosition(window), StackPosition(*frame)) << key;
    }
    EXPECT_EQ(Shown().Id(), ScreenId::F10);
    CheckScreenshot("fault_window_cleared");
    // A keypad entry, whose closing gives the frame back its keyboard.
    ASSERT_TRUE(EnterByTaps(dynamic_cast<CFormViewF10&>(Shown()).Field(1083), "2"));
    EXPECT_GT(StackPosition(window), StackPosition(*frame));

    Tap(*win::FindControl(window, 1));  // 确定
    EXPECT_FALSE(window.IsShown());
    SetFault(2);
    EXPECT_TRUE(window.IsShown());
    EXPECT_FALSE(window.ShowsFaultCleared());
    EXPECT_TRUE(window.IsFlashing());
    EXPECT_EQ(window.TextLine().Text(), kOverloadFault);
    SetFault(0);
}

}  // namespace
