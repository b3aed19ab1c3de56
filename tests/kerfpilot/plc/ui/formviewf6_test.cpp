/*
 * Tests the signal screen shown as F6, which reads the I.txt and Q.txt lists, gives each listed
 * signal a caption and a lamp in the input or output box, and colours the lamps red or green from
 * the PLC's input and output bytes. Each test writes the list files, starts the station on F6
 * through MachineStation's Start, then changes the simulated plc and calls Update so the screen
 * reads it. Further tests cover showing F6 again after a change made on F9, and a fault recovery
 * released while the link is down that reaches the PLC once the link is back.
 */
#include "kerfpilot/plc/ui/formviewf6.h"

#include "kerfpilot/controls/ui/colorstatic.h"
#include "kerfpilot/controls/ui/continuebutton.h"
#include "platform/win/controltemplate.h"
#include "tests/kerfpilot/controls/ui/pixels.h"
#include "tests/kerfpilot/plc/ui/machinestation.h"

namespace {

using station::ScreenId;

// A list of count signals of the letter, I0.0 upwards.
std::string SignalList(char letter, int count) {
    std::string list;
    for (int i = 0; i < count; ++i) {
        // Signal i sits at byte i / 8 and bit i % 8, so i = 13 gives the line "I15 x 信号 13", and
        // 54 signals end at I65.
        list += letter + std::to_string(i / 8) + std::to_string(i % 8) + " x 信号 " +
                std::to_string(i) + "\r\n";
    }
    return list;
}

class SignalScreen : public MachineStation {
protected:
    // The lamp's drawn colour at its middle.
    static wxColour Middle(const CDynamicLed& lamp) {
        const wxSize size = lamp.GetSize();
        // The lamp is drawn into a picture and its centre pixel sampled, so the tests check the
        // painted colour as well as the lamp's state code.
        const DrawnPicture drawn(size, [&](wxDC& dc) { lamp.Draw(dc, wxRect(size), false); });
        return drawn.At(size.x / 2, size.y / 2);
    }
};

TEST_F(SignalScreen, ShowsTheListedSignalsInListOrderInTheirBoxes) {
    // I15.7 is listed before I0.0, and the test expects I15.7 further left, so the placement
    // follows list order and not address order.
    WriteAnsiFile("I.txt", "I157 I15.7 急停 按钮\r\nI00 I0.0 启动\r\n");
    auto& screen = Start<CFormViewF6>(ScreenId::F6);
    // InputText and InputLed take the bit index byte * 8 + bit: I15.7 is 15 * 8 + 7 = 127.
    ASSERT_NE(screen.InputText(127), nullptr);
    ASSERT_NE(screen.InputText(0), nullptr);
    EXPECT_EQ(screen.InputText(127)->Text(), "急停 按钮");
    EXPECT_EQ(screen.InputText(0)->Text(), "启动");
    const wxRect inputs = win::FindControl(screen, CFormViewF6::kInputBoxId)->GetRect();
    EXPECT_EQ(screen.InputLed(127)->GetPosition(), wxPoint(15, inputs.y + 30));
    EXPECT_EQ(screen.InputLed(0)->GetPosition().y, inputs.y + 30);
    EXPECT_GT(screen.InputLed(0)->GetPosition().x, screen.InputLed(127)->GetPosition().x);
    // Only listed signals get a lamp: I0.1, index 1, has none.
    EXPECT_EQ(screen.InputLed(1), nullptr);
    EXPECT_EQ(screen.OutputLed(0), nullptr);  // no Q.txt: the output box stays empty
}

TEST_F(SignalScreen, AnOutputSetInThePlcTurnsItsLampGreen) {
    WriteAnsiFile("Q.txt", "Q83 Q8.3 主锯上升\r\n");
    auto& screen = Start<CFormViewF6>(ScreenId::F6);
    const CDynamicLed& lamp = *screen.OutputLed(8 * 8 + 3);
    const wxRect outputs = win::FindControl(screen, CFormViewF6::kOutputBoxId)->GetRect();
    EXPECT_EQ(lamp.GetPosition().y, outputs.y + 30);
    EXPECT_EQ(lamp.State().ColourCode(), led::kRed);
    const wxColour red = Middle(lamp);

    // 0x08 sets bit 3 of output byte 8, the bit of Q8.3 (index 67).
    plc->SetOutputByte(8, 0x08);
    Update();
    EXPECT_EQ(lamp.State().ColourCode(), led::kGreen);
    const wxColour green = Middle(lamp);
    // Comparing channels, not exact values, checks only that the painted colour turned from mostly
    // red to mostly green.
    EXPECT_GT(green.Green(), green.Red());
    EXPECT_GT(red.Red(), red.Green());

    plc->SetOutputByte(8, 0);
    Update();
    EXPECT_EQ(lamp.State().ColourCode(), led::kRed);
}

// The main saw started on F9 (Q8.0) shows on F6 as soon as F6 is shown, before any update.
TEST_F(SignalScreen, ShownAgainItShowsWhatChangedMeanwhileAtOnce) {
    WriteAnsiFile("Q.txt", "Q80 Q8.0 主锯电机\r\n");
    auto& screen = Start<CFormViewF6>(ScreenId::F6);
    const CDynamicLed& motor = *screen.OutputLed(8 * 8);
    EXPECT_EQ(motor.State().ColourCode(), led::kRed);
    plc->SetPlaysMachine(true);
    frame->SwitchView(static_cast<win::LParam>(ScreenId::F9));
    // With the plc playing the machine, this tap and one Update set bit 0 of output byte 8, as the
    // assert below checks.
    Tap(*win::FindControl(*frame->ActiveScreen(), 1078));  // 主锯启动
    Update();
    ASSERT_TRUE(plc->OutputByte(8) & 1);
    frame->SwitchView(static_cast<win::LParam>(ScreenId::F6));
    // No Update runs between the switch and this check, so showing F6 must itself take the PLC's
    // current outputs.
    EXPECT_EQ(motor.State().ColourCode(), led::kGreen);
    CheckScreenshot("f6_saw_running");
}

TEST_F(SignalScreen, ALinkDropShowsRedAndARecoveryReleasedMeanwhileReachesThePlcLater) {
    WriteAnsiFile("I.txt", "I00 I0.0 启动\r\n");
    auto& screen = Start<CFormViewF6>(ScreenId::F6);
    auto& recovery = screen.StatusRow().FaultRecoveryButton();
    wxCommandEvent press(wxEVT_BUTTON, recovery.GetId());
    // SetInt(1) reports the button's press; the press writes M9.7.
    press.SetInt(1);
    screen.GetEventHandler()->ProcessEvent(press);
    EXPECT_TRUE(plc->Marker(9, 7));

    plc->DropLink();
    Update();
    EXPECT_EQ(LinkLed(), led::kRed);
    wxCommandEvent release(wxEVT_BUTTON, recovery.GetId());
    release.SetInt(0);
    screen.GetEventHandler()->ProcessEvent(release);
    Update();  // the write's failure comes with the answer
    // The release was written while the link was down and failed, so M9.7 stays set.
    EXPECT_TRUE(plc->Marker(9, 7));
    EXPECT_TRUE(Logged("写入PLC失败：故障恢复 0"));
    plc->SetInputByte(0, 1);

    plc->RestoreLink();
    Update();
    // A single Update after the link returns both sends the release again and shows the input set
    // while the link was down.
    EXPECT_FALSE(plc->Marker(9, 7));
    EXPECT_EQ(LinkLed(), led::kGreen);
    EXPECT_EQ(screen.InputLed(0)->State().ColourCode(), led::kGreen);
}

TEST_F(SignalScreen, ScreenshotWith54SignalsABox) {
    WriteAnsiFile("I.txt", SignalList('I', 54));
    WriteAnsiFile("Q.txt", SignalList('Q', 54));
    auto& screen = Start<CFormViewF6>(ScreenId::F6);
    // 54 signals a box fill bytes 0 to 6; index 53 is the last lamp.
    EXPECT_NE(screen.OutputLed(53), nullptr);
    CheckScreenshot("f6");
}

}  // namespace
