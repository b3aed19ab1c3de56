// The automatic cutting screen F3 on the station started with the link: the open pattern taken
// when the screen is shown, a download through the prepare dialog, the machine buttons, and the
// download's state when another screen stopped it.

#include "kerfpilot/plc/ui/formviewf3.h"

#include <wx/checkbox.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>

#include "kerfpilot/controls/ui/colorstatic.h"
#include "kerfpilot/controls/ui/statusrow.h"
#include "kerfpilot/cutting/ui/preparecuttingdialog.h"
#include "platform/win/controltemplate.h"
#include "tests/kerfpilot/cutting/ui/confirmprepare.h"
#include "tests/kerfpilot/plc/ui/machinestation.h"
#include "tests/kerfpilot/shell/ui/expectmessagebox.h"

namespace {

using station::ScreenId;
namespace fs = std::filesystem;

class CuttingScreen : public MachineStation {
protected:
    // The station with the link, a pattern open in the document, F3 shown, manual mode.
    CFormViewF3& Start() {
        MachineStation::Start<CStationScreen>(ScreenId::F9);
        OpenPattern();
        frame->SwitchView(static_cast<win::LParam>(ScreenId::F3));
        plc->SetMarker(6, 0, true);
        Update();
        return F3();
    }
    CFormViewF3& F3() const { return *dynamic_cast<CFormViewF3*>(frame->ActiveScreen()); }

    // Four sheets of 2440 x 1220 in Plan1/p1.ncp: a strip of 600 cut into three parts.
    void OpenPattern() {
        document.NCDataRoot = folder.Path() / "NCData";
        fs::create_directories(document.NCDataRoot / "Plan1");
        ASSERT_EQ(document.CreatePattern(document.NCDataRoot / "Plan1" / "p1.ncp"), 1);
        PatternModel& pattern = document.Pattern;
        pattern.Init(2440, 1220, 4.8, 18, 0, "白橡", 4, 1);
        pattern.PlannedCount = 4;
        pattern.RemainingCount = 4;
        pattern.CurrentBoard = 0;
        ASSERT_TRUE(pattern.AddCutLines(600, WidthCut, 1));
        ASSERT_TRUE(pattern.SplitBoards());
        pattern.CurrentBoard = 1;
        ASSERT_TRUE(pattern.AddCutLines(800, LengthCut, 3));
        ASSERT_TRUE(pattern.SplitBoards());
        pattern.Modified = 1;
        ASSERT_EQ(document.WritePattern(), 1);
    }

    static void Press(CFormViewF3& screen, int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(win::FindControl(screen, id));
        screen.GetEventHandler()->ProcessEvent(event);
    }
    static std::string Text(const CFormViewF3& screen, int id) {
        return Utf8(win::FindControl(screen, id)->GetLabel());
    }
    std::vector<std::string> WordWrites() const {
        std::vector<std::string> words;
        for (const auto& write : plc->Writes()) {
            if (write.Item.starts_with("VW")) {
                words.push_back(write.Item + "=" + std::to_string(static_cast<int>(write.Value)));
            }
        }
        return words;
    }
};

TEST_F(CuttingScreen, ADownloadGoesThroughThePrepareDialogAndTheScreenFollowsThePlc) {
    CFormViewF3& screen = Start();
    ASSERT_TRUE(screen.Controller().Run().CutPatternLoaded());
    EXPECT_EQ(Utf8(dynamic_cast<wxTextCtrl*>(win::FindControl(screen, 1209))->GetValue()), "p1");
    const int groups = document.Job.groupCount;
    ASSERT_GE(groups, 2);
    plc->ClearJournal();
    wxTEST_DIALOG(Press(screen, CFormViewF3::kDownloadId), ConfirmPrepare());
    Update();  // the PLC takes the run's counters, then the first group

    EXPECT_EQ(WordWrites(),
              (std::vector<std::string>{"VW20=" + std::to_string(groups - 1), "VW16=0", "VW18=0"}));
    EXPECT_TRUE(plc->Marker(30, 0));
    EXPECT_EQ(Text(screen, CFormViewF3::kDownloadId), "停止下载");
    EXPECT_EQ(screen.StatusRow().CuttingLed().State().ColourCode(), led::kGreen);
    EXPECT_TRUE(Logged("开始下载数据:Plan1_p1"));
    EXPECT_TRUE(win::FindControl(screen, CFormViewF3::kSkipId)->IsEnabled());

    plc->SetWord(18, 1);
    plc->SetReal(460, 250.0f);
    Update();
    EXPECT_EQ(Text(screen, 1243), "2");
    EXPECT_EQ(Text(screen, 1178), "250.0");
    EXPECT_EQ(Text(screen, 1240), std::to_string(groups));
    CheckScreenshot("f3_downloading");

    Press(screen, CFormViewF3::kDownloadId);  // stops without asking
    EXPECT_EQ(document.DownloadActive, 0);
    EXPECT_EQ(Text(screen, CFormViewF3::kDownloadId), "下载数据");
}

// A click on 跳过当前组 greys it out while it has the focus: the keyboard's F-keys still switch.
TEST_F(CuttingScreen, FunctionKeysSwitchAfterTheClickedSkipButtonGreysOut) {
    CFormViewF3& screen = Start();
    wxTEST_DIALOG(Press(screen, CFormViewF3::kDownloadId), ConfirmPrepare());
    Update();
    wxWindow& skip = *win::FindControl(screen, CFormViewF3::kSkipId);
    ASSERT_TRUE(skip.IsEnabled());
    Tap(skip);
    ASSERT_FALSE(skip.IsEnabled());
    wxUIActionSimulator keyboard;
    keyboard.Char(WXK_F9);
    Settle();
    EXPECT_EQ(frame->ActiveScreen()->Id(), ScreenId::F9);
}

TEST_F(CuttingScreen, ModeAndMachineButtonsWriteTheirMarkersAndTheLampsFollow) {
    CFormViewF3& screen = Start();
    Press(screen, CFormViewF3::kSawStartId);
    EXPECT_TRUE(plc->Marker(6, 2));
    plc->SetOutputByte(8, 1);
    Update();
    EXPECT_EQ(screen.Led(1223).State().ColourCode(), led::kGreen);
    Press(screen, CFormViewF3::kFanId);
    EXPECT_TRUE(plc->Marker(6, 4));

    // The groups were built when the screen took the pattern: automatic mode asks first.
    wxTEST_DIALOG(Press(screen, CFormViewF3::kAutomaticId),
                  ExpectMessageBox(wxID_NO, "当前切割数据已改变，是否重新下载数据？", "系统提示"));
    Update();  // M6.0 cleared, then M6.1 set
    EXPECT_TRUE(plc->Marker(6, 1));
    EXPECT_FALSE(plc->Marker(6, 0));
    EXPECT_EQ(screen.Led(1234).State().ColourCode(), led::kGreen);
    EXPECT_FALSE(win::FindControl(screen, CFormViewF3::kRemnantFirstId)->IsEnabled());

    Press(screen, CFormViewF3::kManualId);
    Update();
    EXPECT_TRUE(plc->Marker(6, 0));
    EXPECT_TRUE(win::FindControl(screen, CFormViewF3::kRemnantFirstId)->IsEnabled());
}

TEST_F(CuttingScreen, ADownloadStoppedElsewhereShowsWhenTheScreenComesBack) {
    CFormViewF3& screen = Start();
    wxTEST_DIALOG(Press(screen, CFormViewF3::kDownloadId), ConfirmPrepare());
    Update();
    ASSERT_EQ(document.DownloadActive, 1);
    ASSERT_TRUE(screen.StatusRow().WorkStateLine().Text().starts_with("当前正在加工第"));
    frame->SwitchView(static_cast<win::LParam>(ScreenId::F9));
    document.DownloadActive = 0;  // as F9's manual mode does
    frame->SwitchView(static_cast<win::LParam>(ScreenId::F3));
    EXPECT_EQ(Text(screen, CFormViewF3::kDownloadId), "下载数据");
    EXPECT_EQ(screen.StatusRow().CuttingLed().State().ColourCode(), led::kRed);
    // The group in hand went with the download: the line shows the PLC's work state again.
    Update();
    EXPECT_FALSE(screen.StatusRow().WorkStateLine().Text().starts_with("当前正在加工第"));
}

}  // namespace

namespace {

TEST_F(CuttingScreen, ItsOwnLanguageFileGivesTheMessages) {
    std::string file;
    for (int i = 0; i <= 50; ++i) {
        file += std::to_string(7000 + i) + (i == 0 ? " G%d/%d" : " M" + std::to_string(i)) + "\n";
    }
    folder.WriteFile("UI_Language/F3.txt", file);
    CFormViewF3& screen = Start();
    wxTEST_DIALOG(Press(screen, CFormViewF3::kDownloadId), ConfirmPrepare());
    Update();
    EXPECT_EQ(Text(screen, CFormViewF3::kDownloadId), "M6");
    EXPECT_EQ(screen.StatusRow().WorkStateLine().Text(), "G1/4");
    EXPECT_TRUE(Logged("M7Plan1_p1"));
}

}  // namespace
