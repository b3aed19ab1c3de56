#include "kerfpilot/plc/ui/formviewf7.h"

#include <wx/textdlg.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>

#include "kerfpilot/controls/ui/colorstatic.h"
#include "kerfpilot/controls/ui/continuebutton.h"
#include "platform/win/controltemplate.h"
#include "tests/kerfpilot/plc/ui/machinestation.h"
#include "tests/kerfpilot/shell/ui/expectmessagebox.h"

namespace {

namespace fs = std::filesystem;
using station::ScreenId;

// Answers the password question with the entry.
// Answers the password question with the entry, or with Cancel.
class ExpectPassword : public wxExpectModalBase<wxPasswordEntryDialog, ExpectPassword> {
public:
    explicit ExpectPassword(std::string entry, int answer = wxID_OK)
        : entry_(std::move(entry)), answer_(answer) {}

protected:
    int OnInvoked(wxPasswordEntryDialog* dialog) const override {
        EXPECT_EQ(Utf8(dialog->GetTitle()), "机床调试");
        dialog->SetValue(wxString::FromUTF8(entry_));
        return answer_;
    }

private:
    std::string entry_;
    int answer_;
};

class MarkerScreen : public MachineStation {
protected:
    void SetUp() override { WritePasswordFile("1234"); }

    // The station on the log screen; then F7 shown and the password given.
    CFormViewF7& ShowUnlocked() {
        Start<CStatusScreen>(ScreenId::F8);
        wxTEST_DIALOG(ShowF7(), ExpectPassword("1234"));
        return Screen();
    }
    void ShowF7() {
        frame->SwitchView(static_cast<win::LParam>(ScreenId::F7));
        wxTheApp->ProcessPendingEvents();
        WaitForPasswordCheck();
    }
    CFormViewF7& Screen() const { return dynamic_cast<CFormViewF7&>(*frame->ActiveScreen()); }

    // A click, or a hold's press (1) and release (0), as the button reports it.
    void Report(int id, int pressed = 0) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetInt(pressed);
        Screen().GetEventHandler()->ProcessEvent(event);
        Update();  // the PLC answers the write
    }
};

TEST_F(MarkerScreen, AWrongPasswordLeavesTheScreenOnlyShowingThePlc) {
    WriteAnsiFile("M.txt", "M03 M0.3 调机 选择 TOGGLE\r\n");
    Start<CStatusScreen>(ScreenId::F8);
    wxTEST_DIALOG(ShowF7(), ExpectPassword("4321"),
                  ExpectMessageBox(wxID_OK, "密码错误！", "机床调试"),
                  ExpectPassword("", wxID_CANCEL));
    CFormViewF7& screen = Screen();
    EXPECT_FALSE(screen.Unlocked());
    EXPECT_FALSE(screen.MarkerButton(3)->IsEnabled());
    EXPECT_FALSE(win::FindControl(screen, CFormViewF7::kCommissioningId)->IsEnabled());
    EXPECT_EQ(screen.MarkerText(3)->Text(), "调机 选择");
    plc->ClearJournal();
    Report(1424 + 3);
    EXPECT_TRUE(plc->Writes().empty());

    plc->SetMarker(0, 3, true);  // the screen still shows the PLC
    Update();
    EXPECT_EQ(Utf8(screen.MarkerButton(3)->GetLabel()), "ON");
}

TEST_F(MarkerScreen, AWrongPasswordAsksAgainAndCancelLeavesTheScreenLocked) {
    WriteAnsiFile("M.txt", "M03 M0.3 调机 选择 TOGGLE\r\n");
    Start<CStatusScreen>(ScreenId::F8);
    wxTEST_DIALOG(ShowF7(), ExpectPassword("4321"),
                  ExpectMessageBox(wxID_OK, "密码错误！", "机床调试"), ExpectPassword("1234"));
    EXPECT_TRUE(Screen().Unlocked());
    EXPECT_TRUE(Screen().MarkerButton(3)->IsEnabled());

    frame->SwitchView(static_cast<win::LParam>(ScreenId::F8));
    wxTEST_DIALOG(ShowF7(), ExpectPassword("4321"),
                  ExpectMessageBox(wxID_OK, "密码错误！", "机床调试"),
                  ExpectPassword("", wxID_CANCEL));
    EXPECT_FALSE(Screen().Unlocked());
    EXPECT_FALSE(Screen().MarkerButton(3)->IsEnabled());
}

// A password file no entry can pass is named in the refusal, and the screen asks no more: a line
// asking more of the check than its limits (here 4 GiB and four million passes) is refused before
// any hashing; a missing file, or one that is no file (a folder), is said to be missing before
// any password is asked for, and the folder is named in the log. The screens run on meanwhile.
TEST_F(MarkerScreen, APasswordFileNoEntryCanPassIsNamedAndNotAskedForAgain) {
    WriteAnsiFile("M.txt", "M03 M0.3 调机 选择 TOGGLE\r\n");
    Start<CStatusScreen>(ScreenId::F8);
    const std::string missing = "密码文件 F7.pas 不存在或无法读取！";
    const std::string costly =
        "密码文件 F7.pas 的参数超出上限（内存最多 65536 KiB，遍数最多 10），已拒绝！";
    const fs::path file = folder.Path() / "F7.pas";
    const struct {
        const char* name;
        std::function<void()> make;
        std::string refusal;
        bool asked;
    } cases[] = {
        {"costly",
         [&] {
             folder.WriteFile("F7.pas",
                              "$argon2id$v=19$m=4194304,t=4000000,p=1$c2FsdHNhbHRzYWx0$"
                              "p9GMhhq1PDjsE2rNN1zuuT07ilQ/8AXPCs2dxWOE+iQ\r\n");
         },
         costly, true},
        {"missing", [&] { fs::remove(file); }, missing, false},
        {"folder", [&] { fs::create_directories(file / "inside"); }, missing, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        if (c.asked) {
            wxTEST_DIALOG(ShowF7(), ExpectPassword("1234"),
                          ExpectMessageBox(wxID_OK, c.refusal, "机床调试"));
        } else {
            wxTEST_DIALOG(ShowF7(), ExpectMessageBox(wxID_OK, c.refusal, "机床调试"));
        }
        EXPECT_FALSE(Screen().Unlocked());
        EXPECT_FALSE(Screen().MarkerButton(3)->IsEnabled());
        CColorStatic& clock = Screen().StatusRow().ClockLine();
        clock.SetText("");
        frame->ClockTimer().Notify();
        wxTheApp->ProcessPendingEvents();
        EXPECT_FALSE(clock.Text().empty());
        frame->SwitchView(static_cast<win::LParam>(ScreenId::F8));
    }
    EXPECT_EQ(LogCount("文件无法读取，按缺少处理：" + file.string() + "，原因：目标是一个文件夹"),
              1);
}

// The captions and lamps show the PLC's values after every click and every update, also when
// the PLC alone changed one, and a toggle inverts the PLC's value whatever its caption says.
TEST_F(MarkerScreen, TogglesActOnThePlcsValueAndTheirCaptionsFollowThePlc) {
    WriteAnsiFile("M.txt", "M03 M0.3 调机 选择 TOGGLE\r\n");
    CFormViewF7& screen = ShowUnlocked();
    CContinueButton& toggle = *screen.MarkerButton(3);
    const PaintedCaption painted(toggle);
    EXPECT_EQ(painted(), "OFF");
    wxUIActionSimulator mouse;
    mouse.MouseMove(toggle.GetScreenRect().GetPosition() + wxPoint(10, 5));
    mouse.MouseClick();
    wxYield();
    wxTheApp->ProcessPendingEvents();
    Update();
    EXPECT_TRUE(plc->Marker(0, 3));
    EXPECT_EQ(painted(), "ON");
    EXPECT_EQ(screen.CommissioningLed().State().ColourCode(), led::kGreen);

    Report(CFormViewF7::kCommissioningId);  // M0.3 is 1
    EXPECT_FALSE(plc->Marker(0, 3));
    EXPECT_EQ(painted(), "OFF");
    EXPECT_EQ(screen.CommissioningLed().State().ColourCode(), led::kRed);

    plc->SetMarker(0, 3, true);  // the PLC alone
    Update();
    EXPECT_EQ(painted(), "ON");
    EXPECT_EQ(screen.CommissioningLed().State().ColourCode(), led::kGreen);

    toggle.SetLabel(wxASCII_STR("OFF"));  // a caption that went wrong
    Report(1424 + 3);
    EXPECT_FALSE(plc->Marker(0, 3));
    EXPECT_EQ(painted(), "OFF");

    plc->FailWrites(1);
    Report(1424 + 3);  // refused: the caption stays at the PLC's value
    EXPECT_FALSE(plc->Marker(0, 3));
    EXPECT_EQ(painted(), "OFF");
    Report(1424 + 3);
    EXPECT_EQ(painted(), "ON");
    CheckScreenshot("f7_toggled");

    // Leaving locks the screen; coming back asks again.
    frame->SwitchView(static_cast<win::LParam>(ScreenId::F8));
    EXPECT_FALSE(screen.Unlocked());
    wxTEST_DIALOG(ShowF7(), ExpectPassword("1234"));
    EXPECT_TRUE(screen.Unlocked());
}

TEST_F(MarkerScreen, ACrawlButtonHoldsItsMarkerAndItsCaptionFollowsThePlc) {
    WriteAnsiFile("M.txt", "M21 M2.1 锯座 前进 crawl\r\n");
    CFormViewF7& screen = ShowUnlocked();
    CContinueButton& crawl = *screen.MarkerButton(17);
    const PaintedCaption painted(crawl);
    wxUIActionSimulator mouse;
    mouse.MouseMove(crawl.GetScreenRect().GetPosition() + wxPoint(10, 5));
    mouse.MouseDown();
    wxYield();
    wxTheApp->ProcessPendingEvents();
    Update();
    EXPECT_TRUE(plc->Marker(2, 1));
    EXPECT_EQ(painted(), "ON");
    plc->SetMarker(2, 1, false);  // the PLC ends it while held
    Update();
    EXPECT_EQ(painted(), "OFF");
    plc->SetMarker(2, 1, true);
    Update();
    EXPECT_EQ(painted(), "ON");

    mouse.MouseUp();
    wxYield();
    wxTheApp->ProcessPendingEvents();
    Update();
    EXPECT_FALSE(plc->Marker(2, 1));
    EXPECT_EQ(painted(), "OFF");
    const auto& writes = plc->Writes();
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes[writes.size() - 2].Value, 1.0);
    EXPECT_EQ(writes.back().Value, 0.0);
}

TEST_F(MarkerScreen, AHoldReleasedDuringALinkDropIsReleasedOnceTheLinkIsBack) {
    WriteAnsiFile("M.txt", "M21 M2.1 锯座 前进 CRAWL\r\n");
    CFormViewF7& screen = ShowUnlocked();
    Report(1424 + 17, 1);
    EXPECT_TRUE(plc->Marker(2, 1));
    plc->DropLink();
    Update();
    EXPECT_EQ(LinkLed(), led::kRed);
    Report(1424 + 17, 0);
    EXPECT_TRUE(Logged("写入PLC失败：锯座 前进 0"));
    EXPECT_TRUE(plc->Marker(2, 1));
    plc->RestoreLink();
    Update();  // the link is back: the release goes out again
    Update();  // the PLC's update after it took the release
    EXPECT_FALSE(plc->Marker(2, 1));
    EXPECT_EQ(LinkLed(), led::kGreen);
    EXPECT_EQ(Utf8(screen.MarkerButton(17)->GetLabel()), "OFF");
}

TEST_F(MarkerScreen, ScreenshotWith108Markers) {
    std::string list;
    for (int i = 0; i < 108; ++i) {
        list += "M" + std::to_string(i / 8) + std::to_string(i % 8) + " x 标记 " +
                std::to_string(i) + " TOGGLE\r\n";
    }
    WriteAnsiFile("M.txt", list);
    CFormViewF7& screen = ShowUnlocked();
    EXPECT_NE(screen.MarkerButton(107), nullptr);
    CheckScreenshot("f7");
}

}  // namespace
