// The simulation screen F4 as the station shows it: the open pattern's values, a run through the
// prepare-cutting dialog to its end on the real timer with its labels, and a stop.

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/slider.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "kerfpilot/app/stationscreens.h"
#include "kerfpilot/base/startuptexts.h"
#include "kerfpilot/controls/ui/colorstatic.h"
#include "kerfpilot/controls/ui/statusrow.h"
#include "kerfpilot/cutting/labelconditions.h"
#include "kerfpilot/cutting/ui/formviewf4.h"
#include "kerfpilot/cutting/ui/machinescene.h"
#include "kerfpilot/cutting/ui/preparecuttingdialog.h"
#include "kerfpilot/shell/ui/kerfpilotapp.h"
#include "kerfpilot/shell/ui/mainframe.h"
#include "kerfpilot/shell/ui/statusscreen.h"
#include "labelsmith/postekprinting.h"
#include "platform/text/numbers.h"
#include "platform/win/controltemplate.h"
#include "tests/kerfpilot/cutting/labelfixture.h"
#include "tests/kerfpilot/cutting/ui/confirmprepare.h"
#include "tests/platform/postek/labelpicture.h"
#include "tests/support/cupsscheduler.h"
#include "tests/support/runcommand.h"
#include "tests/support/tempappfolder.h"

namespace {

using station::ScreenId;
namespace fs = std::filesystem;

std::string Text(const wxWindow& screen, int id) {
    const wxWindow* control = win::FindControl(screen, id);
    if (const auto* edit = dynamic_cast<const wxTextCtrl*>(control)) {
        return edit->GetValue().utf8_string();
    }
    return control->GetLabel().utf8_string();
}

// For a look at the screen: saved under the folder KP_SCREENSHOT_DIR names.
void SaveScreenshotWhenAsked(CFormViewF4& f4, const std::string& name) {
    const char* shots = std::getenv("KP_SCREENSHOT_DIR");
    if (shots == nullptr) {
        return;
    }
    f4.Scene()->RenderScene();
    f4.Refresh();
    for (int round = 0; round < 10; ++round) {  // the status row repaints too
        wxYield();
        wxMilliSleep(20);
    }
    wxScreenDC screen;
    wxBitmap shot(1024, 768, 24);
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, 1024, 768, &screen, 0, 0);
    memory.SelectObject(wxNullBitmap);
    shot.SaveFile(wxString::FromUTF8(std::string(shots) + "/" + name), wxBITMAP_TYPE_PNG);
}

class SimulationScreen : public testing::Test {
protected:
    void SetUp() override {
        StartupLogText() = StartupTexts().LogText();
        folder.WriteFile("log/.keep", "");
        folder.WriteFile("ini/.keep", "");
        document.AppFolder = folder.Path();
        // Two sheets of 18 mm make one load.
        defaults.StackHeight = 36;
        OpenPattern();
        frame = CreateStationWindows(document, StationScreens());
        ShowStationFrame(*frame);
        frame->SwitchView(static_cast<win::LParam>(ScreenId::F4));
        wxTheApp->ProcessPendingEvents();
    }
    void TearDown() override {
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    // Five sheets of 2440 x 1220 in PLAN1/P1.v2.ncp: a width trim, a strip of 600 and two parts
    // of 800 cut from it.
    void OpenPattern() {
        PatternModel& pattern = document.Pattern;
        document.NCDataRoot = folder.Path() / "NCData";
        fs::create_directories(document.NCDataRoot / "PLAN1");
        document.PatternPath = document.NCDataRoot / "PLAN1" / "P1.v2.ncp";
        pattern.Init(2440, 1220, 4.8, 18, 0, "白橡", 5, 1);
        pattern.PlannedCount = 5;
        pattern.RemainingCount = 5;
        pattern.CurrentBoard = 0;
        ASSERT_TRUE(pattern.AddCutLines(15, WidthTrim, 1));
        ASSERT_TRUE(pattern.AddCutLines(600, WidthCut, 1));
        ASSERT_TRUE(pattern.SplitBoards());
        for (std::size_t i = 1; i < pattern.Boards.size(); ++i) {
            if (pattern.Boards[i].Width == 600) {
                pattern.CurrentBoard = static_cast<int>(i);
            }
        }
        ASSERT_TRUE(pattern.AddCutLines(800, LengthCut, 2));
        ASSERT_TRUE(pattern.SplitBoards());
        LabelEveryBoard(pattern);
        document.PatternOpen = 1;
    }
    // One label layer for all five sheets: a record for every board code, its values a name and
    // a number for the barcode.
    void LabelEveryBoard(PatternModel& pattern) {
        LayerRecord layer;
        layer.SheetCount = 5;
        for (const PatternBoard& board : pattern.Boards) {
            if (board.Code != kUnnamedBoardCode && !recordNumbers.contains(board.Code)) {
                const std::string number = std::to_string(7100 + recordNumbers.size());
                recordNumbers[board.Code] = number;
                layer.Entries.push_back(board.Code + ",P" + number + "," + number);
            }
        }
        pattern.Layers = {layer};
        pattern.LayerCount = 1;
    }
    // 打印输出 of the part label through the printer library in the program folder.
    void PrintPartLabelsOnTheLibrary() {
        fs::create_symlink(fs::absolute(PrinterLibrary()),
                           folder.Path() / kLabelPrinterLibraryName);
        document.LabelTemplate.Template = PartLabel();
        document.PrinterCodes = BuildPrinterCodeTable();
        document.PrintSettings.PrintMode = PrintSettings::kLabelPrinter;
    }
    CFormViewF4& F4() const { return *dynamic_cast<CFormViewF4*>(frame->ActiveScreen()); }
    CStatusScreen& F2() const { return *dynamic_cast<CStatusScreen*>(frame->Screen(ScreenId::F2)); }
    static std::string FaultLine(CStatusScreen& screen) {
        return screen.StatusRow().FaultLine().Text();
    }
    bool Logged(const std::string& part) const {
        return std::any_of(
            document.LogLines.begin(), document.LogLines.end(),
            [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }
    // Lets the windows run until the state holds; false when it still does not after the wait.
    static bool WaitUntil(const std::function<bool()>& holds,
                          std::chrono::seconds wait = std::chrono::seconds(60)) {
        const auto end = std::chrono::steady_clock::now() + wait;
        while (!holds()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            wxYield();
            wxMilliSleep(5);
        }
        return true;
    }
    // Lets the timer play until the run and its last tick have ended; a run that never ends
    // fails instead of hanging.
    bool PlayToTheEnd(CFormViewF4& f4) {
        for (int round = 0; round < 20000 && (f4.Running() || f4.RunTimer().IsRunning()); ++round) {
            wxYield();
            wxMilliSleep(2);
        }
        return !f4.Running() && !f4.RunTimer().IsRunning();
    }
    void Press(CFormViewF4& f4, int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(win::FindControl(f4, id));
        f4.GetEventHandler()->ProcessEvent(event);
    }
    std::vector<fs::path> LabelFiles() const {
        std::vector<fs::path> files;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder.Path() / "QLprint", error)) {
            files.push_back(entry.path());
        }
        return files;
    }

    TempAppFolder folder;
    DefaultSettings defaults;
    CKerfpilotDoc document{defaults};
    CMainFrame* frame = nullptr;
    std::map<std::string, std::string> recordNumbers;  // by board code
};

TEST_F(SimulationScreen, ShowsTheOpenPatternAndItsGroups) {
    CFormViewF4& f4 = F4();
    ASSERT_TRUE(f4.PatternLoaded());
    EXPECT_EQ(Text(f4, 1208), "PLAN1");
    EXPECT_EQ(Text(f4, 1209), "P1.v2");
    EXPECT_EQ(Text(f4, 1210), "白橡");
    EXPECT_EQ(Text(f4, 1212), "2440.0");
    EXPECT_EQ(Text(f4, 1216), "4.8");
    EXPECT_EQ(Text(f4, CFormViewF4::kSimulateId), "仿真加工");
    EXPECT_GT(f4.SimJob().groupCount, 1);
    EXPECT_EQ(f4.SimJob().totalSheets, 5);
    EXPECT_FALSE(win::FindControl(f4, 1014)->IsEnabled());
    for (const wxWindow* child : f4.GetChildren()) {
        EXPECT_LE(child->GetRect().GetRight(), 1024) << child->GetId();
        EXPECT_LE(child->GetRect().GetBottom(), 768) << child->GetId();
    }
    SaveScreenshotWhenAsked(f4, "f4.png");
}

TEST_F(SimulationScreen, ARunInTextModeGoesThroughEveryLoadToItsEnd) {
    document.PrintSettings.PrintMode = PrintSettings::kLabelTextFiles;
    CFormViewF4& f4 = F4();
    static_cast<wxSlider*>(win::FindControl(f4, CFormViewF4::kSpeedId))->SetValue(11);
    wxTEST_DIALOG(Press(f4, CFormViewF4::kSimulateId), ConfirmPrepare());
    ASSERT_TRUE(f4.Running());
    EXPECT_EQ(Text(f4, CFormViewF4::kSimulateId), "停止仿真");
    EXPECT_EQ(f4.SimJob().sheetsPerLoad, 2);
    ASSERT_TRUE(PlayToTheEnd(f4));
    EXPECT_EQ(f4.SimJob().remainingSheets, 0);
    EXPECT_EQ(Text(f4, CFormViewF4::kSimulateId), "开始仿真");
    EXPECT_EQ(Text(f4, CFormViewF4::kGroupCountId), std::to_string(f4.SimJob().groupCount));
    EXPECT_NE(Text(f4, CFormViewF4::kGripperPositionId), "0.0");
    EXPECT_FALSE(LabelFiles().empty());
}

TEST_F(SimulationScreen, ARunInPrinterModePrintsALabelPerRecordOfEveryLoad) {
    const fs::path pictures = folder.Path() / "postek";
    const PrinterOutput output(pictures);
    PrintPartLabelsOnTheLibrary();
    CFormViewF4& f4 = F4();
    ASSERT_EQ(f4.SimJob().codeTexts,
              (std::vector<std::string>{"CODE: 000011 $000012", "CODE: 000110 000110 $000111"}));
    static_cast<wxSlider*>(win::FindControl(f4, CFormViewF4::kSpeedId))->SetValue(11);
    wxTEST_DIALOG(Press(f4, CFormViewF4::kSimulateId), ConfirmPrepare());
    ASSERT_TRUE(PlayToTheEnd(f4));
    EXPECT_EQ(f4.SimJob().remainingSheets, 0);
    // Every sheet of every load: the strip and its offcut, then the two parts and their offcut.
    const std::vector<fs::path> printed = output.Pictures();
    ASSERT_EQ(printed.size(), 5u * 5u);
    EXPECT_EQ(DecodeBarcodes(printed.front()), std::vector<std::string>{recordNumbers["000011"]});
    // Each label's job is titled as the cutting screen titles its own: pattern, group, the load's
    // sheets, the moment the labels fell due, and the label's number in the load.
    std::vector<std::string> titles;
    const std::regex title(
        R"re(PTK_SetJobTitle\("(P1\.v2 第\d组 第\d-\d块板) \d+ (\d+/\d+)"\) = 0)re");
    for (const std::string& line : TraceLines(pictures)) {
        std::smatch parts;
        if (std::regex_match(line, parts, title)) {
            titles.push_back(parts.str(1) + " " + parts.str(2));
        }
    }
    std::vector<std::string> expected;
    // Loads of two, two and one sheet; the first group has two parts, the second three.
    for (const auto& [sheets, count] :
         {std::pair{"第1-2块板", 2}, std::pair{"第3-4块板", 2}, std::pair{"第5-5块板", 1}}) {
        for (const auto& [group, labels] : {std::pair{1, 2 * count}, std::pair{2, 3 * count}}) {
            for (int label = 1; label <= labels; ++label) {
                expected.push_back(
                    text::FormatC("P1.v2 第%d组 %s %d/%d", group, sheets, label, labels));
            }
        }
    }
    EXPECT_EQ(titles, expected);
}

// The label printer as a CUPS queue: every label of the run comes out of its driver.
TEST_F(SimulationScreen, ARunOnALabelPrinterQueuePrintsEveryLabelOnIt) {
    TestCupsScheduler scheduler;
    scheduler.AddLabelQueue("POSTEK_G3106");
    const PrinterOutput output(folder.Path() / "postek");
    PrintPartLabelsOnTheLibrary();
    CFormViewF4& f4 = F4();
    static_cast<wxSlider*>(win::FindControl(f4, CFormViewF4::kSpeedId))->SetValue(11);
    wxTEST_DIALOG(Press(f4, CFormViewF4::kSimulateId), ConfirmPrepare());
    ASSERT_TRUE(PlayToTheEnd(f4));
    ASSERT_TRUE(scheduler.WaitForJobsDone(std::chrono::seconds(60)));
    EXPECT_EQ(EplLabelCount(scheduler.PrinterOutput("POSTEK_G3106")), 5 * 5);
    EXPECT_TRUE(output.Pictures().empty());
    for (const std::string& line : document.LogLines) {
        EXPECT_EQ(line.find("标签打印失败"), std::string::npos) << line;
    }
}

// A queue that refuses the labels: from the first labels it refused, the failure stands on F4's
// fault line, and on every screen's, during the run and after it, until labels come out again.
TEST_F(SimulationScreen, LabelsAQueueRefusedStandOnTheFaultLineUntilLabelsComeOut) {
    TestCupsScheduler scheduler;
    scheduler.AddLabelQueue("POSTEK_G3106");
    RunCommand("cupsreject -r 标签用完了 POSTEK_G3106");
    PrintPartLabelsOnTheLibrary();
    CFormViewF4& f4 = F4();
    const std::string refused = std::string(kFaultLinePrefix) + kLabelsNotPrintedNotice;
    EXPECT_EQ(FaultLine(f4), kNoFaultLine);
    wxTEST_DIALOG(Press(f4, CFormViewF4::kSimulateId), ConfirmPrepare());
    ASSERT_TRUE(WaitUntil([&] { return FaultLine(f4) == refused; })) << FaultLine(f4);
    EXPECT_TRUE(f4.Running()) << "said while the run goes on";
    EXPECT_EQ(FaultLine(F2()), refused);
    ASSERT_TRUE(PlayToTheEnd(f4));
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(FaultLine(f4), refused);
    EXPECT_TRUE(Logged("不接受作业：标签用完了"));
    EXPECT_TRUE(Logged("组标签仍未打印"));
    EXPECT_EQ(FaultLine(F2()), refused);
    SaveScreenshotWhenAsked(f4, "f4-labels-refused.png");

    RunCommand("cupsaccept POSTEK_G3106");
    static_cast<wxSlider*>(win::FindControl(f4, CFormViewF4::kSpeedId))->SetValue(11);
    wxTEST_DIALOG(Press(f4, CFormViewF4::kSimulateId), ConfirmPrepare());
    ASSERT_TRUE(WaitUntil([&] { return FaultLine(f4) == kNoFaultLine; })) << FaultLine(f4);
    ASSERT_TRUE(PlayToTheEnd(f4));
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(FaultLine(f4), kNoFaultLine);
    ASSERT_TRUE(scheduler.WaitForJobsDone(std::chrono::seconds(60)));
    EXPECT_EQ(EplLabelCount(scheduler.PrinterOutput("POSTEK_G3106")), 5 * 5);
}

// A stopped queue that takes the run's labels holds them: the fault line says so, on F4 and on
// every screen, until the scheduler shows the jobs it held printed once it has taken up again;
// no later labels are needed for that.
TEST_F(SimulationScreen, AStoppedQueueHoldingTheLabelsStandsOnTheFaultLineUntilTheyAreOut) {
    TestCupsScheduler scheduler;
    scheduler.AddLabelQueue("POSTEK_G3106");
    RunCommand("cupsdisable -r 卡纸了 POSTEK_G3106");
    PrintPartLabelsOnTheLibrary();
    CFormViewF4& f4 = F4();
    static_cast<wxSlider*>(win::FindControl(f4, CFormViewF4::kSpeedId))->SetValue(11);
    const std::string held = std::string(kFaultLinePrefix) + kLabelsHeldNotice;
    wxTEST_DIALOG(Press(f4, CFormViewF4::kSimulateId), ConfirmPrepare());
    ASSERT_TRUE(PlayToTheEnd(f4));
    wxTheApp->ProcessPendingEvents();  // the worker's word reaches the screen
    EXPECT_EQ(FaultLine(f4), held);
    EXPECT_EQ(FaultLine(F2()), held);
    SaveScreenshotWhenAsked(f4, "f4-labels-held.png");
    // Still held a while later: the watch asks the scheduler and finds the jobs waiting.
    EXPECT_FALSE(WaitUntil([&] { return FaultLine(f4) != held; }, std::chrono::seconds(3)));
    EXPECT_TRUE(f4.HeldWatchTimer().IsRunning());

    RunCommand("cupsenable POSTEK_G3106");
    ASSERT_TRUE(WaitUntil([&] { return FaultLine(f4) == kNoFaultLine; })) << FaultLine(f4);
    EXPECT_FALSE(f4.Running());
    EXPECT_EQ(FaultLine(F2()), kNoFaultLine);
    EXPECT_TRUE(scheduler.WaitForJobsDone(std::chrono::seconds(0)))
        << "the line went once every held job was done";
    EXPECT_EQ(EplLabelCount(scheduler.PrinterOutput("POSTEK_G3106")), 5 * 5);
    EXPECT_TRUE(WaitUntil([&] { return !f4.HeldWatchTimer().IsRunning(); }));
}

TEST_F(SimulationScreen, TheScenesPixelsChangeBetweenTwoTicksOfARun) {
    CFormViewF4& f4 = F4();
    const MachineScene& scene = *f4.Scene();
    // What the last frame drew, read back from the view's own context, which a tick leaves
    // current; Mesa keeps the picture in the back buffer after the swap.
    const auto picture = [&scene] {
        const wxSize size = scene.GetClientSize();
        std::vector<unsigned char> pixels(3u * size.x * size.y);
        glFinish();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, size.x, size.y, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    // A tick moves an axis display and draws the scene before it.
    const auto waitForATick = [&f4] {
        const std::string before =
            Text(f4, CFormViewF4::kGripperPositionId) + Text(f4, CFormViewF4::kSawPositionId);
        for (int round = 0; round < 5000 && f4.Running(); ++round) {
            wxYield();
            if (Text(f4, CFormViewF4::kGripperPositionId) + Text(f4, CFormViewF4::kSawPositionId) !=
                before) {
                return true;
            }
            wxMilliSleep(1);
        }
        return false;
    };
    wxTEST_DIALOG(Press(f4, CFormViewF4::kSimulateId), ConfirmPrepare());
    ASSERT_TRUE(waitForATick());
    const std::vector<unsigned char> first = picture();
    ASSERT_TRUE(waitForATick());
    EXPECT_TRUE(picture() != first);
    SaveScreenshotWhenAsked(f4, "f4-run.png");
    Press(f4, CFormViewF4::kSimulateId);
}

TEST_F(SimulationScreen, ALabelFileWriteThatFailsPartWayLeavesThePreviousFile) {
    document.PrintSettings.PrintMode = PrintSettings::kLabelTextFiles;
    CFormViewF4& f4 = F4();
    static_cast<wxSlider*>(win::FindControl(f4, CFormViewF4::kSpeedId))->SetValue(11);
    wxTEST_DIALOG(Press(f4, CFormViewF4::kSimulateId), ConfirmPrepare());
    ASSERT_TRUE(PlayToTheEnd(f4));
    std::map<fs::path, std::string> before;
    std::size_t smallest = SIZE_MAX;
    for (const fs::path& file : LabelFiles()) {
        before[file] = ReadFileBytes(file);
        smallest = std::min(smallest, before[file].size());
    }
    ASSERT_FALSE(before.empty());
    {
        // A second run adds a block of rows to every file, more than fits.
        const FileSizeLimit limit(smallest + 20);
        wxTEST_DIALOG(Press(f4, CFormViewF4::kSimulateId), ConfirmPrepare());
        ASSERT_TRUE(PlayToTheEnd(f4));
    }
    EXPECT_EQ(f4.SimJob().remainingSheets, 0);
    std::map<fs::path, std::string> after;
    for (const fs::path& file : LabelFiles()) {
        after[file] = ReadFileBytes(file);
    }
    EXPECT_EQ(after, before);
}

TEST_F(SimulationScreen, AStopEndsTheRunAtOnceAndANewStartRunsClean) {
    document.PrintSettings.PrintMode = PrintSettings::kLabelTextFiles;
    CFormViewF4& f4 = F4();
    wxTEST_DIALOG(Press(f4, CFormViewF4::kSimulateId), ConfirmPrepare());
    ASSERT_TRUE(f4.Running());
    for (int round = 0; round < 20; ++round) {
        wxYield();
        wxMilliSleep(10);
    }
    Press(f4, CFormViewF4::kSimulateId);
    EXPECT_FALSE(f4.Running());
    EXPECT_FALSE(f4.RunTimer().IsRunning());
    EXPECT_EQ(Text(f4, CFormViewF4::kSimulateId), "开始仿真");
    const std::vector<fs::path> files = LabelFiles();
    for (int round = 0; round < 20; ++round) {
        wxYield();
        wxMilliSleep(10);
    }
    EXPECT_EQ(LabelFiles(), files);
    static_cast<wxSlider*>(win::FindControl(f4, CFormViewF4::kSpeedId))->SetValue(11);
    wxTEST_DIALOG(Press(f4, CFormViewF4::kSimulateId), ConfirmPrepare());
    ASSERT_TRUE(PlayToTheEnd(f4));
    EXPECT_EQ(f4.SimJob().remainingSheets, 0);
}

TEST_F(SimulationScreen, AStopAfterTheFirstLoadStartsNoFurtherLoad) {
    document.PrintSettings.PrintMode = PrintSettings::kNoLabels;
    CFormViewF4& f4 = F4();
    static_cast<wxSlider*>(win::FindControl(f4, CFormViewF4::kSpeedId))->SetValue(11);
    wxTEST_DIALOG(Press(f4, CFormViewF4::kSimulateId), ConfirmPrepare());
    for (int round = 0; round < 20000 && f4.SimJob().remainingSheets == 5; ++round) {
        wxYield();
        wxMilliSleep(1);
    }
    ASSERT_EQ(f4.SimJob().remainingSheets, 3);
    Press(f4, CFormViewF4::kSimulateId);
    EXPECT_EQ(Text(f4, CFormViewF4::kSimulateId), "开始仿真");
    for (int round = 0; round < 50; ++round) {
        wxYield();
        wxMilliSleep(10);
    }
    EXPECT_FALSE(f4.Running());
    EXPECT_EQ(f4.SimJob().remainingSheets, 3);
}

TEST_F(SimulationScreen, FaultRecoveryPrintsTheLabelsOfTheLoadAlsoWithoutALink) {
    document.PrintSettings.PrintMode = PrintSettings::kLabelTextFiles;
    CFormViewF4& f4 = F4();
    for (const int pressed : {1, 0}) {
        wxCommandEvent event(wxEVT_BUTTON, status_row::kFaultRecoveryId);
        event.SetInt(pressed);
        f4.GetEventHandler()->ProcessEvent(event);
    }
    EXPECT_EQ(LabelFiles().size(), 1u);
    for (const std::string& line : document.LogLines) {
        EXPECT_EQ(line.find("故障恢复"), std::string::npos) << line;
    }
}

TEST_F(SimulationScreen, TheWheelOverTheViewZoomsTheScene) {
    CFormViewF4& f4 = F4();
    MachineScene& scene = *f4.Scene();
    const double before = scene.Camera().Zoom();
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = 120;
    wheel.SetPosition(wxPoint(scene.GetSize().x / 2, scene.GetSize().y / 2));
    wheel.SetEventObject(&scene);
    scene.GetEventHandler()->ProcessEvent(wheel);
    EXPECT_DOUBLE_EQ(scene.Camera().Zoom(), before + 0.05);
}

}  // namespace
