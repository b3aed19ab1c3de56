#include "kerfpilot/plc/ui/formviewf10.h"

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "kerfpilot/base/appfolder.h"
#include "kerfpilot/controls/ui/numkeyboarddlg.h"
#include "kerfpilot/controls/ui/numkeyboardstatic.h"
#include "platform/win/controltemplate.h"
#include "tests/kerfpilot/plc/ui/machinestation.h"
#include "tests/support/childprocess.h"

namespace {

using station::ScreenId;

class ParameterScreen : public MachineStation {
protected:
    // Keys on the field's keypad, then OK.
    static CNumKeyboardDlg& Enter(CNumKeyBoardStatic& field, const std::string& keys) {
        field.OpenKeypad(wxPoint(5, 5));
        CNumKeyboardDlg& keypad = *field.Keypad();
        for (const char key : keys) {
            keypad.PressButton(key == '.'   ? CNumKeyboardDlg::kPointId
                               : key == '-' ? CNumKeyboardDlg::kMinusId
                                            : CNumKeyboardDlg::kFirstDigitId + (key - '0'));
        }
        keypad.OnOk();
        return keypad;
    }
};

TEST_F(ParameterScreen, AKeypadEntryReachesThePlcAndTheFieldShowsThePlcsValue) {
    auto& screen = Start<CFormViewF10>(ScreenId::F10);
    Enter(screen.Field(1080), "0.12");
    Update();  // the PLC's answer
    EXPECT_FLOAT_EQ(plc->Real(432), 0.12f);
    EXPECT_FLOAT_EQ(document.Image.VD[432 / 4], 0.12f);
    EXPECT_EQ(screen.Field(1080).Text(), "0.12");

    plc->SetReal(448, 350.0f);  // changed at the machine
    Update();
    EXPECT_EQ(screen.Field(1085).Text(), "350.0");
}

// A PLC's -0, or a value a hair below 0, shows as a zero, never "-0.00".
TEST_F(ParameterScreen, ThePlcsMinusZeroShowsAsZero) {
    auto& screen = Start<CFormViewF10>(ScreenId::F10);
    for (const float value : {-0.0f, -0.004f}) {
        plc->SetReal(432, value);
        plc->SetReal(448, value);
        Update();
        EXPECT_EQ(screen.Field(1080).Text(), "0.00") << value;
        EXPECT_EQ(screen.Field(1085).Text(), "0.0") << value;
    }
    plc->SetReal(432, -0.01f);
    Update();
    EXPECT_EQ(screen.Field(1080).Text(), "-0.01");
    CheckScreenshot("f10_minus_zero");
}

// What the PLC sends is input from the wire: a real no saw holds shows as no number, and an entry
// then goes into the list without it.
TEST_F(ParameterScreen, AValueNoSawHoldsShowsAsNoNumberAndStaysOutOfTheList) {
    folder.WriteFile("ini/system.txt", "BladeWidth 2 444 0 4.8\r\nClampTime 2 440 0 1.5\r\n");
    auto& screen = Start<CFormViewF10>(ScreenId::F10);
    plc->SetReal(444, 3.0e9f);
    plc->SetReal(448, std::numeric_limits<float>::quiet_NaN());
    Update();
    EXPECT_EQ(screen.Field(1084).Text(), "----");
    EXPECT_EQ(screen.Field(1085).Text(), "----");
    CheckScreenshot("f10_no_number");

    Enter(screen.Field(1083), "2");
    Update();
    EXPECT_EQ(ReadFileBytes(folder.Path() / "ini/system.txt"),
              "BladeWidth 2 444 0 4.8\r\nClampTime\t2\t440\t0\t2.00\r\n");
}

TEST_F(ParameterScreen, EntriesOutOfLimitsOrNotNumbersWriteNothing) {
    auto& screen = Start<CFormViewF10>(ScreenId::F10);
    plc->ClearJournal();
    CNumKeyboardDlg& keypad = Enter(screen.Field(1079), "0.3");
    EXPECT_EQ(keypad.HintText(), "提示：输入值大于上限");
    keypad.Close();

    screen.Field(1081).SetTextLocked("1.2.3");
    wxCommandEvent entered(wxEVT_BUTTON, 1081);
    screen.GetEventHandler()->ProcessEvent(entered);
    EXPECT_TRUE(plc->Writes().empty());
}

TEST_F(ParameterScreen, TheClampOriginTakesTheHomeOffsetLimitsOfTheSettings) {
    defaults.HomeOffsetMin = 200;
    defaults.HomeOffsetMax = 3300;
    auto& screen = Start<CFormViewF10>(ScreenId::F10);
    EXPECT_EQ(screen.Field(1078).Lower(), 200.0);
    EXPECT_EQ(screen.Field(1078).Upper(), 3300.0);
    EXPECT_EQ(ControlText(screen, 1301), "mm（允许范围：200-3300)");
    EXPECT_EQ(ControlText(screen, 1302), "mm（允许范围：-0.25—0.25）");
}

TEST_F(ParameterScreen, AnEntryThePlcDoesNotTakeIsLoggedAndNotShownAsTaken) {
    auto& screen = Start<CFormViewF10>(ScreenId::F10);
    plc->FailWrites(1);
    Enter(screen.Field(1083), "1.5");
    Update();
    EXPECT_EQ(LinkLed(), led::kGreen);  // the PLC still answers
    EXPECT_TRUE(Logged("写入PLC失败：夹料时间： 1.50"));
    EXPECT_EQ(screen.Field(1083).Text(), "0.0");

    plc->DropLink();
    Update();
    EXPECT_EQ(LinkLed(), led::kRed);
    Enter(screen.Field(1084), "3");
    Update();
    EXPECT_TRUE(Logged("写入PLC失败：主锯片宽度： 3.00"));
    EXPECT_EQ(screen.Field(1084).Text(), "0.0");
    plc->SetReal(444, 4.0f);  // the PLC keeps running meanwhile

    plc->RestoreLink();
    Update();
    EXPECT_EQ(LinkLed(), led::kGreen);
    EXPECT_EQ(screen.Field(1084).Text(), "4.0");

    // Each entry not taken stands on the fault line until the PLC shows the value asked.
    const std::string clampTime = "写入PLC失败：夹料时间： 1.50";
    EXPECT_EQ(document.Status.FaultLine(),
              "故障：" + clampTime + "；写入PLC失败：主锯片宽度： 3.00");
    plc->SetReal(440, 1.5f);
    Update();
    EXPECT_EQ(document.Status.FaultLine(), "故障：写入PLC失败：主锯片宽度： 3.00");
    EXPECT_EQ(LogCount("故障解除：" + clampTime, 1), 1);
}

TEST_F(ParameterScreen, TheKeypadOpensOnEveryTapAfterAnAcceptedEntry) {
    auto& screen = Start<CFormViewF10>(ScreenId::F10);
    const struct {
        int Field;
        int Address;
    } taps[] = {{1082, 472}, {1084, 444}, {1082, 472}};
    for (const auto& tap : taps) {
        SCOPED_TRACE(tap.Field);
        CNumKeyBoardStatic& field = screen.Field(tap.Field);
        ASSERT_TRUE(EnterByTaps(field, "3"));
        Update();
        EXPECT_EQ(field.Keypad(), nullptr);
        EXPECT_FLOAT_EQ(plc->Real(tap.Address), 3.0f);
        EXPECT_EQ(field.Text(), "3.0");
        plc->SetReal(tap.Address, 0.0f);
        Update();
    }
}

// The README's parameter list for F10, as a site copies it into ini/system.txt.
std::string ReadmeParameterList() {
    std::ifstream readme(std::filesystem::path(std::getenv("KP_SOURCE_DIR")) / "README.md");
    std::string list;
    for (std::string line; std::getline(readme, line);) {
        if (line.starts_with("    ClampOrigin") || (!list.empty() && line.starts_with("    "))) {
            list += line.substr(4) + "\r\n";
        } else if (!list.empty()) {
            break;
        }
    }
    return list;
}

// What an exit writes and a start sends again: an entry on F10 outlives the PLC, which keeps
// nothing.
TEST_F(ParameterScreen, TheReadmesParameterListKeepsAnEntryOverARestart) {
    const std::string list = ReadmeParameterList();
    ASSERT_NE(list.find("ClampTime"), std::string::npos);
    folder.WriteFile("ini/system.txt", list);
    auto& screen = Start<CFormViewF10>(ScreenId::F10);
    EXPECT_EQ(screen.Field(1083).Text(), "1.5");
    Enter(screen.Field(1083), "2.5");
    Update();  // the PLC took it
    ASSERT_TRUE(document.SaveSystemParameters());
    EXPECT_NE(
        ReadFileBytes(folder.Path() / "ini/system.txt").find("ClampTime\t2\t440\t0\t2.50\r\n"),
        std::string::npos);

    plc->SetReal(440, 0.0f);
    ASSERT_TRUE(document.LoadSystemParameters());
    Update();
    EXPECT_FLOAT_EQ(plc->Real(440), 2.5f);
    EXPECT_FLOAT_EQ(plc->Real(448), 350.0f);
}

// Names the program folder of the station that the child run of the next test starts on.
constexpr char kKilledStationFolder[] = "KP_KILLED_STATION_FOLDER";

// The child's part of the next test: the station on the parent's folder, 2.5 typed into 夹料时间
// on its keypad, then a power cut.
TEST_F(ParameterScreen, ChildTypesAValueAndIsKilled) {
    const char* stationFolder = std::getenv(kKilledStationFolder);
    if (!stationFolder) {
        GTEST_SKIP() << "runs as the child of the next test";
    }
    SetAppFolder(stationFolder);
    auto& screen = Start<CFormViewF10>(ScreenId::F10);
    CNumKeyBoardStatic& field = screen.Field(1083);
    Tap(field);
    ASSERT_NE(field.Keypad(), nullptr);
    wxUIActionSimulator keyboard;
    keyboard.Text("2.5");
    keyboard.Char(WXK_RETURN);
    Settle();
    Update();  // the PLC took it
    ASSERT_FLOAT_EQ(plc->Real(440), 2.5f);
    std::filesystem::remove_all(folder.Path());  // the test's own, unused: nobody else removes it
    raise(SIGKILL);
}

// A value the operator confirmed on F10 is in ini/system.txt before the station is killed.
TEST_F(ParameterScreen, AConfirmedValueOutlivesAKill) {
    folder.WriteFile("ini/system.txt", ReadmeParameterList());
    folder.WriteFile("ini/plclink.txt", "1\r\n");
    const std::filesystem::path errors = folder.Path() / "child-errors.txt";
    ChildProgram child(std::filesystem::read_symlink("/proc/self/exe"),
                       {"--gtest_filter=ParameterScreen.ChildTypesAValueAndIsKilled"},
                       {{kKilledStationFolder, folder.Path().string()}}, errors);
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.WaitForEnd(std::chrono::seconds(60)), 128 + SIGKILL) << child.ErrorOutput();
    const std::string list = ReadFileBytes(folder.Path() / "ini/system.txt");
    EXPECT_NE(list.find("ClampTime\t2\t440\t0\t2.50\r\n"), std::string::npos) << list;
    // A value that did not change keeps its line as the site wrote it.
    EXPECT_NE(list.find("BladeDiameter    2  448  0  350\r\n"), std::string::npos) << list;
}

TEST_F(ParameterScreen, Screenshot) {
    Start<CFormViewF10>(ScreenId::F10);
    CheckScreenshot("f10");
}

}  // namespace
