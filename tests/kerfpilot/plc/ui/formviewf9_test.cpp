/*
 * Tests the manual screen F9: hold buttons that keep a marker set while pressed, a saw toggle
 * whose caption follows the PLC's marker, keypad fields that write words and reals, the manual
 * mode button, and lamps that follow outputs and markers. Start opens the station on F9, lets the
 * plc play the machine and runs a first Update. Report sends a button event carrying the press
 * flag and then runs an Update so the screen reads the PLC's answer, and Enter puts text into a
 * field and reports it. Other tests cover limits taken from the settings, reals shown as "----",
 * and writes that failed during a link drop.
 */
#include "kerfpilot/plc/ui/formviewf9.h"

#include <wx/uiaction.h>

#include <limits>

#include "kerfpilot/controls/ui/continuebutton.h"
#include "kerfpilot/controls/ui/numkeyboarddlg.h"
#include "kerfpilot/controls/ui/numkeyboardstatic.h"
#include "platform/text/numbers.h"
#include "platform/win/controltemplate.h"
#include "tests/kerfpilot/plc/ui/machinestation.h"
#include "tests/kerfpilot/shell/ui/expectmessagebox.h"

namespace {

using station::ScreenId;

class ManualScreen : public MachineStation {
protected:
    CFormViewF9& Start() {
        CFormViewF9& screen = MachineStation::Start<CFormViewF9>(ScreenId::F9);
        // With the plc playing the machine, outputs such as Q8.0 follow the markers the screen
        // writes.
        plc->SetPlaysMachine(true);
        Update();
        return screen;
    }
    // The button's report of a press (1) or a release (0), or of a click.
    void Report(CFormViewF9& screen, int id, int pressed = 0) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        // 1 reports a press, 0 a release or a plain click.
        event.SetInt(pressed);
        screen.GetEventHandler()->ProcessEvent(event);
        Update();  // the PLC answers the write
    }
    void Enter(CFormViewF9& screen, int id, const std::string& text) {
        // The text is put in the field directly and the field's id reported, as an accepted keypad
        // entry would be.
        screen.Field(id).SetTextLocked(text);
        Report(screen, id);
    }
    std::string Label(CFormViewF9& screen, int id) const {
        return Utf8(screen.Button(id).GetLabel());
    }
};

TEST_F(ManualScreen, HoldingSawUpSetsItsMarkerUntilReleasedAndTheLampFollowsTheOutput) {
    CFormViewF9& screen = Start();
    CContinueButton& sawUp = screen.Button(1080);
    wxUIActionSimulator mouse;
    mouse.MouseMove(sawUp.GetScreenRect().GetPosition() + wxPoint(20, 8));
    mouse.MouseDown();
    wxYield();
    wxTheApp->ProcessPendingEvents();
    // The marker is set before any Update, so the press is written at once; the lamp changes only
    // after the Update reads the output.
    EXPECT_TRUE(plc->Marker(6, 5));
    Update();
    EXPECT_EQ(screen.Lamp(1114).State().ColourCode(), led::kGreen);

    mouse.MouseUp();
    wxYield();
    wxTheApp->ProcessPendingEvents();
    EXPECT_FALSE(plc->Marker(6, 5));
    Update();
    EXPECT_EQ(screen.Lamp(1114).State().ColourCode(), led::kRed);
}

// The caption as painted after every click and every update, also when the PLC alone stops the
// saw; a click inverts the PLC's value whatever the caption says.
TEST_F(ManualScreen, TheMainSawTogglesAndItsCaptionFollowsThePlc) {
    CFormViewF9& screen = Start();
    CContinueButton& saw = screen.Button(1078);
    const PaintedCaption painted(saw);
    Tap(saw);
    Update();
    EXPECT_TRUE(plc->Marker(6, 2));
    EXPECT_EQ(painted(), "主锯停止");  // the one-bit refresh
    Update();
    EXPECT_EQ(painted(), "主锯停止");  // the full refresh
    EXPECT_EQ(screen.Lamp(1113).State().ColourCode(), led::kGreen);
    Tap(saw);
    Update();
    EXPECT_FALSE(plc->Marker(6, 2));
    EXPECT_EQ(painted(), "主锯启动");
    Update();
    EXPECT_EQ(painted(), "主锯启动");

    plc->SetMarker(6, 2, true);  // started at the machine
    Update();
    EXPECT_EQ(painted(), "主锯停止");
    plc->SetMarker(6, 2, false);
    Update();
    EXPECT_EQ(painted(), "主锯启动");

    saw.SetLabel(wxString::FromUTF8("主锯停止"));  // a caption that went wrong
    Tap(saw);
    Update();
    // The click inverts the PLC's 0 to 1 even though the caption already read as running.
    EXPECT_TRUE(plc->Marker(6, 2));
    EXPECT_EQ(painted(), "主锯停止");
}

TEST_F(ManualScreen, TheKeypadOpensOnEveryTapAfterAnAcceptedEntry) {
    CFormViewF9& screen = Start();
    const struct {
        int Field;
        std::string Keys;
        std::string Shown;
    } entries[] = {{1195, "50", "50.0"}, {1194, "500", "500.0"}, {1195, "40", "40.0"}};
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.Field);
        CNumKeyBoardStatic& field = screen.Field(entry.Field);
        ASSERT_TRUE(EnterByTaps(field, entry.Keys));
        Update();  // the PLC took it: the field shows the PLC's value
        // No keypad left open means the entry was accepted and the keypad closed.
        EXPECT_EQ(field.Keypad(), nullptr);
        EXPECT_EQ(field.Text(), entry.Shown);
    }
}

TEST_F(ManualScreen, ManualModeDuringADownloadAsksFirst) {
    CFormViewF9& screen = Start();
    plc->SetMarker(6, 1, true);  // automatic
    Update();
    document.DownloadActive = 1;
    plc->ClearJournal();
    // In automatic mode with a download active, the manual button asks first; No writes nothing
    // and keeps the download.
    wxTEST_DIALOG(
        Report(screen, 1231),
        ExpectMessageBox(wxID_NO, "正在自动加工，是否停止并切换为手动模式？", "系统提示"));
    EXPECT_TRUE(plc->Writes().empty());
    EXPECT_EQ(document.DownloadActive, 1);

    wxTEST_DIALOG(
        Report(screen, 1231),
        ExpectMessageBox(wxID_YES, "正在自动加工，是否停止并切换为手动模式？", "系统提示"));
    // Yes stops the download and writes the mode markers: M6.0 set, M6.1 cleared.
    EXPECT_EQ(document.DownloadActive, 0);
    EXPECT_TRUE(plc->Marker(6, 0));
    EXPECT_FALSE(plc->Marker(6, 1));
    Update();
    EXPECT_EQ(screen.Lamp(1233).State().ColourCode(), led::kGreen);

    plc->ClearJournal();
    Report(screen, 1231);  // manual already
    EXPECT_TRUE(plc->Writes().empty());
}

TEST_F(ManualScreen, ValueFieldsWriteTheirVariables) {
    CFormViewF9& screen = Start();
    Enter(screen, 1325, "3.7");
    // "3.7" goes to word 4 as 3, and the field then shows the PLC's value, "3".
    EXPECT_EQ(plc->Word(4), 3);
    EXPECT_EQ(screen.Field(1325).Text(), "3");
    Enter(screen, 1195, "25.5");
    EXPECT_FLOAT_EQ(plc->Real(408), 25.5f);
    plc->ClearJournal();
    // "1.2.3" is no number, so no write is made.
    Enter(screen, 1194, "1.2.3");
    EXPECT_TRUE(plc->Writes().empty());
}

// A real no saw holds shows as no number, in a value field and in a read-only position.
TEST_F(ManualScreen, AValueNoSawHoldsShowsAsNoNumber) {
    CFormViewF9& screen = Start();
    // Both a large negative value and infinity are shown as "----"; field 1195 shows real 408, and
    // 1183 shows real 400.
    plc->SetReal(408, -3.0e9f);
    plc->SetReal(400, std::numeric_limits<float>::infinity());
    Update();
    EXPECT_EQ(screen.Field(1195).Text(), "----");
    EXPECT_EQ(ControlText(screen, 1183), "----");
    CheckScreenshot("f9_no_number");
}

TEST_F(ManualScreen, CaptionsAndKeypadsTakeTheLimitsOfTheSettings) {
    // The settings change before Start, so the screen builds field 1194's bounds and caption 1306
    // from 300 and 2800.
    defaults.MinBoardSize = 300;
    defaults.MaxBoardSize = 2800;
    CFormViewF9& screen = Start();
    EXPECT_EQ(screen.Field(1194).Lower(), 300.0);
    EXPECT_EQ(screen.Field(1194).Upper(), 2800.0);
    EXPECT_EQ(ControlText(screen, 1306), "单次锯切宽度(300-2800)");
    EXPECT_EQ(Label(screen, 1163), "工夹座后退指定长度(-160-3600)->");
}

TEST_F(ManualScreen, OriginLampsAreYellowOrHidden) {
    CFormViewF9& screen = Start();
    EXPECT_TRUE(screen.Lamp(1171).IsShown());  // M16.7 = 0: the clamp is not at its origin
    EXPECT_EQ(screen.Lamp(1171).State().ColourCode(), led::kYellow);
    EXPECT_FALSE(screen.Lamp(1251).IsShown());  // M17.0 = 0: the carriage is not homing
    plc->SetMarker(16, 7, true);
    plc->SetMarker(17, 0, true);
    plc->SetPlaysMachine(false);
    Update();
    EXPECT_FALSE(screen.Lamp(1171).IsShown());
    EXPECT_TRUE(screen.Lamp(1251).IsShown());
}

TEST_F(ManualScreen, AHoldReleasedDuringALinkDropIsReleasedOnceTheLinkIsBack) {
    CFormViewF9& screen = Start();
    // The press of 1082 sets M2.1 while the link is up.
    Report(screen, 1082, 1);
    EXPECT_TRUE(plc->Marker(2, 1));
    plc->DropLink();
    Update();
    EXPECT_EQ(LinkLed(), led::kRed);
    // The release fails while the link is down and is logged with its value 0, and M2.1 stays set.
    Report(screen, 1082, 0);
    EXPECT_TRUE(Logged("写入PLC失败：锯座前进 0"));
    EXPECT_TRUE(plc->Marker(2, 1));
    // The click on 1148 fails too, and its lamp 1157 stays red.
    Report(screen, 1148);
    EXPECT_TRUE(Logged("写入PLC失败：换锯片 1"));
    EXPECT_EQ(screen.Lamp(1157).State().ColourCode(), led::kRed);

    plc->RestoreLink();
    // One Update after the link returns sends the release again and clears M2.1, and the position
    // field shows real 400 again, but the failed toggle is not sent again, so M4.1 stays clear.
    Update();
    EXPECT_FALSE(plc->Marker(2, 1));
    EXPECT_FALSE(plc->Marker(4, 1));
    EXPECT_EQ(LinkLed(), led::kGreen);
    const float position = plc->Real(400);
    EXPECT_EQ(ControlText(screen, 1183), text::FormatC("%.1f", position));

    // The toggle the PLC did not take stands on the fault line until the PLC shows what was
    // asked.
    EXPECT_EQ(document.Status.FaultLine(), "故障：写入PLC失败：换锯片 1");
    // Once the PLC shows M4.1 set, the fault line clears and the clearing is logged once.
    plc->SetMarker(4, 1, true);
    Update();
    EXPECT_EQ(document.Status.FaultLine(), kNoFaultLine);
    EXPECT_EQ(LogCount("故障解除：写入PLC失败：换锯片 1", 1), 1);
}

TEST_F(ManualScreen, ScreenshotWithTheSawRunning) {
    CFormViewF9& screen = Start();
    Tap(screen.Button(1078));
    Update();
    // Bit 0 of output byte 8 is Q8.0, set by the saw started with the tap.
    EXPECT_TRUE(plc->OutputByte(8) & 1);  // Q8.0
    EXPECT_EQ(Label(screen, 1078), "主锯停止");
    CheckScreenshot("f9");
}

}  // namespace
