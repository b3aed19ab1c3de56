// The keyboard on the machine screens of the station started with the link, typed as an operator
// types it: F12 held clears a fault as the fault-recovery button does, the F-keys switch screens
// whatever control had the focus and while the fault window is open, every screen's fault line
// follows the PLC, and the keypad takes Enter and Escape and stays open from the first tap on.

#include <wx/textdlg.h>
#include <wx/uiaction.h>

#include <filesystem>

#include "kerfpilot/controls/ui/colorstatic.h"
#include "kerfpilot/controls/ui/continuebutton.h"
#include "kerfpilot/controls/ui/dialogerrorwarning.h"
#include "kerfpilot/controls/ui/numkeyboarddlg.h"
#include "kerfpilot/controls/ui/numkeyboardstatic.h"
#include "kerfpilot/controls/ui/statusrow.h"
#include "kerfpilot/plc/ui/formviewf10.h"
#include "kerfpilot/plc/ui/formviewf3.h"
#include "kerfpilot/plc/ui/formviewf7.h"
#include "platform/win/controltemplate.h"
#include "tests/kerfpilot/cutting/ui/confirmprepare.h"
#include "tests/kerfpilot/plc/ui/machinestation.h"
#include "tests/support/xbuttons.h"

namespace {

using station::ScreenId;
namespace fs = std::filesystem;

constexpr char kLongestFaultText[] =
    "急停按钮被按下或安全门未关闭，请检查急停回路和安全门开关，排除后按故障恢复";

// Answers F7's password question.
class ExpectPassword : public wxExpectModalBase<wxPasswordEntryDialog, ExpectPassword> {
protected:
    int OnInvoked(wxPasswordEntryDialog* dialog) const override {
        dialog->SetValue(wxASCII_STR("1234"));
        return wxID_OK;
    }
};

class MachineKeys : public MachineStation {
protected:
    void SetUp() override {
        WriteAnsiFile("errortext.txt",
                      std::string("无\r\n急停\r\n锯座电机过载\r\n工夹未到位，请检查工夹气压\r\n") +
                          kLongestFaultText + "\r\n");
        WritePasswordFile("1234");
        plc->SetPlaysMachine(true);
    }

    CStatusScreen& Shown() const { return dynamic_cast<CStatusScreen&>(*frame->ActiveScreen()); }
    std::string FaultLine() const { return Shown().StatusRow().FaultLine().Text(); }
    CDialogErrorWarning& FaultWindow() const { return *frame->FaultDialog(); }

    // The screen as the operator asks for it; F7 asks for its password.
    void Show(ScreenId id) {
        const auto show = [&] {
            frame->SwitchView(static_cast<win::LParam>(id));
            wxTheApp->ProcessPendingEvents();
            WaitForPasswordCheck();
        };
        if (id == ScreenId::F7) {
            wxTEST_DIALOG(show(), ExpectPassword());
        } else {
            show();
        }
        Settle();
    }

    // The PLC reports the fault, the shown screen and the fault window show it.
    void RaiseFault(std::uint16_t code) {
        plc->SetWord(0, code);
        Update();
        Settle();
    }

    // A click on a bare spot of the shown screen.
    void ClickIntoScreen() {
        wxUIActionSimulator mouse;
        mouse.MouseMove(Shown().GetScreenPosition() + wxPoint(600, 450));
        mouse.MouseClick();
        Settle();
    }

    // The PLC's writes of the fault-recovery marker M9.7, in order.
    std::vector<double> RecoveryWrites() const {
        std::vector<double> values;
        for (const auto& write : plc->Writes()) {
            if (write.Item == "M9.7") {
                values.push_back(write.Value);
            }
        }
        return values;
    }

    // Updates while the key or button is held, as the PLC runs meanwhile.
    void RunPlc(int updates) {
        for (int i = 0; i < updates; ++i) {
            Update();
            Settle(20);
        }
    }
};

TEST_F(MachineKeys, HoldingF12ClearsAFaultAsHoldingTheRecoveryButtonDoes) {
    Start<CStatusScreen>(ScreenId::F10);
    for (const ScreenId id : {ScreenId::F7, ScreenId::F9, ScreenId::F10}) {
        SCOPED_TRACE(static_cast<int>(id));
        Show(id);
        for (const bool byKey : {true, false}) {
            SCOPED_TRACE(byKey ? "F12" : "button");
            RaiseFault(2);
            ASSERT_EQ(FaultLine(), "故障：2   锯座电机过载");
            ASSERT_TRUE(FaultWindow().IsShown());
            ClickIntoScreen();
            plc->ClearJournal();
            const int startsLogged = LogCount("开始故障恢复");
            const int stopsLogged = LogCount("停止故障恢复");
            wxUIActionSimulator input;
            if (byKey) {
                // X's auto-repeat: a release before each repeated press, then the last release.
                input.KeyDown(WXK_F12);
                Settle(50);
                RunPlc(2);
                for (int repeat = 0; repeat < 10; ++repeat) {
                    input.KeyUp(WXK_F12);
                    input.KeyDown(WXK_F12);
                    Settle(40);
                    EXPECT_TRUE(plc->Marker(9, 7));
                }
                RunPlc(2);
                EXPECT_TRUE(plc->Marker(9, 7));
                input.KeyUp(WXK_F12);
            } else {
                CContinueButton& button = Shown().StatusRow().FaultRecoveryButton();
                input.MouseMove(button.GetScreenRect().GetPosition() + wxPoint(20, 10));
                input.MouseDown();
                Settle(50);
                RunPlc(4);
                EXPECT_TRUE(plc->Marker(9, 7));
                input.MouseUp();
            }
            Settle(200);
            RunPlc(2);
            EXPECT_FALSE(plc->Marker(9, 7));
            EXPECT_EQ(RecoveryWrites(), (std::vector<double>{1.0, 0.0}));
            EXPECT_EQ(LogCount("开始故障恢复") - startsLogged, 1);
            EXPECT_EQ(LogCount("停止故障恢复") - stopsLogged, 1);
            EXPECT_EQ(FaultLine(), "故障：无");
            EXPECT_FALSE(FaultWindow().IsShown());
        }
    }
}

// Every screen shows the PLC's words, the hidden cutting screen hears every update too, and the
// operator switches between them: each change of the fault and work-state words is logged once.
TEST_F(MachineKeys, EachChangeOfTheFaultAndStateWordsIsLoggedOnce) {
    Start<CStatusScreen>(ScreenId::F3);
    const auto showEachScreen = [this] {
        for (const ScreenId id : {ScreenId::F10, ScreenId::F9, ScreenId::F2, ScreenId::F8,
                                  ScreenId::F6, ScreenId::F3, ScreenId::F10}) {
            Show(id);
        }
    };
    showEachScreen();
    RaiseFault(2);
    showEachScreen();
    RaiseFault(0);
    plc->SetWord(6, 1);
    showEachScreen();
    RaiseFault(2);
    showEachScreen();
    EXPECT_EQ(FaultLine(), "故障：2   锯座电机过载");
    RaiseFault(0);  // every screen class ends as it began, for the tests after
    showEachScreen();

    EXPECT_EQ(LogCount("故障：2   锯座电机过载", 1), 2);
    EXPECT_EQ(LogCount("故障解除：2   锯座电机过载", 1), 2);
    EXPECT_EQ(LogCount("故障：无", 1), 1);  // at the start only
    // At the start, from the start screen, which adds the nesting's state word.
    EXPECT_EQ(LogCount("当前工作状态：0   正常", 1), 1);
    EXPECT_EQ(LogCount("当前工作状态：1   ", 1), 1);
}

// A fault raised on F2 and cleared on F7 leaves F2 showing no fault when it comes back.
TEST_F(MachineKeys, AScreenShownAgainShowsTheFaultThePlcHasNow) {
    Start<CStatusScreen>(ScreenId::F2);
    RaiseFault(2);
    ASSERT_EQ(FaultLine(), "故障：2   锯座电机过载");
    Show(ScreenId::F7);
    CContinueButton& recovery = Shown().StatusRow().FaultRecoveryButton();
    wxUIActionSimulator mouse;
    mouse.MouseMove(recovery.GetScreenRect().GetPosition() + wxPoint(20, 10));
    mouse.MouseDown();
    Settle(50);
    RunPlc(2);
    mouse.MouseUp();
    Settle(50);
    ASSERT_EQ(FaultLine(), "故障：无");
    RaiseFault(0);  // nothing changes any more

    Show(ScreenId::F2);
    EXPECT_EQ(FaultLine(), "故障：无");
    EXPECT_FALSE(FaultWindow().IsShown());
}

// The fault window shows the whole of a long fault text, and the F-keys and F12 typed while it
// has the keyboard keep working.
TEST_F(MachineKeys, TheFaultWindowShowsItsWholeTextAndTheFunctionKeysWorkOverIt) {
    Start<CStatusScreen>(ScreenId::F10);
    const wxRect display(0, 0, 1024, 768);
    for (const int code : {3, 4}) {
        SCOPED_TRACE(code);
        RaiseFault(static_cast<std::uint16_t>(code));
        CDialogErrorWarning& window = FaultWindow();
        ASSERT_TRUE(window.IsShown());
        const CColorStatic& line = window.TextLine();
        EXPECT_EQ(line.Text(), FaultLine());
        EXPECT_LE(line.WrappedTextHeight(line.GetClientSize().x), line.GetClientSize().y);
        EXPECT_TRUE(display.Contains(window.GetScreenRect()));
        for (const wxWindow* control : window.GetChildren()) {
            EXPECT_TRUE(wxRect(window.GetClientSize()).Contains(control->GetRect()));
        }
        RaiseFault(0);
    }
    RaiseFault(4);
    CheckScreenshot("fault_window");

    Tap(FaultWindow().TextLine());  // the keyboard now types into the fault window
    wxUIActionSimulator keyboard;
    keyboard.Char(WXK_F9);
    Settle();
    EXPECT_EQ(Shown().Id(), ScreenId::F9);
    EXPECT_TRUE(FaultWindow().IsShown());
    plc->ClearJournal();
    keyboard.KeyDown(WXK_F12);
    Settle();
    RunPlc(2);
    keyboard.KeyUp(WXK_F12);
    Settle(200);
    EXPECT_EQ(RecoveryWrites(), (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(FaultLine(), "故障：无");
    EXPECT_FALSE(FaultWindow().IsShown());
}

// Typed on a keyboard, Enter confirms the keypad's entry and Escape cancels it.
TEST_F(MachineKeys, TheKeypadTakesEnterAndEscape) {
    auto& screen = Start<CFormViewF10>(ScreenId::F10);
    CNumKeyBoardStatic& field = screen.Field(1084);
    const struct {
        int Key;
        const char* Typed;
        float Written;
    } cases[] = {
        {WXK_RETURN, "4.5", 4.5f}, {WXK_NUMPAD_ENTER, "2.5", 2.5f}, {WXK_ESCAPE, "1", 2.5f}};
    wxUIActionSimulator keyboard;
    for (const auto& typed : cases) {
        SCOPED_TRACE(typed.Key);
        Tap(field);
        ASSERT_NE(field.Keypad(), nullptr);
        keyboard.Text(typed.Typed);
        Settle();
        ASSERT_EQ(field.Keypad()->ValueEdit().GetValue().utf8_string(), typed.Typed);
        keyboard.Char(typed.Key);
        Settle();
        EXPECT_EQ(field.Keypad(), nullptr);
        EXPECT_FLOAT_EQ(plc->Real(444), typed.Written);
    }
}

// An F-key typed while a keypad is open closes the keypad without taking its entry and switches
// the screen.
TEST_F(MachineKeys, AnFKeyClosesTheKeypadAndSwitchesTheScreen) {
    auto& screen = Start<CFormViewF10>(ScreenId::F10);
    CNumKeyBoardStatic& field = screen.Field(1084);
    wxUIActionSimulator keyboard;
    for (const int key : {WXK_F9, WXK_F3}) {
        SCOPED_TRACE(key);
        Show(ScreenId::F10);
        Tap(field);
        ASSERT_NE(field.Keypad(), nullptr);
        keyboard.Text("4");
        Settle();
        ASSERT_EQ(field.Keypad()->ValueEdit().GetValue().utf8_string(), "4");
        keyboard.Char(key);
        Settle();
        EXPECT_EQ(field.Keypad(), nullptr);
        EXPECT_EQ(Shown().Id(), key == WXK_F9 ? ScreenId::F9 : ScreenId::F3);
        EXPECT_FLOAT_EQ(plc->Real(444), 0.0f);
    }
}

// F12 held while a keypad is open closes the keypad without taking its entry and clears the fault
// as on the screen.
TEST_F(MachineKeys, HoldingF12OverTheKeypadClosesItAndClearsTheFault) {
    auto& screen = Start<CFormViewF10>(ScreenId::F10);
    CNumKeyBoardStatic& field = screen.Field(1084);
    RaiseFault(2);
    ClickIntoScreen();
    plc->ClearJournal();
    const int startsLogged = LogCount("开始故障恢复");
    Tap(field);
    ASSERT_NE(field.Keypad(), nullptr);
    wxUIActionSimulator keyboard;
    keyboard.Text("4");
    Settle();
    keyboard.KeyDown(WXK_F12);
    Settle(50);
    RunPlc(2);
    EXPECT_EQ(field.Keypad(), nullptr);
    EXPECT_TRUE(plc->Marker(9, 7));
    keyboard.KeyUp(WXK_F12);
    Settle(200);
    RunPlc(2);
    EXPECT_FALSE(plc->Marker(9, 7));
    EXPECT_EQ(RecoveryWrites(), (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(LogCount("开始故障恢复") - startsLogged, 1);
    EXPECT_EQ(FaultLine(), "故障：无");
    EXPECT_FLOAT_EQ(plc->Real(444), 0.0f);
    EXPECT_EQ(Shown().Id(), ScreenId::F10);
}

// A station on its own X server, where the keyboard follows the pointer until a window takes it:
// the screens switched on the keyboard, the first tap on a value field opens a keypad that stays
// until it is confirmed.
TEST_F(MachineKeys, TheFirstTapOnAValueFieldOpensAKeypadThatStays) {
    ASSERT_TRUE(LetKeyboardFollowPointer());
    wxUIActionSimulator input;
    input.MouseMove(wxPoint(600, 450));
    StartWithLink();
    Settle();
    for (const int key : {WXK_F9, WXK_F10}) {
        input.Char(key);
        Settle();
    }
    auto* screen = dynamic_cast<CFormViewF10*>(frame->ActiveScreen());
    ASSERT_NE(screen, nullptr);
    CNumKeyBoardStatic& field = screen->Field(1084);
    Tap(field);
    Settle(300);
    ASSERT_NE(field.Keypad(), nullptr);
    EXPECT_TRUE(field.Keypad()->IsShown());
    input.Text("3");
    input.Char(WXK_RETURN);
    Settle();
    EXPECT_EQ(field.Keypad(), nullptr);
    EXPECT_FLOAT_EQ(plc->Real(444), 3.0f);

    Tap(field);  // a tap elsewhere still closes the keypad, as 取消 does
    ASSERT_NE(field.Keypad(), nullptr);
    ClickIntoScreen();
    EXPECT_EQ(field.Keypad(), nullptr);
    EXPECT_FLOAT_EQ(plc->Real(444), 3.0f);
}

}  // namespace
