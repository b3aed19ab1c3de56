// The station's cutting run end to end: the station started with the link, a plan of two
// patterns, F3 downloading group by group to the simulated S7-200 that cuts them, labels per
// group and load, the pattern files counted down load by load, and the next pattern taken when
// one is done; then the same run through a refused write, a lost link and a PLC restart, a stop
// and a new download, and a station closed in the middle of a pattern.

#include <dlfcn.h>
#include <signal.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/testing.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kerfpilot/controls/ui/colorstatic.h"
#include "kerfpilot/controls/ui/continuebutton.h"
#include "kerfpilot/controls/ui/pushbutton.h"
#include "kerfpilot/controls/ui/statusrow.h"
#include "kerfpilot/cutting/runposition.h"
#include "kerfpilot/cutting/sceneconstants.h"
#include "kerfpilot/cutting/ui/formviewf4.h"
#include "kerfpilot/cutting/ui/preparecuttingdialog.h"
#include "kerfpilot/editor/plantreemenu.h"
#include "kerfpilot/editor/ui/formviewf2.h"
#include "kerfpilot/editor/ui/plantree.h"
#include "kerfpilot/pattern/patternfile.h"
#include "kerfpilot/plc/ui/formviewf10.h"
#include "kerfpilot/plc/ui/formviewf3.h"
#include "kerfpilot/plc/ui/formviewf9.h"
#include "kerfpilot/plc/ui/s7plcserver.h"
#include "kerfpilot/plc/ui/simulatedplcserver.h"
#include "labelsmith/postekprinting.h"
#include "platform/text/files.h"
#include "platform/text/numbers.h"
#include "platform/win/controltemplate.h"
#include "tests/kerfpilot/cutting/labelfixture.h"
#include "tests/kerfpilot/cutting/ui/confirmprepare.h"
#include "tests/kerfpilot/plc/faultinjection.h"
#include "tests/kerfpilot/plc/ui/machinestation.h"
#include "tests/kerfpilot/shell/ui/expectmessagebox.h"
#include "tests/platform/postek/labelpicture.h"
#include "tests/support/allowdialog.h"
#include "tests/support/childprocess.h"
#include "tests/support/cupsscheduler.h"
#include "tests/support/fullfilesystem.h"
#include "tests/support/garblingproxy.h"
#include "tests/support/repaintwatch.h"
#include "tests/support/s7200simprocess.h"
#include "tests/support/s7testplc.h"
#include "tests/support/shownwindows.h"
#include "tests/support/tempappfolder.h"

// The killed station's moment: the child dies at the Nth rename of the run's position file or of a
// label file (each written beside itself, then renamed over), before or after it, as the
// variables below say. Everything else renames as always.
namespace killmoment {

constexpr const char* kRenameVariable = "KP_KILL_AT_RENAME";
constexpr const char* kAfterVariable = "KP_KILL_AFTER_RENAME";
// After the Nth rename the program folder's label folder QLprint is moved aside to QLprint.aside
// and a plain file takes its name.
constexpr const char* kLabelFolderAFileVariable = "KP_LABEL_FOLDER_A_FILE_AFTER_RENAME";
std::function<void()> BeforeKill;  // what the child notes for the parent first

bool Counted(std::string_view target) {
    return target.ends_with("runposition.txt") || target.find("_Prn") != std::string_view::npos;
}

bool At(const char* variable, int rename) {
    const char* at = std::getenv(variable);
    return at && std::atoi(at) == rename;
}

void MakeTheLabelFolderAFile(int (*realRename)(const char*, const char*)) {
    const std::filesystem::path app = std::getenv(kSharedAppFolderVariable);
    realRename((app / "QLprint").c_str(), (app / "QLprint.aside").c_str());
    std::ofstream(app / "QLprint") << "not a folder";
}

}  // namespace killmoment

extern "C" int rename(const char* from, const char* to) noexcept {
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    static int counted = 0;
    static bool noting = false;
    if (noting || !killmoment::Counted(to)) {
        return real(from, to);
    }
    ++counted;
    if (killmoment::At(killmoment::kLabelFolderAFileVariable, counted)) {
        const int result = real(from, to);
        killmoment::MakeTheLabelFolderAFile(real);
        return result;
    }
    if (!killmoment::At(killmoment::kRenameVariable, counted)) {
        return real(from, to);
    }
    const bool after = std::getenv(killmoment::kAfterVariable) != nullptr;
    const int result = after ? real(from, to) : 0;
    noting = true;
    if (killmoment::BeforeKill) {
        killmoment::BeforeKill();
    }
    raise(SIGKILL);
    return result;
}

// The station's cutting run; the tests below take its name for their fixture.
using StationRun = CuttingRun;

namespace {

using station::ScreenId;
namespace fs = std::filesystem;

// The prepare dialog answered with OK, pressed twice as the operator must: going on with the
// plan's following patterns, or from a chosen current group (its index in the list).
class ConfirmPrepareWith : public wxExpectModalBase<CPrepareCuttingDialog, ConfirmPrepareWith> {
public:
    struct Choice {
        bool Continuing = false;
        int CurrentGroupItem = -1;
        std::function<void()> Check = {};             // what F3 shows while the dialog is open
        std::string* ProposedCurrentGroup = nullptr;  // what the dialog proposes, when wanted
        int PrintModeId = 0;                          // the print mode's button, when chosen
    };
    explicit ConfirmPrepareWith(Choice choice) : choice_(choice) {}

protected:
    int OnInvoked(CPrepareCuttingDialog* dialog) const override {
        if (choice_.Check) {
            choice_.Check();
        }
        if (choice_.ProposedCurrentGroup) {
            *choice_.ProposedCurrentGroup =
                Utf8(static_cast<wxComboBox*>(
                         win::FindControl(*dialog, CPrepareCuttingDialog::kCurrentGroupId))
                         ->GetValue());
        }
        if (choice_.Continuing) {
            static_cast<wxCheckBox*>(win::FindControl(*dialog, CPrepareCuttingDialog::kContinueId))
                ->SetValue(true);
        }
        if (choice_.CurrentGroupItem >= 0) {
            Send(*dialog, CPrepareCuttingDialog::kCurrentGroupId, wxEVT_COMBOBOX,
                 choice_.CurrentGroupItem);
        }
        if (choice_.PrintModeId != 0) {
            static_cast<wxRadioButton*>(win::FindControl(*dialog, choice_.PrintModeId))
                ->SetValue(true);
        }
        for (int press = 0; press < 2; ++press) {
            Send(*dialog, CPrepareCuttingDialog::kOkId, wxEVT_BUTTON, 0);
        }
        return dialog->GetReturnCode();
    }

private:
    static void Send(CPrepareCuttingDialog& dialog, int id, wxEventType type, int item) {
        wxWindow* control = win::FindControl(dialog, id);
        if (auto* combo = dynamic_cast<wxComboBox*>(control)) {
            combo->SetSelection(item);
        }
        wxCommandEvent event(type, id);
        event.SetInt(item);
        event.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(event);
    }

    Choice choice_;
};

// 第三方打印 chosen for the run.
ConfirmPrepareWith ConfirmPrepareWithLabelFiles() {
    return ConfirmPrepareWith({.PrintModeId = CPrepareCuttingDialog::kLabelFilesId});
}

ConfirmPrepareWith ConfirmPrepareContinuing(std::function<void()> check = {}) {
    return ConfirmPrepareWith(
        {.Continuing = true, .CurrentGroupItem = -1, .Check = std::move(check)});
}

// A message box answered after a look at the screen behind it.
class ExpectMessageBoxAfter : public ExpectMessageBox {
public:
    ExpectMessageBoxAfter(std::function<void()> check, int answer, std::string text,
                          std::string caption)
        : ExpectMessageBox(answer, std::move(text), std::move(caption)), check_(std::move(check)) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        check_();
        return ExpectMessageBox::OnInvoked(dialog);
    }

private:
    std::function<void()> check_;
};

// The remaining count of a pattern file; -1 when it cannot be read.
int RemainingInFile(const fs::path& path) {
    return ReadPatternCounts(path).value_or(PatternCounts{-1, -1}).Remaining;
}

// A value's history without its repeats.
void Note(std::vector<int>& history, int value) {
    if (history.empty() || history.back() != value) {
        history.push_back(value);
    }
}

// The size rows of a label text file below its header, and how often the header came.
struct LabelFileRows {
    int Rows = 0;
    int Headers = 0;
};
LabelFileRows ReadLabelFile(const fs::path& path) {
    constexpr int kHeaderLines = 8;
    std::ifstream file(path);
    LabelFileRows counted;
    int lines = 0;
    for (std::string line; std::getline(file, line); ++lines) {
        counted.Headers += line.starts_with("Plan name");
    }
    counted.Rows = lines - kHeaderLines * counted.Headers;
    return counted;
}

// The parts a group's size text lists.
int SizesOf(const std::string& sizeText) {
    std::istringstream sizes(sizeText.substr(sizeText.find(':') + 1));
    int count = 0;
    for (std::string size; sizes >> size;) {
        ++count;
    }
    return count;
}

struct PlannedPattern {
    fs::path Path;
    int Sheets;
    double StripWidth;
    int Parts;
};

class CuttingRun : public MachineStation {
protected:
    void SetUp() override {
        // Two sheets of 18 mm make a load.
        defaults.StackHeight = 36;
        plc->SetPlaysDownload(true);
    }

    // The station with the link and the plan written, the first pattern open.
    void StartStation() {
        MachineStation::Start<CStationScreen>(ScreenId::F9);
        WritePlan();
    }
    // The plan's two patterns written, the first open.
    void WritePlan() {
        document.NCDataRoot = folder.Path() / "NCData";
        fs::create_directories(document.NCDataRoot / "PLAN1");
        WritePattern(second);
        WritePattern(first);
    }

    // Sheets of 2440 x 1220: a width trim, a strip cut into parts of 800, each board labelled.
    void WritePattern(const PlannedPattern& planned) {
        ASSERT_EQ(document.CreatePattern(planned.Path), 1);
        PatternModel& pattern = document.Pattern;
        pattern.Init(2440, 1220, 4.8, 18, 0, "白橡", planned.Sheets, 1);
        pattern.PlannedCount = planned.Sheets;
        pattern.RemainingCount = planned.Sheets;
        pattern.CurrentBoard = 0;
        ASSERT_TRUE(pattern.AddCutLines(15, WidthTrim, 1));
        ASSERT_TRUE(pattern.AddCutLines(planned.StripWidth, WidthCut, 1));
        ASSERT_TRUE(pattern.SplitBoards());
        for (std::size_t i = 1; i < pattern.Boards.size(); ++i) {
            if (pattern.Boards[i].Width == planned.StripWidth) {
                pattern.CurrentBoard = static_cast<int>(i);
            }
        }
        ASSERT_TRUE(pattern.AddCutLines(800, LengthCut, planned.Parts));
        ASSERT_TRUE(pattern.SplitBoards());
        // A record for every finished part's code, its values a name and a barcode number.
        LayerRecord layer;
        layer.SheetCount = planned.Sheets;
        std::set<std::string> labelled;
        for (const PatternBoard& board : pattern.Boards) {
            if (board.ChildCount == 0 && board.Code != kUnnamedBoardCode &&
                labelled.insert(board.Code).second) {
                const std::string number = std::to_string(7100 + layer.Entries.size());
                layer.Entries.push_back(board.Code + ",P" + number + "," + number);
            }
        }
        pattern.Layers = {layer};
        pattern.LayerCount = 1;
        pattern.Modified = 1;
        ASSERT_EQ(document.WritePattern(), 1);
    }

    // F3 shown with the open pattern taken, manual mode pressed.
    CFormViewF3& ShowF3() {
        frame->SwitchView(static_cast<win::LParam>(ScreenId::F3));
        Update();
        Press(CFormViewF3::kManualId);
        Update();
        EXPECT_TRUE(F3().Controller().Run().CutPatternLoaded());
        return F3();
    }
    CFormViewF3& F3() const { return *dynamic_cast<CFormViewF3*>(frame->ActiveScreen()); }
    // A download runs, or starts once the PLC has taken its counters.
    bool RunGoesOn() { return document.DownloadActive || document.Run().DownloadStarting(); }

    void Press(int id) {
        CFormViewF3& screen = F3();
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(win::FindControl(screen, id));
        screen.GetEventHandler()->ProcessEvent(event);
    }
    std::string Text(int id) const { return Utf8(win::FindControl(F3(), id)->GetLabel()); }

    // F3's sheet counters: total, done, remaining.
    std::vector<std::string> SheetCounters() const { return {Text(1340), Text(1342), Text(1343)}; }
    // After a pattern's last load: nothing left, no skip, no group under way.
    void CheckRunEnded(int total) const {
        EXPECT_EQ(Text(1340), std::to_string(total));
        EXPECT_EQ(Text(1342), std::to_string(total));
        EXPECT_EQ(Text(1343), "0");
        EXPECT_EQ(Utf8(F3().StatusRow().WorkStateLine().GetLabel()), "全部数据加工完毕！");
        EXPECT_FALSE(win::FindControl(F3(), CFormViewF3::kSkipId)->IsEnabled());
    }

    // The blocks a run of the job sends: each load start .. start + continuous, in order.
    static std::vector<opc::GroupBlock> RunBlocks(const CuttingJob& job, int loads) {
        std::vector<opc::GroupBlock> blocks;
        for (int load = 0; load < loads; ++load) {
            for (int group = job.startGroup; group <= job.startGroup + job.continuousCount;
                 ++group) {
                opc::GroupBlock block;
                for (const PlcRealValue& value : GroupPlcValues(job.groups[group], job.kerf)) {
                    block[value.Address] = value.Value;
                }
                blocks.push_back(block);
            }
        }
        return blocks;
    }
    // The PLC's blocks, each cut down to the group's values.
    std::vector<opc::GroupBlock> TakenBlocks() const { return TakenBlocksOf(*plc); }
    static std::vector<opc::GroupBlock> TakenBlocksOf(const opc::SimulatedS7200& saw) {
        std::vector<opc::GroupBlock> blocks = saw.TakenGroups();
        for (opc::GroupBlock& block : blocks) {
            // VD480 .. VD496 lie in the block's range but are no group values.
            for (int address = 480; address <= 496; address += 4) {
                block.erase(address);
            }
        }
        return blocks;
    }

    // The labels a load prints per sheet: one for every code of every group that has a record
    // in the pattern's layer.
    static int LabelsPerSheet(const CuttingJob& job, const LayerRecord& layer) {
        int labels = 0;
        for (const std::string& codes : job.codeTexts) {
            std::istringstream tokens(codes.substr(codes.find(':') + 1));
            for (std::string code; tokens >> code;) {
                labels += std::any_of(
                    layer.Entries.begin(), layer.Entries.end(),
                    [&](const std::string& entry) { return entry.starts_with(code + ","); });
            }
        }
        return labels;
    }

    // The screen shows what the PLC says, and the sheets as they stood when the load began.
    void CheckScreenFollowsThePlc() {
        const CuttingJob& job = document.Job;
        EXPECT_EQ(Text(1243), std::to_string(plc->Word(18) + 1));
        EXPECT_EQ(Text(1241), std::to_string(plc->Word(20)));
        EXPECT_EQ(Text(1340), std::to_string(job.totalSheets));
        EXPECT_EQ(std::stoi(Text(1342)) + std::stoi(Text(1343)), job.totalSheets);
        EXPECT_GE(std::stoi(Text(1343)), job.remainingSheets);
        EXPECT_EQ(Text(1178), text::FormatC("%.1f", plc->Real(460)));
        EXPECT_EQ(Text(1183), text::FormatC("%.1f", plc->Real(400)));
        const AxisSlots& axes = F3().Controller().Axes();
        EXPECT_NEAR(axes.Target[SawCarriage], plc->Real(400) / 1000 + axes.Start[SawCarriage],
                    1e-6);
    }

    // Updates until the PLC, the run's last group cut, asks in vain; before is called ahead of
    // each update.
    void RunToTheEnd(const std::function<void()>& before = [] {}) {
        const auto runs = [&] {
            return document.DownloadActive || plc->Word(10) != 2 || plc->Marker(30, 0);
        };
        for (int update = 0; update < 600 && runs(); ++update) {
            before();
            Update();
            if (!plc->LinkDropped() && !plc->LastUpdateMissed()) {
                CheckScreenFollowsThePlc();
            }
        }
        EXPECT_FALSE(runs());
    }
    // Updates until the PLC has taken that many blocks.
    void RunUntilTaken(std::size_t blocks) {
        for (int update = 0; update < 600 && plc->TakenGroups().size() < blocks; ++update) {
            Update();
        }
        ASSERT_EQ(plc->TakenGroups().size(), blocks);
    }
    // The event lines that hold the text.
    int LogLinesWith(const std::string& text) const {
        return static_cast<int>(std::count_if(
            document.LogLines.begin(), document.LogLines.end(),
            [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }
    // The event lines that hold the text, one a line.
    std::string LogLinesAbout(const std::string& text) const {
        std::string lines;
        for (const std::string& line : document.LogLines) {
            if (line.find(text) != std::string::npos) {
                lines += line + "\n";
            }
        }
        return lines;
    }
    // The text-mode download of the open pattern in automatic mode, its groups as built; going
    // on with the plan's following patterns when continuing.
    CuttingJob StartTextRun(bool continuing = false) {
        plc->SetUpdatesPerStroke(2);
        StartStation();
        document.PrintSettings.PrintMode = PrintSettings::kLabelTextFiles;
        ShowF3();
        const CuttingJob job = document.Job;
        wxTEST_DIALOG(
            Press(CFormViewF3::kDownloadId),
            ConfirmPrepareWith({.Continuing = continuing, .CurrentGroupItem = -1, .Check = {}}));
        Update();  // the PLC takes the run's counters, then the first group
        Press(CFormViewF3::kAutomaticId);
        Update();  // the PLC takes the mode
        return job;
    }
    // Each group's labels once per sheet of each load: its label file has one header and a row
    // per part, sheet and load.
    void CheckLabelFiles(const CuttingJob& job, int sheets) {
        for (int group = 0; group < job.groupCount; ++group) {
            SCOPED_TRACE(group);
            const LabelFileRows file = ReadLabelFile(
                folder.Path() / "QLprint" / ("P1_Prn" + std::to_string(group + 1) + ".txt"));
            EXPECT_EQ(file.Headers, 1);
            EXPECT_EQ(file.Rows, sheets * SizesOf(job.sizeTexts[group]));
        }
    }

    PlannedPattern first{folder.Path() / "NCData" / "PLAN1" / "P1.ncp", 4, 600, 2};
    PlannedPattern second{folder.Path() / "NCData" / "PLAN1" / "P2.ncp", 2, 500, 1};
    std::unique_ptr<CKerfpilotDoc> reopened;  // the station started again
};

TEST_F(CuttingRun, TwoPatternsOfAPlanRunToTheirEndWithTheirLabels) {
    const fs::path pictures = folder.Path() / "postek";
    const PrinterOutput output(pictures);
    fs::create_symlink(fs::absolute(PrinterLibrary()), folder.Path() / kLabelPrinterLibraryName);
    StartStation();
    document.LabelTemplate.Template = PartLabel();
    document.PrinterCodes = BuildPrinterCodeTable();
    document.PrintSettings.PrintMode = PrintSettings::kLabelPrinter;
    ShowF3();
    const CuttingJob firstJob = document.Job;
    const LayerRecord firstLayer = document.Pattern.Layers.at(0);
    ASSERT_GE(firstJob.groupCount, 2);

    wxTEST_DIALOG(Press(CFormViewF3::kDownloadId), ConfirmPrepareContinuing());
    Update();  // the PLC takes the run's counters, then the first group
    ASSERT_EQ(document.DownloadActive, 1);
    EXPECT_EQ(document.Job.sheetsPerLoad, 2);
    EXPECT_EQ(document.RemainingPatterns.size(), 1u);
    Press(CFormViewF3::kAutomaticId);
    Update();  // the PLC takes the mode
    EXPECT_TRUE(plc->Marker(6, 1));

    std::vector<int> firstInFile{4};
    std::vector<int> firstInModel{4};
    const std::size_t firstBlocks = 2 * firstJob.groupCount;
    bool screenshotTaken = false;
    const auto runToTheEnd = [&] {
        for (int update = 0; update < 400 && (RunGoesOn() || update < 3); ++update) {
            Update();
            Note(firstInFile, RemainingInFile(first.Path));
            if (std::error_code error; fs::equivalent(document.PatternPath, first.Path, error)) {
                Note(firstInModel, document.Pattern.RemainingCount);
            }
            if (document.DownloadActive) {
                CheckScreenFollowsThePlc();
            }
            if (!screenshotTaken && plc->TakenGroups().size() == 3) {
                CheckScreenshot("f3_cutting_run");
                screenshotTaken = true;
            }
        }
    };
    // The first pattern's last load counted at once; the second starts from its own counters.
    const auto firstPatternDone = [&] {
        EXPECT_EQ(SheetCounters(), (std::vector<std::string>{"4", "4", "0"}));
        EXPECT_EQ(RemainingInFile(first.Path), 0);
    };
    const auto secondPatternTaken = [&] {
        EXPECT_EQ(SheetCounters(), (std::vector<std::string>{"2", "0", "2"}));
        EXPECT_FALSE(win::FindControl(F3(), CFormViewF3::kSkipId)->IsEnabled());
    };
    wxTEST_DIALOG(
        runToTheEnd(),
        ExpectMessageBoxAfter(firstPatternDone, wxID_YES, "是否切换到下一图案？", "连续图案加工"),
        ConfirmPrepareContinuing(secondPatternTaken),
        ExpectMessageBoxAfter([&] { CheckRunEnded(2); }, wxID_OK, "所有图案已加工完成！",
                              "连续图案加工"));
    CheckRunEnded(2);

    const CuttingJob& secondJob = document.Job;

    std::vector<opc::GroupBlock> expected = RunBlocks(firstJob, 2);
    const auto secondBlocks = RunBlocks(secondJob, 1);
    expected.insert(expected.end(), secondBlocks.begin(), secondBlocks.end());
    ASSERT_EQ(plc->TakenGroups().size(), firstBlocks + secondBlocks.size());
    EXPECT_EQ(TakenBlocks(), expected);

    // One label per part, sheet and load.
    const std::vector<fs::path> printed = output.Pictures();
    EXPECT_EQ(printed.size(), static_cast<std::size_t>(
                                  4 * LabelsPerSheet(firstJob, firstLayer) +
                                  2 * LabelsPerSheet(secondJob, document.Pattern.Layers.at(0))));
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(DecodeBarcodes(printed.front()), std::vector<std::string>{"7100"});

    EXPECT_EQ(firstInFile, (std::vector<int>{4, 2, 0}));
    EXPECT_EQ(firstInModel, (std::vector<int>{4, 2, 0}));
    EXPECT_EQ(RemainingInFile(second.Path), 0);
    EXPECT_EQ(document.Pattern.RemainingCount, 0);
    EXPECT_TRUE(Logged("开始下载数据:PLAN1_P1"));
    EXPECT_TRUE(Logged("开始下载数据:PLAN1_P2"));
    EXPECT_EQ(Text(CFormViewF3::kDownloadId), "下载数据");
    Update();
    EXPECT_TRUE(plc->Marker(6, 0));  // back in manual mode
    EXPECT_FALSE(plc->Marker(6, 1));
    EXPECT_EQ(LinkLed(), led::kGreen);
    EXPECT_TRUE(screenshotTaken);
}

// The run begins at the plan's second pattern: the first pattern's sheets come next, and only
// then is every pattern done.
TEST_F(CuttingRun, ARunBegunAtTheSecondPatternGoesOnWithTheFirstBeforeItEnds) {
    StartStation();
    document.PrintSettings.PrintMode = PrintSettings::kLabelTextFiles;
    ASSERT_EQ(document.ReadPattern(second.Path), 1);
    ShowF3();
    wxTEST_DIALOG(Press(CFormViewF3::kDownloadId), ConfirmPrepareContinuing());
    Update();  // the PLC takes the run's counters, then the first group
    EXPECT_TRUE(document.RemainingPatterns.empty());
    Press(CFormViewF3::kAutomaticId);
    Update();  // the PLC takes the mode
    const auto runToTheEnd = [&] {
        for (int update = 0; update < 600 && (RunGoesOn() || update < 3); ++update) {
            Update();
        }
    };
    wxTEST_DIALOG(runToTheEnd(), ExpectMessageBox(wxID_YES, "是否切换到下一图案？", "连续图案加工"),
                  ConfirmPrepareContinuing(),
                  ExpectMessageBox(wxID_OK, "所有图案已加工完成！", "连续图案加工"));
    EXPECT_EQ(RemainingInFile(second.Path), 0);
    EXPECT_EQ(RemainingInFile(first.Path), 0);
    CheckRunEnded(4);
    CheckScreenshot("f3_run_finished");
}

// The continuing run goes on with the next pattern once the PLC has cut the first pattern's last
// group, its labels printed, and asks again, though a lost link or a missed poll hid the one
// update of VW10 = 0 after that group.
class ContinuingRunFaults : public CuttingRun, public ::testing::WithParamInterface<Fault> {};

TEST_P(ContinuingRunFaults, TheNextPatternFollowsTheLastGroupCutAndLabelled) {
    const CuttingJob firstJob = StartTextRun(true);
    FaultInjector fault(*plc, {GetParam(), Point::kAtGroupEnd}, 2 * firstJob.groupCount - 1);
    const auto firstPatternDone = [&] {
        EXPECT_TRUE(fault.Injected());
        EXPECT_EQ(TakenBlocks(), RunBlocks(firstJob, 2));
        EXPECT_EQ(plc->Word(10), 2);
        EXPECT_FALSE(plc->Marker(14, 1));
        CheckLabelFiles(firstJob, 2 * 2);
    };
    const auto runToTheEnd = [&] {
        for (int update = 0; update < 600 && (RunGoesOn() || update < 3); ++update) {
            fault.BeforeUpdate();
            Update();
        }
    };
    wxTEST_DIALOG(
        runToTheEnd(),
        ExpectMessageBoxAfter(firstPatternDone, wxID_YES, "是否切换到下一图案？", "连续图案加工"),
        ConfirmPrepareContinuing(),
        ExpectMessageBox(wxID_OK, "所有图案已加工完成！", "连续图案加工"));
    EXPECT_EQ(RemainingInFile(first.Path), 0);
    EXPECT_EQ(RemainingInFile(second.Path), 0);
    CheckRunEnded(2);
}

INSTANTIATE_TEST_SUITE_P(, ContinuingRunFaults,
                         ::testing::Values(Fault::kLinkDrop, Fault::kMissedPoll),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                             return Name({info.param, Point::kAtGroupEnd});
                         });

// Nothing is written to the PLC or into a label file for a pattern whose sheets are all cut.
TEST_F(CuttingRun, APatternWithNoSheetsLeftIsRefusedOnF3AndF4) {
    StartStation();
    document.PrintSettings.PrintMode = PrintSettings::kLabelTextFiles;
    document.Pattern.RemainingCount = 0;
    ASSERT_EQ(document.WritePattern(), 1);
    ShowF3();
    plc->ClearJournal();
    wxTEST_DIALOG(Press(CFormViewF3::kDownloadId),
                  ExpectMessageBox(wxID_OK, kNoSheetsLeftText, "下载数据"));
    EXPECT_EQ(document.DownloadActive, 0);
    EXPECT_EQ(Text(CFormViewF3::kDownloadId), "下载数据");

    frame->SwitchView(static_cast<win::LParam>(ScreenId::F4));
    wxWindow& f4 = *frame->ActiveScreen();
    wxWindow& simulateButton = *win::FindControl(f4, CFormViewF4::kSimulateId);
    const wxString idle = simulateButton.GetLabel();
    wxCommandEvent simulate(wxEVT_BUTTON, CFormViewF4::kSimulateId);
    wxTEST_DIALOG(f4.GetEventHandler()->ProcessEvent(simulate),
                  ExpectMessageBox(wxID_OK, kNoSheetsLeftText, "仿真"));
    EXPECT_EQ(simulateButton.GetLabel(), idle);  // no run began
    for (int update = 0; update < 5; ++update) {
        Update();
    }
    EXPECT_TRUE(plc->Writes().empty());
    EXPECT_FALSE(fs::exists(folder.Path() / "QLprint"));
}

TEST_F(CuttingRun, F4OpensWithTheRemnantLast) {
    MachineStation::Start<CFormViewF4>(ScreenId::F4);
    wxWindow& f4 = *frame->ActiveScreen();
    EXPECT_TRUE(
        static_cast<wxRadioButton*>(win::FindControl(f4, CFormViewF4::kRemnantLastId))->GetValue());
    EXPECT_FALSE(static_cast<wxRadioButton*>(win::FindControl(f4, CFormViewF4::kRemnantFirstId))
                     ->GetValue());
}

TEST_F(CuttingRun, ANewDownloadAfterAStopGoesOnFromTheCurrentGroup) {
    const CuttingJob job = StartTextRun();
    RunUntilTaken(1);
    Press(CFormViewF3::kManualId);
    Update();                         // the PLC takes the mode
    Press(CFormViewF3::kDownloadId);  // stop
    ASSERT_EQ(document.DownloadActive, 0);
    for (int update = 0; update < 10; ++update) {
        Update();  // the PLC cuts its group and asks in vain
    }
    ASSERT_EQ(plc->TakenGroups().size(), 1u);
    EXPECT_EQ(Text(1243), "2");
    EXPECT_EQ(document.Job.currentGroup, 1);

    wxTEST_DIALOG(
        Press(CFormViewF3::kDownloadId),
        ConfirmPrepareWith({.CurrentGroupItem = 1, .Check = {}}));  // group 2, as F3 shows
    Update();  // the PLC takes the run's counters, then the first group
    ASSERT_EQ(document.DownloadActive, 1);
    EXPECT_EQ(plc->Word(18), 1);
    Press(CFormViewF3::kAutomaticId);
    Update();  // the PLC takes the mode
    RunToTheEnd();
    EXPECT_EQ(TakenBlocks(), RunBlocks(job, 2));
    CheckLabelFiles(job, 2 * 2);
    EXPECT_EQ(RemainingInFile(first.Path), 0);
}

TEST_F(CuttingRun, AStationClosedMidPatternStartsAgainWithTheSheetsLeft) {
    StartTextRun();
    RunUntilTaken(3);  // the first load cut, the second begun
    frame->Destroy();
    wxTheApp->ProcessIdle();
    frame = nullptr;
    document.OnCloseDocument();
    EXPECT_EQ(document.Plc.Connected, 0);
    EXPECT_EQ(RemainingInFile(first.Path), 2);

    reopened = std::make_unique<CKerfpilotDoc>(defaults);
    frame = CreateStationWindows(*reopened, StationScreens());
    ShowStationFrame(*frame);
    ASSERT_EQ(reopened->ReadPattern(first.Path), 1);
    EXPECT_EQ(reopened->Pattern.RemainingCount, 2);
    frame->SwitchView(static_cast<win::LParam>(ScreenId::F3));
    Update();
    EXPECT_TRUE(F3().Controller().Run().CutPatternLoaded());
    EXPECT_EQ(reopened->Job.totalSheets, 4);
    EXPECT_EQ(reopened->Job.remainingSheets, 2);
}

// Stopped once the first group was cut, the pattern's cutting information cleared on F2 (its
// count stays as it was): the next download proposes the first group, and no position is kept.
TEST_F(CuttingRun, AfterClearingThePatternsCuttingInformationTheNextDownloadStartsAtGroupOne) {
    plc->SetUpdatesPerStroke(2);
    StartStation();
    document.PrintSettings.PrintMode = PrintSettings::kLabelTextFiles;
    ShowF3();
    wxTEST_DIALOG(Press(CFormViewF3::kDownloadId), ConfirmPrepare());
    Update();  // the PLC takes the run's counters, then the first group
    RunUntilTaken(1);
    Press(CFormViewF3::kDownloadId);  // stop
    ASSERT_EQ(document.DownloadActive, 0);
    for (int update = 0; update < 100 && (plc->Word(10) != 2 || plc->Marker(30, 0)); ++update) {
        Update();  // the saw ends the group it holds
    }
    ASSERT_EQ(RemainingInFile(first.Path), 4);  // nothing counted off: the clear changes no count

    frame->SwitchView(static_cast<win::LParam>(ScreenId::F2));
    Update();
    auto& f2 = *dynamic_cast<CFormViewF2*>(frame->ActiveScreen());
    wxTEST_DIALOG(
        f2.Plans().OnPlanTreeCommand(tree_command::kPatternClearProgress),
        ExpectMessageBox(wxID_YES, "清除加工状态信息过程不可逆，是否继续？", "清除加工状态信息"));
    EXPECT_FALSE(fs::exists(folder.Path() / "ini" / "runposition.txt"));

    frame->SwitchView(static_cast<win::LParam>(ScreenId::F3));
    Update();
    std::string proposed;
    wxTEST_DIALOG(Press(CFormViewF3::kDownloadId),
                  ConfirmPrepareWith({.Check = {}, .ProposedCurrentGroup = &proposed}));
    Update();  // the PLC takes the run's counters, then the first group
    EXPECT_EQ(proposed, "1");
    Press(CFormViewF3::kDownloadId);  // stop
}

// Label text files on a full disk during a run: the fault line says so, the saw waits with the
// label request set; once there is room the labels are written once and the run goes on to its
// end.
TEST_F(CuttingRun, LabelsThatCannotBeWrittenHoldTheSawUntilThereIsRoom) {
    fs::create_directories(folder.Path() / "QLprint");
    const CuttingJob job = StartTextRun();
    {
        const FullFileSystem full(folder.Path() / "QLprint");
        if (!full.Failure().empty()) {
            GTEST_SKIP() << full.Failure();
        }
        for (int update = 0; update < 60 && !plc->Marker(14, 1); ++update) {
            Update();
        }
        for (int update = 0; update < 20; ++update) {
            Update();
        }
        EXPECT_TRUE(plc->Marker(14, 1));
        EXPECT_EQ(plc->TakenGroups().size(), 1u);
        EXPECT_EQ(F3().StatusRow().FaultLine().Text(), "故障：标签打印失败，标签文件未能写入");
        EXPECT_EQ(LogLinesWith("标签打印失败：标签文件未能写入："), 1);
        CheckScreenshot("f3_labels_not_written");
    }
    // The labels are tried again no sooner than the retry time after the last failure.
    document.Run().SetClock(
        [] { return std::chrono::steady_clock::now() + StationRun::kOwedLabelsRetry; });
    // The saw waits for them and sends nothing new: the frame's clock brings the next try.
    RunToTheEnd([this] { document.Run().OnClockTick(); });
    CheckLabelFiles(job, 2 * 2);
    EXPECT_EQ(RemainingInFile(first.Path), 0);
}

// A CUPS scheduler that never answers (SIGSTOP) in printer mode: the prepare dialog opens
// without waiting for it, the first load's labels are waited for while F3 goes on repainting;
// the failure is logged and on the fault line, and the labels stay owed until the scheduler
// answers again, when F3 prints them by itself.
TEST_F(CuttingRun, ASilentSchedulerLeavesTheLabelsOwedWhileF3GoesOnRepainting) {
    TestCupsScheduler scheduler;
    ASSERT_TRUE(scheduler.Running());
    scheduler.AddLabelQueue("POSTEK_G3106");  // found by the library's fallback name
    fs::create_symlink(fs::absolute(PrinterLibrary()), folder.Path() / kLabelPrinterLibraryName);
    plc->SetUpdatesPerStroke(2);
    StartStation();
    document.LabelTemplate.Template = PartLabel();
    document.PrinterCodes = BuildPrinterCodeTable();
    ShowF3();
    scheduler.Freeze();
    {
        const RepaintWatch watch(F3());
        wxTEST_DIALOG(Press(CFormViewF3::kDownloadId),
                      ConfirmPrepareWith({.PrintModeId = CPrepareCuttingDialog::kLabelPrinterId}));
        Update();  // the PLC takes the run's counters, then the first group
        const int paintsWhilePrinting = watch.PaintsDuring([&] {
            Press(CFormViewF3::kAutomaticId);
            Update();  // the PLC takes the mode
            for (int update = 0; update < 60 && !plc->Marker(14, 1); ++update) {
                Update();
            }
            for (int update = 0; update < 3; ++update) {
                Update();
            }
        });
        EXPECT_GE(paintsWhilePrinting, kPaintsThroughAWait);
    }
    EXPECT_TRUE(plc->Marker(14, 1));
    EXPECT_EQ(plc->TakenGroups().size(), 1u);
    EXPECT_EQ(F3().StatusRow().FaultLine().Text(), "故障：标签打印失败，标签未能打印");
    // No queue could be asked for while the scheduler was silent: the fallback name, named alone.
    EXPECT_EQ(LogLinesWith("标签打印失败：打印机端口无法打开（POSTEK G-3106）"), 1);
    CheckScreenshot("f3_labels_not_printed");

    // Tried again by the station's run whatever screen is shown, with no update of the PLC: out,
    // the request and the fault cleared; the other screen said so meanwhile.
    frame->SwitchView(static_cast<win::LParam>(ScreenId::F9));
    const auto faultLine = [&] {
        return dynamic_cast<CStatusScreen&>(*frame->ActiveScreen()).StatusRow().FaultLine().Text();
    };
    EXPECT_EQ(faultLine(), "故障：标签打印失败，标签未能打印");
    scheduler.Thaw();
    for (int wait = 0; wait < 200 && plc->Marker(14, 1); ++wait) {
        Settle(100);
    }
    EXPECT_FALSE(plc->Marker(14, 1));
    EXPECT_NE(faultLine(), "故障：标签打印失败，标签未能打印");
    ASSERT_TRUE(scheduler.WaitForJobsDone());
    EXPECT_GT(EplLabelCount(scheduler.PrinterOutput("POSTEK_G3106")), 0);
}

TEST_F(CuttingRun, ARunWhileAnotherScreenIsShownPrintsEveryLoadsLabels) {
    const CuttingJob job = StartTextRun();
    RunUntilTaken(1);
    frame->SwitchView(static_cast<win::LParam>(ScreenId::F9));
    const auto runs = [&] {
        return document.DownloadActive || plc->Word(10) != 2 || plc->Marker(30, 0);
    };
    for (int update = 0; update < 600 && runs(); ++update) {
        Update();
    }
    EXPECT_FALSE(runs());
    EXPECT_EQ(TakenBlocks(), RunBlocks(job, 2));
    CheckLabelFiles(job, 2 * 2);
    EXPECT_EQ(RemainingInFile(first.Path), 0);
}

// The station as a site without a saw runs it: its own simulated S7-200, started with the
// station, cutting each stroke in the updates ini/plcstroke.txt gives and updating on the
// station's timers; the operator taps the screen. The first pattern is one load of two sheets
// whose last group takes three strokes.
class SiteCuttingRun : public CuttingRun {
protected:
    static constexpr const char* kEndText = "全部数据加工完毕！";

    void SetUp() override {
        CuttingRun::SetUp();
        first.Sheets = 2;
        first.Parts = 3;
        folder.WriteFile("ini/plcstroke.txt", "8\r\n");
        server = std::make_unique<SimulatedPlcServer>();
        StartStation();
        document.PrintSettings.PrintMode = PrintSettings::kLabelTextFiles;
        ShowScreenByTap(3);
        TapManualMode();
        ASSERT_TRUE(F3().Controller().Run().CutPatternLoaded());
    }
    void TearDown() override {
        CuttingRun::TearDown();
        frame = nullptr;
        document.OnCloseDocument();  // the link goes before its server
        server.reset();
    }

    opc::SimulatedS7200& Saw() const { return server->Plc(); }
    wxWindow& Control(int id) const { return *win::FindControl(F3(), id); }
    // 手动方式 tapped on F3, until the PLC shows the machine in it: a download asks for it.
    void TapManualMode() {
        Tap(Control(CFormViewF3::kManualId));
        ASSERT_TRUE(RunUntil([&] {
            std::lock_guard lock(document.Plc.ImageLock);
            return (document.Image.MB[6] & 3) == 1;  // M6.0 set, M6.1 clear
        }));
    }
    void ShowScreenByTap(int key) {
        auto& shown = dynamic_cast<CStatusScreen&>(*frame->ActiveScreen());
        Tap(shown.StatusRow().FunctionButton(key - 1));
    }
    std::string WorkState() const { return Utf8(F3().StatusRow().WorkStateLine().GetLabel()); }

    // The station and its saw run until done holds, watched after every pass of events; false
    // when that takes longer than a minute.
    static bool RunUntil(
        const std::function<bool()>& done, const std::function<void()>& watch = [] {}) {
        const wxLongLong until = wxGetLocalTimeMillis() + 60000;
        while (!done()) {
            if (wxGetLocalTimeMillis() > until) {
                return false;
            }
            wxYield();
            wxTheApp->ProcessPendingEvents();
            watch();
            wxMilliSleep(2);
        }
        return true;
    }

    // The saw holds the block it took last and cuts it.
    bool SawCuts(std::size_t blocks) const {
        return Saw().TakenGroups().size() == blocks && Saw().Word(10) == 1;
    }
    int StrokesLeft() const {
        float left = 0.0f;
        for (int cut = 0; cut < kPlcMainCuts; ++cut) {
            left += Saw().Real(556 + 4 * cut);
        }
        return static_cast<int>(left);
    }
    // The saw has cut every block it was given to its last stroke.
    bool SawDone(std::size_t blocks) const {
        return Saw().TakenGroups().size() == blocks && Saw().Word(10) != 1 &&
               !Saw().Marker(30, 0) && StrokesLeft() == 0;
    }

    // The end message, the red download lamp and 下载数据 come together, and only once the saw
    // has cut the run's blocks; the first disagreement is reported.
    void WatchTheEnd(std::size_t blocks, std::string& disagreement) const {
        const bool message = WorkState() == kEndText;
        const bool lampRed = F3().StatusRow().CuttingLed().State().ColourCode() == led::kRed;
        const bool offered = Text(CFormViewF3::kDownloadId) == "下载数据";
        if (disagreement.empty() &&
            (message != lampRed || message != offered || (message && !SawDone(blocks)))) {
            disagreement = text::FormatC(
                "message %d, lamp red %d, 下载数据 %d with %d of %d blocks taken, VW10 %d", message,
                lampRed, offered, static_cast<int>(Saw().TakenGroups().size()),
                static_cast<int>(blocks), Saw().Word(10));
        }
    }

    // No sheet is counted off, in the pattern file or as 已加工数量, before the saw has cut the
    // last group of its load; the first disagreement is reported.
    void WatchTheSheetsDone(const CuttingJob& job, std::string& disagreement) const {
        const int loadsCut = (groupsCutBefore + Saw().FinishedGroups()) / job.groupCount;
        const int sheetsCut = std::min(loadsCut * job.sheetsPerLoad, job.totalSheets);
        const int inFile = job.totalSheets - RemainingInFile(first.Path);
        const int shown = std::stoi(Text(1342));
        if (disagreement.empty() && (inFile > sheetsCut || shown > sheetsCut)) {
            disagreement = text::FormatC("%d sheets done in the file, %d shown, %d cut", inFile,
                                         shown, sheetsCut);
        }
    }

    std::unique_ptr<SimulatedPlcServer> server;
    int groupsCutBefore = 0;  // by an earlier start of the station
};

TEST_F(SiteCuttingRun, ARunOfOnePatternEndsOnlyOnceTheSawHasCutItsLastGroup) {
    const CuttingJob job = document.Job;
    const std::size_t blocks = job.groupCount;
    wxTEST_DIALOG(Tap(Control(CFormViewF3::kDownloadId)), ConfirmPrepare());
    ASSERT_TRUE(RunUntil([&] { return document.DownloadActive == 1; }));
    ASSERT_EQ(Text(CFormViewF3::kDownloadId), "停止下载");

    std::string disagreement;
    std::string sheetsDisagreement;
    bool lastGroupWatched = false;  // the saw seen cutting the last group, the run still on
    ASSERT_TRUE(RunUntil([&] { return WorkState() == kEndText; },
                         [&] {
                             WatchTheEnd(blocks, disagreement);
                             WatchTheSheetsDone(document.Job, sheetsDisagreement);
                             lastGroupWatched =
                                 lastGroupWatched || (SawCuts(blocks) && WorkState() != kEndText);
                         }));
    EXPECT_EQ(disagreement, "");
    EXPECT_EQ(sheetsDisagreement, "");
    EXPECT_TRUE(lastGroupWatched);
    EXPECT_TRUE(SawDone(blocks));
    EXPECT_EQ(document.DownloadActive, 0);
    EXPECT_FALSE(Control(CFormViewF3::kSkipId).IsEnabled());
    CheckRunEnded(2);
    CheckLabelFiles(job, 2);
    EXPECT_EQ(RemainingInFile(first.Path), 0);
    CheckScreenshot("f3_run_end");
}

// The operator opens the next pattern while the run goes on, stops it during its last group and
// asks for a download: refused while the saw cuts, nothing written to it; the last group is cut
// and labelled whole, and the next download takes the pattern opened.
TEST_F(SiteCuttingRun, ADownloadDuringTheLastGroupsCutIsRefusedAndTheGroupIsCutWhole) {
    const CuttingJob job = document.Job;
    const std::size_t blocks = job.groupCount;
    // The saw waits with the last group in hand, none of its strokes made, until released.
    Saw().HoldStrokesOfGroup(static_cast<int>(blocks));
    wxTEST_DIALOG(Tap(Control(CFormViewF3::kDownloadId)), ConfirmPrepare());
    ShowScreenByTap(2);
    ASSERT_EQ(document.ReadPattern(second.Path), 1);  // opened on F2
    ShowScreenByTap(3);
    EXPECT_EQ(F3().Controller().Run().CutPatternPath(), first.Path);

    ASSERT_TRUE(RunUntil([&] { return SawCuts(blocks) && StrokesLeft() == first.Parts; }));
    Tap(Control(CFormViewF3::kDownloadId));  // stop
    ASSERT_EQ(document.DownloadActive, 0);
    const std::size_t writes = Saw().Writes().size();
    bool sawCutMeanwhile = false;
    wxTEST_DIALOG(
        Tap(Control(CFormViewF3::kDownloadId)),
        ExpectMessageBoxAfter([&] { sawCutMeanwhile = SawCuts(blocks); }, wxID_OK,
                              "锯机仍在加工当前组，请等待加工完毕后再下载数据！", "下载数据"));
    EXPECT_TRUE(sawCutMeanwhile);
    for (std::size_t i = writes; i < Saw().Writes().size(); ++i) {
        EXPECT_EQ(Saw().Writes()[i].Item, "M14.1");  // only the clear of its label request
    }
    EXPECT_EQ(document.DownloadActive, 0);
    Saw().ReleaseStrokes();

    ASSERT_TRUE(RunUntil([&] { return SawDone(blocks) && Saw().Word(10) == 2; }));
    EXPECT_EQ(Saw().TakenGroups().size(), blocks);
    CheckLabelFiles(job, 2);
    EXPECT_EQ(RemainingInFile(first.Path), 0);
    EXPECT_EQ(RemainingInFile(second.Path), second.Sheets);

    wxTEST_DIALOG(Tap(Control(CFormViewF3::kDownloadId)), ConfirmPrepare());
    EXPECT_EQ(F3().Controller().Run().CutPatternPath(), second.Path);
    ASSERT_TRUE(RunUntil([&] { return Saw().TakenGroups().size() == blocks + 1; }));
    EXPECT_EQ(TakenBlocksOf(Saw()).back(), RunBlocks(document.Job, 1).front());
    Tap(Control(CFormViewF3::kDownloadId));  // stop
}

// Stopped while the saw cuts the first group, the screen shown again meanwhile: the prepare
// dialog proposes the second group, and the saw goes on with it.
TEST_F(SiteCuttingRun, AfterAStopThePrepareDialogProposesTheFirstGroupNotYetCut) {
    const CuttingJob job = document.Job;
    ASSERT_GE(job.groupCount, 2);
    wxTEST_DIALOG(Tap(Control(CFormViewF3::kDownloadId)), ConfirmPrepare());
    ASSERT_TRUE(RunUntil([&] { return SawCuts(1); }));
    Tap(Control(CFormViewF3::kDownloadId));  // stop
    ShowScreenByTap(9);
    ShowScreenByTap(3);
    ASSERT_TRUE(RunUntil([&] { return SawDone(1) && Saw().Word(10) == 2; }));

    std::string proposed;
    wxTEST_DIALOG(Tap(Control(CFormViewF3::kDownloadId)),
                  ConfirmPrepareWith({.Check = {}, .ProposedCurrentGroup = &proposed}));
    EXPECT_EQ(proposed, "2");
    ASSERT_TRUE(RunUntil([&] { return Saw().TakenGroups().size() == 2; }));
    EXPECT_EQ(Saw().Word(18), 1);
    EXPECT_EQ(TakenBlocksOf(Saw())[1], RunBlocks(job, 1)[1]);
    Tap(Control(CFormViewF3::kDownloadId));  // stop
}

// One pattern of two loads through a fault, its labels as text files.
class CuttingRunFaults : public CuttingRun, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CuttingRunFaults, TheRunGoesOnThroughTheFaultToItsEnd) {
    const CuttingJob job = StartTextRun();
    FaultInjector fault(*plc, GetParam());
    bool redDuringFault = false;
    RunToTheEnd([&] {
        redDuringFault = redDuringFault || (fault.Injected() && LinkLed() == led::kRed);
        fault.BeforeUpdate();
    });
    ASSERT_TRUE(fault.Injected());
    EXPECT_EQ(TakenBlocks(), RunBlocks(job, 2));
    CheckLabelFiles(job, 2 * 2);  // two loads of two sheets
    EXPECT_EQ(RemainingInFile(first.Path), 0);
    EXPECT_EQ(document.Pattern.RemainingCount, 0);
    EXPECT_EQ(Text(CFormViewF3::kDownloadId), "下载数据");
    // The lamp shows the link alone: a refused write stands on the fault line, and a missed poll
    // is no failure.
    const bool faultShows =
        GetParam().fault == Fault::kLinkDrop || GetParam().fault == Fault::kRestart;
    EXPECT_EQ(redDuringFault, faultShows);
    EXPECT_EQ(LinkLed(), led::kGreen);
}

INSTANTIATE_TEST_SUITE_P(, CuttingRunFaults, ::testing::ValuesIn(AllFaultCases()), FaultCaseName);

// 跳过当前组 pressed once, at one of the updates from the saw taking the second group to past its
// end (the parameter): while the saw cuts it, the group is replaced and its labels printed; once
// the saw has cut it, nothing is skipped. Either way each group's labels are printed once a sheet.
class SkipAroundAGroupsEnd : public CuttingRun, public ::testing::WithParamInterface<int> {};

TEST_P(SkipAroundAGroupsEnd, PrintsEveryGroupsLabelsOnce) {
    const CuttingJob job = StartTextRun();
    RunUntilTaken(2);
    for (int update = 0; update < GetParam(); ++update) {
        Update();
    }
    ASSERT_EQ(plc->TakenGroups().size(), 2u);  // the press comes before the next group is sent
    if (win::FindControl(F3(), CFormViewF3::kSkipId)->IsEnabled()) {
        Press(CFormViewF3::kSkipId);
    }
    RunToTheEnd();
    CheckLabelFiles(job, 2 * 2);
    EXPECT_EQ(RemainingInFile(first.Path), 0);
}

INSTANTIATE_TEST_SUITE_P(, SkipAroundAGroupsEnd, ::testing::Range(0, 6));

// The clear of the label request for the run's last group refused twice, the run then at its
// end and the PLC resting: the clear is written again until the PLC shows the request clear,
// and the labels are printed once.
TEST_F(SiteCuttingRun, ARefusedClearAtTheRunsEndIsWrittenAgainUntilThePlcTakesIt) {
    const CuttingJob job = document.Job;
    const std::size_t blocks = job.groupCount;
    wxTEST_DIALOG(Tap(Control(CFormViewF3::kDownloadId)), ConfirmPrepare());
    ASSERT_TRUE(RunUntil([&] { return SawCuts(blocks); }));
    Saw().RefuseWrites("M14.1", 2);
    ASSERT_TRUE(RunUntil([&] { return WorkState() == kEndText; }));
    EXPECT_TRUE(RunUntil([&] { return !Saw().Marker(14, 1) && Saw().Word(10) == 2; }));
    for (int pass = 0; pass < 20; ++pass) {
        Settle(50);  // the clock ticks on: nothing more is printed or written
    }
    EXPECT_FALSE(Saw().Marker(14, 1));
    CheckLabelFiles(job, 2);
}

// The station as a child process of this test on one program folder: started, a run of three
// loads begun, killed with SIGKILL while the saw cuts a block, then started again. The stages run
// as disabled tests of this program in the child.
constexpr const char* kStageVariable = "KP_KILLED_STATION_STAGE";
constexpr const char* kKilledBlockVariable = "KP_KILLED_AT_BLOCK";
constexpr const char* kSawNote = "saw.txt";  // blocks the saw took and cut, for the parent
// Set: the run prints on the label printer (打印输出) instead of writing label files.
constexpr const char* kPrinterModeVariable = "KP_KILLED_IN_PRINTER_MODE";
constexpr const char* kLabelCountNote = "labels.txt";  // the pattern's labels, for the parent

class KilledStation : public SiteCuttingRun {
protected:
    void SetUp() override {
        if (!std::getenv(kStageVariable)) {
            GTEST_SKIP() << "a stage of KilledStationTest.EveryGroupIsCutAndLabelledOnce";
        }
        CuttingRun::SetUp();
        first.Sheets = 6;  // three loads of two
        first.Parts = 3;
        folder.WriteFile("ini/plcstroke.txt", "4\r\n");
        server = std::make_unique<SimulatedPlcServer>();
        if (Stage() == "first") {
            StartStation();
        } else {
            MachineStation::Start<CStationScreen>(ScreenId::F9);
            document.NCDataRoot = folder.Path() / "NCData";
            ASSERT_EQ(document.ReadPattern(first.Path), 1);
        }
        // A fresh program folder: the first start's prepare dialog chooses the print mode, which
        // the next start must keep for the labels it still owes.
        if (PrinterMode()) {  // the parent links the printer library into the folder
            document.LabelTemplate.Template = PartLabel();
            document.PrinterCodes = BuildPrinterCodeTable();
        }
        ShowScreenByTap(3);
        TapManualMode();
        ASSERT_TRUE(F3().Controller().Run().CutPatternLoaded());
    }

    static std::string Stage() { return std::getenv(kStageVariable); }
    static bool PrinterMode() { return std::getenv(kPrinterModeVariable) != nullptr; }
    static ConfirmPrepareWith ConfirmPrepareWithTheRunsMode() {
        return PrinterMode()
                   ? ConfirmPrepareWith({.PrintModeId = CPrepareCuttingDialog::kLabelPrinterId})
                   : ConfirmPrepareWithLabelFiles();
    }
    static int KilledBlock() { return std::atoi(std::getenv(kKilledBlockVariable)); }

    void NoteTheSaw() const {
        files::ReplaceFile(folder.Path() / kSawNote, std::to_string(Saw().TakenGroups().size()) +
                                                         " " +
                                                         std::to_string(Saw().FinishedGroups()));
    }

    // The next start's download answered as the operator does, every few tenths of a second:
    // the message saying where the run stopped with Enter (looked at once, saved as shot where
    // screenshots are wanted), the prepare dialog with OK, its proposed group kept.
    static void AnswerTheNextStart(wxTimer& timer, std::string& proposed, bool& messageShown,
                                   const std::string& shot) {
        timer.Bind(wxEVT_TIMER, [&proposed, &messageShown, shot](wxTimerEvent&) {
            for (const ShownWindow& window : ShownTopLevelWindows()) {
                if (window.Title == "下载数据" && !messageShown) {
                    messageShown = true;
                    if (const char* shots = std::getenv("KP_SCREENSHOT_DIR")) {
                        const std::string file = std::string(shots) + "/" + shot;
                        EXPECT_EQ(std::system(("import -window root '" + file + "'").c_str()), 0);
                    }
                    EXPECT_TRUE(window.OnScreen());
                    wxUIActionSimulator keys;
                    keys.MouseMove(window.X + window.Width / 2, window.Y + window.Height / 2);
                    keys.Char(WXK_RETURN);
                }
            }
            for (wxWindow* window : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<CPrepareCuttingDialog*>(window);
                if (dialog && dialog->IsModal()) {
                    proposed =
                        Utf8(static_cast<wxComboBox*>(
                                 win::FindControl(*dialog, CPrepareCuttingDialog::kCurrentGroupId))
                                 ->GetValue());
                    for (int press = 0; press < 2; ++press) {
                        wxCommandEvent ok(wxEVT_BUTTON, CPrepareCuttingDialog::kOkId);
                        win::FindControl(*dialog, CPrepareCuttingDialog::kOkId)
                            ->GetEventHandler()
                            ->ProcessEvent(ok);
                    }
                }
            }
        });
        timer.Start(300);
    }
};

TEST_F(KilledStation, DISABLED_FirstStartCutsUntilKilled) {
    wxTEST_DIALOG(Tap(Control(CFormViewF3::kDownloadId)), ConfirmPrepareWithLabelFiles());
    ASSERT_TRUE(RunUntil([&] { return document.DownloadActive == 1; }));
    std::string sheets;
    RunUntil([] { return false; },
             [&] {
                 NoteTheSaw();
                 WatchTheSheetsDone(document.Job, sheets);
                 ASSERT_EQ(sheets, "");
             });
}

// The message box shown for real and looked at, the prepare dialog answered as the operator does.
TEST_F(KilledStation, DISABLED_NextStartGoesOnWithTheFirstGroupNotYetCut) {
    const CuttingJob job = document.Job;
    const int killedBlock = KilledBlock();
    groupsCutBefore = killedBlock - 1;
    const AllowDialog real([](wxDialog&) { return true; });
    std::string proposed;
    bool messageShown = false;
    wxTimer answer;
    AnswerTheNextStart(answer, proposed, messageShown, "f3_run_stopped.png");
    Tap(Control(CFormViewF3::kDownloadId));
    answer.Stop();
    EXPECT_TRUE(messageShown);
    const int groupsPerLoad = job.groupCount;
    EXPECT_EQ(proposed, std::to_string((killedBlock - 1) % groupsPerLoad + 1));
    ASSERT_TRUE(RunUntil([&] { return document.DownloadActive == 1; }));
    const std::string stopped =
        text::FormatC("上次加工停在：图案 PLAN1_P1，第 3-4 块板%s，本次从第 %s 组开始。",
                      proposed == "1" ? "尚未加工完任何一组" : "已加工完第 1 组", proposed.c_str());
    EXPECT_TRUE(Logged(stopped));

    std::string sheets;
    ASSERT_TRUE(RunUntil([&] { return WorkState() == kEndText; },
                         [&] { WatchTheSheetsDone(document.Job, sheets); }));
    EXPECT_EQ(sheets, "");
    // This start cut the killed block and the ones after it, the first start the ones before.
    const auto all = RunBlocks(document.Job, 3);
    EXPECT_EQ(TakenBlocksOf(Saw()),
              std::vector<opc::GroupBlock>(all.begin() + killedBlock - 1, all.end()));
    CheckLabelFiles(document.Job, 6);
    EXPECT_EQ(RemainingInFile(first.Path), 0);
    CheckRunEnded(6);
}

// Killed while the saw cuts the middle load's first group, and while it cuts that load's last.
TEST(KilledStationTest, EveryGroupIsCutAndLabelledOnce) {
    for (const int killedBlock : {3, 4}) {
        SCOPED_TRACE(killedBlock);
        const TempAppFolder shared;
        const auto start = [&](const char* stage, const char* test) {
            return std::make_unique<ChildProgram>(
                fs::read_symlink("/proc/self/exe"),
                std::vector<std::string>{"--gtest_also_run_disabled_tests",
                                         std::string("--gtest_filter=KilledStation.") + test},
                std::map<std::string, std::string>{
                    {kSharedAppFolderVariable, shared.Path().string()},
                    {kStageVariable, stage},
                    {kKilledBlockVariable, std::to_string(killedBlock)}},
                shared.Path() / (std::string(stage) + ".err"));
        };
        auto firstStart = start("first", "DISABLED_FirstStartCutsUntilKilled");
        const std::string underTheSaw =
            std::to_string(killedBlock) + " " + std::to_string(killedBlock - 1);
        bool reached = false;
        for (int wait = 0; wait < 3000 && !reached; ++wait) {
            reached = ReadFileBytes(shared.Path() / kSawNote) == underTheSaw;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(reached) << ReadFileBytes(shared.Path() / kSawNote)
                             << firstStart->ErrorOutput();
        firstStart->Signal(SIGKILL);
        EXPECT_EQ(firstStart->WaitForEnd(std::chrono::seconds(10)), 128 + SIGKILL);
        EXPECT_EQ(RemainingInFile(shared.Path() / "NCData/PLAN1/P1.ncp"), 4);  // one load cut

        auto nextStart = start("next", "DISABLED_NextStartGoesOnWithTheFirstGroupNotYetCut");
        EXPECT_EQ(nextStart->WaitForEnd(std::chrono::seconds(120)), 0) << nextStart->ErrorOutput();
        EXPECT_EQ(RemainingInFile(shared.Path() / "NCData/PLAN1/P1.ncp"), 0);
    }
}

// The first start killed inside the handling of a group's label request, at a rename the parent
// chose; the saw, which dies with it, noted first.
TEST_F(KilledStation, DISABLED_FirstStartKilledAtAWrite) {
    killmoment::BeforeKill = [this] { NoteTheSaw(); };
    wxTEST_DIALOG(Tap(Control(CFormViewF3::kDownloadId)), ConfirmPrepareWithTheRunsMode());
    ASSERT_TRUE(RunUntil([&] { return document.DownloadActive == 1; }));
    RunUntil([] { return false; });
}

// The next start cuts every group the killed one's saw had not cut, once, and the label files
// end with every group's labels once per sheet.
TEST_F(KilledStation, DISABLED_NextStartCutsTheRestOnce) {
    std::istringstream note(ReadFileBytes(folder.Path() / kSawNote));
    std::size_t taken = 0;
    std::size_t finished = 0;
    ASSERT_TRUE(note >> taken >> finished);
    ASSERT_EQ(taken, finished);  // killed while the station served the saw's last group
    groupsCutBefore = static_cast<int>(finished);
    const AllowDialog real([](wxDialog&) { return true; });
    std::string proposed;
    bool messageShown = false;
    wxTimer answer;
    AnswerTheNextStart(answer, proposed, messageShown, "f3_killed_at_a_write.png");
    Tap(Control(CFormViewF3::kDownloadId));
    answer.Stop();
    std::string sheets;
    ASSERT_TRUE(RunUntil([&] { return WorkState() == kEndText; },
                         [&] { WatchTheSheetsDone(document.Job, sheets); }));
    EXPECT_EQ(sheets, "");
    const auto all = RunBlocks(document.Job, 3);
    ASSERT_LE(finished, all.size());
    EXPECT_EQ(TakenBlocksOf(Saw()),
              std::vector<opc::GroupBlock>(all.begin() + static_cast<long>(finished), all.end()));
    if (PrinterMode()) {
        const int labels = 6 * LabelsPerSheet(document.Job, document.Pattern.Layers.at(0));
        files::ReplaceFile(folder.Path() / kLabelCountNote, std::to_string(labels));
    } else {
        CheckLabelFiles(document.Job, 6);
    }
    EXPECT_EQ(RemainingInFile(first.Path), 0);
    CheckRunEnded(6);
}

// The first start killed at the write the environment names, then the next start to the run's
// end: the stages as child processes of this test on the shared program folder.
void KillAtAWriteAndStartAgain(
    std::map<std::string, std::string> environment, const fs::path& shared,
    const std::vector<std::string>& firstStartOnly = {},
    const std::function<void()>& betweenStarts = [] {}) {
    const auto start = [&](const char* stage, const char* test) {
        environment[kStageVariable] = stage;
        return std::make_unique<ChildProgram>(
            fs::read_symlink("/proc/self/exe"),
            std::vector<std::string>{"--gtest_also_run_disabled_tests",
                                     std::string("--gtest_filter=KilledStation.") + test},
            environment, shared / (std::string(stage) + ".err"));
    };
    auto firstStart = start("first", "DISABLED_FirstStartKilledAtAWrite");
    EXPECT_EQ(firstStart->WaitForEnd(std::chrono::seconds(120)), 128 + SIGKILL)
        << firstStart->ErrorOutput();
    environment.erase(killmoment::kRenameVariable);
    for (const std::string& variable : firstStartOnly) {
        environment.erase(variable);
    }
    betweenStarts();
    auto nextStart = start("next", "DISABLED_NextStartCutsTheRestOnce");
    EXPECT_EQ(nextStart->WaitForEnd(std::chrono::seconds(120)), 0) << nextStart->ErrorOutput();
}

// Killed with SIGKILL at each step of a group's label request, from the position saying the
// group is cut and its labels owed to the position past it, and as the next group goes: before and
// after the label file and each position (and, at a load's end, after its count in the pattern
// file). The groups come from a seeded draw (KP_KILL_SEED picks another). Over both starts every
// group is cut once and every label written once. The run's writes, counted from its start: the
// first position, then for each group its owed position, its label file, its position past it
// naming the request served, and that position again as the next group goes.
TEST(KilledStationTest, AKillAtAnyStepOfALabelRequestCutsAndLabelsEveryGroupOnce) {
    unsigned seed = 49;
    if (const char* chosen = std::getenv("KP_KILL_SEED")) {
        seed = static_cast<unsigned>(std::strtoul(chosen, nullptr, 10));
    }
    std::mt19937 random(seed);
    struct Step {
        int Write;  // of the group's four
        bool After;
    };
    const Step steps[] = {{0, true}, {1, false}, {1, true}, {2, false}, {2, true}, {3, true}};
    for (const Step& step : steps) {
        const int group = std::uniform_int_distribution(0, 4)(random);
        const int rename = 2 + 4 * group + step.Write;
        SCOPED_TRACE(text::FormatC("seed %u, group %d, %s write %d", seed, group,
                                   step.After ? "after" : "before", rename));
        const TempAppFolder shared;
        std::map<std::string, std::string> environment{
            {kSharedAppFolderVariable, shared.Path().string()},
            {killmoment::kRenameVariable, std::to_string(rename)}};
        if (step.After) {
            environment[killmoment::kAfterVariable] = "1";
        }
        KillAtAWriteAndStartAgain(environment, shared.Path());
    }
}

// The label folder made a plain file once the first load's labels are written (the position past
// its last group, the run's eighth write), the station killed with SIGKILL once the next group's
// labels are owed (its tenth, after the position as that group went), the folder put back, and the
// station started again: those labels come out then, once, below the first load's in their file.
// The size their file had could not be seen while the folder was a file, and is not taken for one.
TEST(KilledStationTest, LabelsOwedWhileTheLabelFolderWasAFileComeOutOnceItIsBack) {
    const TempAppFolder shared;
    const std::map<std::string, std::string> environment{
        {kSharedAppFolderVariable, shared.Path().string()},
        {killmoment::kLabelFolderAFileVariable, "8"},
        {killmoment::kRenameVariable, "10"},
        {killmoment::kAfterVariable, "1"}};
    const fs::path labels = shared.Path() / "QLprint";
    KillAtAWriteAndStartAgain(
        environment, shared.Path(), {killmoment::kLabelFolderAFileVariable}, [&] {
            const std::optional<RunPosition> owed = ReadRunPosition(RunPositionPath(shared.Path()));
            ASSERT_TRUE(owed && owed->LabelsOwed);
            EXPECT_EQ(owed->LabelFileSize, -1) << "no size while the folder is a file";
            ASSERT_TRUE(fs::is_regular_file(labels));
            fs::remove(labels);
            fs::rename(shared.Path() / "QLprint.aside", labels);
        });
}

// Killed with SIGKILL right after the first group's labels went to the label printer's CUPS
// queue, before the run's position moved past the group (the run's writes in this mode: the first
// position, then for each group its owed position and its position past it). The next start finds
// their jobs in the queue and does not print them again: once the printer is back, the queue has
// printed every label of the pattern once. The printer is disabled meanwhile, so that the jobs wait
// in the queue. The run's printer is the one "POSTEK G-3106" finds, or
// the default printer the prepare dialog proposed (LPDEST), with that queue beside it: every label
// comes out on the run's printer, none on the other, also when the next start has no default
// printer (it proposes the run's own, and the run's later labels go there too).
TEST(KilledStationTest, LabelsTheQueueTookBeforeAKillAreNotPrintedAgain) {
    const struct {
        const char* runPrinter;
        const char* otherQueue;
        const char* defaultPrinter;  // none: the library's fallback name finds the run's printer
        bool defaultInTheNextStart;
    } cases[] = {{"POSTEK_G3106", "LBL-A1", nullptr, false},
                 {"LBL-A1", "POSTEK_G3106", "LBL-A1", true},
                 {"LBL-A1", "POSTEK_G3106", "LBL-A1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runPrinter);
        TestCupsScheduler scheduler;
        ASSERT_TRUE(scheduler.Running());
        scheduler.AddLabelQueue("POSTEK_G3106");  // found by the library's fallback name
        scheduler.AddLabelQueue("LBL-A1");
        const TempAppFolder shared;
        fs::create_symlink(fs::absolute(PrinterLibrary()),
                           shared.Path() / kLabelPrinterLibraryName);
        std::map<std::string, std::string> environment{
            {kSharedAppFolderVariable, shared.Path().string()},
            {kPrinterModeVariable, "1"},
            {killmoment::kRenameVariable, "3"}};
        if (c.defaultPrinter) {
            environment["LPDEST"] = c.defaultPrinter;
        }
        std::vector<std::string> firstStartOnly;
        if (!c.defaultInTheNextStart) {
            firstStartOnly.push_back("LPDEST");
        }
        // The killed station's jobs are found whether they still wait or have completed.
        KillAtAWriteAndStartAgain(environment, shared.Path(), firstStartOnly);
        ASSERT_TRUE(scheduler.WaitForJobsDone());
        EXPECT_EQ(std::to_string(EplLabelCount(scheduler.PrinterOutput(c.runPrinter))),
                  ReadFileBytes(shared.Path() / kLabelCountNote));
        EXPECT_EQ(EplLabelCount(scheduler.PrinterOutput(c.otherQueue)), 0);
    }
}

// The station against the saw's PLC over the S7 link: S7200Sim, a process of its own on a free
// port of 127.0.0.1, and the station started as a child process of this test (the stages below
// are disabled tests of this program), the operator tapping the screens. The first pattern is
// three loads of two sheets, its labels written as text files.
constexpr const char* kS7StageVariable = "KP_S7_STAGE";
constexpr const char* kS7PortVariable = "KP_S7_PORT";
constexpr const char* kSawRecord = "saw-record.txt";  // S7200Sim's record, when the parent runs it
constexpr const char* kS7Prefix = "MicroWin:2:127.0.0.1:1000:0301";

// A message box answered with OK, its text kept.
class KeptMessageBox : public wxExpectModal<wxMessageDialog> {
public:
    explicit KeptMessageBox(std::string* text)
        : wxExpectModal<wxMessageDialog>(wxID_OK), text_(text) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        *text_ = Utf8(dialog->GetMessage());
        return wxExpectModal<wxMessageDialog>::OnInvoked(dialog);
    }

private:
    std::string* text_;
};

class S7Station : public SiteCuttingRun {
protected:
    void SetUp() override {
        if (!std::getenv(kS7StageVariable)) {
            GTEST_SKIP() << "a stage of S7StationTest";
        }
        CuttingRun::SetUp();
        first.Sheets = 6;
        first.Parts = 3;
        folder.WriteFile("ini/opcprefix.txt", std::string(kS7Prefix) + "\r\n");
        folder.WriteFile("ini/plcport.txt", std::to_string(port) + "\r\n");
        // The station's OPC server as the program makes it, registered after the in-process
        // simulation, which it hides.
        s7 = std::make_unique<S7PlcServer>();
    }
    void TearDown() override {
        SiteCuttingRun::TearDown();
        s7.reset();
    }

    // The station started with its plan, F3 shown by its key in manual mode.
    void StartOnF3() {
        StartStation();
        document.PrintSettings.PrintMode = PrintSettings::kLabelTextFiles;
        ShowF3ByTap();
    }
    void ShowF3ByTap() {
        ShowScreenByTap(3);
        TapManualMode();
        ASSERT_TRUE(F3().Controller().Run().CutPatternLoaded());
    }
    // The start of the log line of the link's state ("中断", "已恢复", "已建立").
    std::string LinkLine(const std::string& state) const {
        return "与PLC 127.0.0.1:" + std::to_string(port) + " 的连接" + state;
    }
    // Events until done holds, for at most that long.
    static bool WithinSeconds(int seconds, const std::function<bool()>& done) {
        const wxLongLong until = wxGetLocalTimeMillis() + 1000 * seconds;
        while (!RunUntil([&] { return done() || wxGetLocalTimeMillis() > until; })) {
        }
        return done();
    }
    // A download asked for on F3: the stopped run's message answered when one is expected, the
    // prepare dialog too; what the dialog proposed as the current group.
    std::string DownloadProposing(std::string* stoppedRunMessage = nullptr);
    void CheckEveryFaultLine(const std::string& expected);
    // The display as it is now, saved as name.png where KP_SCREENSHOT_DIR names a folder.
    static void SaveScreenshot(const std::string& name) {
        Settle();
        if (const char* shots = std::getenv("KP_SCREENSHOT_DIR")) {
            const std::string file = std::string(shots) + "/" + name + ".png";
            EXPECT_EQ(std::system(("import -window root '" + file + "'").c_str()), 0);
        }
    }
    std::vector<opc::GroupBlock> RecordedGroupBlocks(const fs::path& record) const {
        std::vector<opc::GroupBlock> blocks;
        for (auto block : RecordedBlocks(record)) {
            for (int address = 480; address <= 496; address += 4) {
                block.erase(address);  // in the block's range but no group values
            }
            blocks.push_back(block);
        }
        return blocks;
    }

    static std::uint16_t PortOfTheStage() {
        const char* port = std::getenv(kS7PortVariable);
        return static_cast<std::uint16_t>(port ? std::atoi(port) : 0);
    }

    const std::uint16_t port = PortOfTheStage();
    std::unique_ptr<S7PlcServer> s7;
};

// The whole run, as with the in-process PLC: every block taken once, in order, as S7200Sim
// recorded it, every label once, the pattern file counted down to 0.
TEST_F(S7Station, DISABLED_AWholeRunOfThreeLoads) {
    S7200SimProcess saw(port, 2, folder.Path() / kSawRecord);
    ASSERT_TRUE(saw.Serving());
    StartOnF3();
    const CuttingJob job = document.Job;
    wxTEST_DIALOG(Tap(Control(CFormViewF3::kDownloadId)), ConfirmPrepare());
    ASSERT_TRUE(RunUntil([&] { return document.DownloadActive == 1; }));
    ASSERT_TRUE(RunUntil([&] { return WorkState() == kEndText; }));
    EXPECT_EQ(RecordedGroupBlocks(folder.Path() / kSawRecord), RunBlocks(job, 3));
    EXPECT_EQ(saw.Command("record"),
              text::FormatC("taken %d cut %d", 3 * job.groupCount, 3 * job.groupCount));
    CheckRunEnded(6);
    CheckLabelFiles(job, 6);
    EXPECT_EQ(RemainingInFile(first.Path), 0);
    EXPECT_TRUE(Logged("开始下载数据:PLAN1_P1"));
    EXPECT_EQ(LinkLed(), led::kGreen);
}

std::string S7Station::DownloadProposing(std::string* stoppedRunMessage) {
    std::string proposed;
    const ConfirmPrepareWith prepare({.Check = {}, .ProposedCurrentGroup = &proposed});
    if (stoppedRunMessage) {
        wxTEST_DIALOG(Tap(Control(CFormViewF3::kDownloadId)), KeptMessageBox(stoppedRunMessage),
                      prepare);
    } else {
        wxTEST_DIALOG(Tap(Control(CFormViewF3::kDownloadId)), prepare);
    }
    return proposed;
}

// The station starts while the saw cuts (the first start was killed in the middle of a block):
// the saw has finished that block and asks for its labels. They print once, the block counts
// as cut, and the download goes on with the next group to the end.
TEST_F(S7Station, DISABLED_FirstStartUntilKilled) {
    StartStation();  // a fresh program folder: 第三方打印 chosen in the prepare dialog
    ShowF3ByTap();
    wxTEST_DIALOG(Tap(Control(CFormViewF3::kDownloadId)), ConfirmPrepareWithLabelFiles());
    ASSERT_TRUE(RunUntil([&] { return document.DownloadActive == 1; }));
    RunUntil([] { return false; });
}

TEST_F(S7Station, DISABLED_NextStartPrintsTheLabelsTheSawAskedForOnce) {
    MachineStation::Start<CStationScreen>(ScreenId::F9);
    document.NCDataRoot = folder.Path() / "NCData";
    ASSERT_EQ(document.ReadPattern(first.Path), 1);
    ShowF3ByTap();
    const CuttingJob job = document.Job;
    const int killedBlock = std::atoi(std::getenv(kKilledBlockVariable));
    const int groupInLoad = (killedBlock - 1) % job.groupCount + 1;  // 1-based, as F3 shows it
    // The block the saw finished while no station was there: its labels, once.
    const fs::path labels =
        folder.Path() / "QLprint" / ("P1_Prn" + std::to_string(groupInLoad) + ".txt");
    const int twoLoads = 2 * 2 * SizesOf(job.sizeTexts[groupInLoad - 1]);
    ASSERT_TRUE(WithinSeconds(10, [&] { return ReadLabelFile(labels).Rows == twoLoads; }));

    std::string message;
    const std::string proposed = DownloadProposing(&message);
    EXPECT_EQ(proposed, std::to_string(groupInLoad % job.groupCount + 1)) << message;
    ASSERT_TRUE(RunUntil([&] { return document.DownloadActive == 1; }));
    ASSERT_TRUE(RunUntil([&] { return WorkState() == kEndText; }));
    CheckRunEnded(6);
    CheckLabelFiles(job, 6);
    EXPECT_EQ(RemainingInFile(first.Path), 0);
    EXPECT_EQ(RecordedGroupBlocks(folder.Path() / kSawRecord), RunBlocks(job, 3));
}

// The same in printer mode: the next start finds the scheduler stopped. Its notes to the parent:
// the labels owed (the fault line says so), and how many labels the queue should have printed.
constexpr const char* kLabelsOwedNote = "owed.txt";
constexpr const char* kLabelsExpectedNote = "labels.txt";

TEST_F(S7Station, DISABLED_FirstStartInPrinterModeUntilKilled) {
    StartStation();
    document.LabelTemplate.Template = PartLabel();
    document.PrinterCodes = BuildPrinterCodeTable();
    ShowF3ByTap();
    wxTEST_DIALOG(Tap(Control(CFormViewF3::kDownloadId)),
                  ConfirmPrepareWith({.PrintModeId = CPrepareCuttingDialog::kLabelPrinterId}));
    ASSERT_TRUE(RunUntil([&] { return document.DownloadActive == 1; }));
    RunUntil([] { return false; });
}

// Nothing opened and no download pressed: F3 takes the kept run's pattern, its owed labels wait
// on the stopped scheduler with the fault line said, and come out by themselves once it answers;
// then the fault line and the saw's label request are cleared.
TEST_F(S7Station, DISABLED_NextStartPrintsTheOwedLabelsOnceTheSchedulerAnswers) {
    // The queue the first start's prepare dialog found, as its run kept it: none when the
    // scheduler answered it too late.
    const std::optional<RunPosition> killedRun = ReadRunPosition(RunPositionPath(folder.Path()));
    ASSERT_TRUE(killedRun);
    const std::string runQueue = killedRun->LabelPrinter;
    MachineStation::Start<CStationScreen>(ScreenId::F9);
    document.NCDataRoot = folder.Path() / "NCData";
    document.LabelTemplate.Template = PartLabel();
    document.PrinterCodes = BuildPrinterCodeTable();
    ShowScreenByTap(3);
    ASSERT_TRUE(F3().Controller().Run().CutPatternLoaded());
    const StatusKey labelsOwed{StatusCause::LabelsOwed, {}};
    // The run's queue and no other; without one, the settings' printer or the fallback name.
    // Waited for, not only the fault line: a start killed after printing a group's labels and
    // before noting them out shows them owed from its start on, and this one may try them before
    // the label above is in place (a station reads its own at its start), failing on the label.
    const std::string queueTried = runQueue.empty()
                                       ? "标签打印失败：打印机端口无法打开"
                                       : "标签打印失败：打印机 " + runQueue + " 无法打开";
    EXPECT_TRUE(WithinSeconds(
        30, [&] { return document.Status.IsRaised(labelsOwed) && LogLinesWith(queueTried) > 0; }))
        << "the run's queue: " << runQueue << "; the log:\n"
        << LogLinesAbout("标签");
    EXPECT_EQ(LogLinesWith(queueTried), 1);
    files::ReplaceFile(folder.Path() / kLabelsOwedNote, "owed");
    const auto labelRequest = [this] {
        std::lock_guard lock(document.Plc.ImageLock);
        return (document.Image.MB[14] >> 1 & 1) != 0;
    };
    EXPECT_TRUE(WithinSeconds(
        60, [&] { return !labelRequest() && !document.Status.IsRaised(labelsOwed); }));
    EXPECT_EQ(document.DownloadActive, 0);
    // The first load's labels, then those of the second load's first group.
    CuttingJob firstGroup = document.Job;
    firstGroup.codeTexts.resize(1);
    const LayerRecord& layer = document.Pattern.Layers.at(0);
    files::ReplaceFile(folder.Path() / kLabelsExpectedNote,
                       std::to_string(2 * LabelsPerSheet(document.Job, layer) +
                                      2 * LabelsPerSheet(firstGroup, layer)));
}

// The PLC's power cut in the middle of the third block: the link LED red and one line in the
// log; the operator stops the download meanwhile. The PLC back, its memory lost, the station
// connects by itself; in manual mode again, the next download proposes the block the saw did
// not finish, and the run goes on from it to the end.
TEST_F(S7Station, DISABLED_APlcPowerCutMidRun) {
    const fs::path beforeCut = folder.Path() / "before-cut.txt";
    auto saw = std::make_unique<S7200SimProcess>(port, 8, beforeCut);
    ASSERT_TRUE(saw->Serving());
    StartOnF3();
    const CuttingJob job = document.Job;
    wxTEST_DIALOG(Tap(Control(CFormViewF3::kDownloadId)), ConfirmPrepare());
    ASSERT_TRUE(RunUntil([&] { return RecordLines(beforeCut, "taken").size() == 3; }));
    ASSERT_EQ(RecordLines(beforeCut, "cut").size(), 2u);
    saw->Kill();
    ASSERT_TRUE(WithinSeconds(5, [&] { return LinkLed() == led::kRed; }));
    ASSERT_TRUE(WithinSeconds(5, [&] { return LogLinesWith(LinkLine("中断")) == 1; }));
    Tap(Control(CFormViewF3::kDownloadId));  // stop
    EXPECT_EQ(document.DownloadActive, 0);

    const fs::path afterCut = folder.Path() / "after-cut.txt";
    saw = std::make_unique<S7200SimProcess>(port, 2, afterCut);
    ASSERT_TRUE(saw->Serving());
    ASSERT_TRUE(WithinSeconds(5, [&] { return LinkLed() == led::kGreen; }));
    EXPECT_EQ(LogLinesWith(LinkLine("中断")), 1);
    EXPECT_EQ(LogLinesWith(LinkLine("已恢复")), 1);

    TapManualMode();  // the PLC came up in no mode
    EXPECT_EQ(DownloadProposing(), "1");
    ASSERT_TRUE(RunUntil([&] { return document.DownloadActive == 1; }));
    ASSERT_TRUE(RunUntil([&] { return WorkState() == kEndText; }));
    auto blocks = RecordedGroupBlocks(beforeCut);
    blocks.resize(2);  // those the saw cut before its power went
    const auto after = RecordedGroupBlocks(afterCut);
    blocks.insert(blocks.end(), after.begin(), after.end());
    EXPECT_EQ(blocks, RunBlocks(job, 3));
    CheckLabelFiles(job, 6);
    EXPECT_EQ(RemainingInFile(first.Path), 0);
}

// A message box the operator leaves open: while it stands, what holds is checked, then it is
// answered with OK.
class MessageBoxLeftOpen : public wxExpectModal<wxMessageDialog> {
public:
    MessageBoxLeftOpen(std::string* text, std::function<void()> whileOpen)
        : wxExpectModal<wxMessageDialog>(wxID_OK), text_(text), whileOpen_(std::move(whileOpen)) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        *text_ = Utf8(dialog->GetMessage());
        whileOpen_();
        return wxExpectModal<wxMessageDialog>::OnInvoked(dialog);
    }

private:
    std::string* text_;
    std::function<void()> whileOpen_;
};

// The PLC's power cut with the download running: the box that says the run stopped is left open,
// as an operator reads it. Meanwhile the link comes back, the parameter list goes to the PLC, the
// LED turns green and the log says so.
TEST_F(S7Station, DISABLED_APowerCutBoxLeftOpen) {
    folder.WriteFile("ini/system.txt",
                     "ClampOrigin 2 424 0 12.5\r\nClampTime 2 440 0 1.5\r\n"
                     "BladeWidth 2 444 0 4.8\r\nFenceOffset 2 472 0 7.5\r\n");
    const fs::path record = folder.Path() / kSawRecord;
    auto saw = std::make_unique<S7200SimProcess>(port, 8, record);
    ASSERT_TRUE(saw->Serving());
    StartOnF3();
    wxTEST_DIALOG(Tap(Control(CFormViewF3::kDownloadId)), ConfirmPrepare());
    ASSERT_TRUE(RunUntil([&] { return RecordLines(record, "taken").size() == 1; }));
    saw->Kill();
    ASSERT_TRUE(WithinSeconds(5, [&] { return LogLinesWith(LinkLine("中断")) == 1; }));

    saw = std::make_unique<S7200SimProcess>(port, 8);
    ASSERT_TRUE(saw->Serving());
    const auto real = [&](int address) {
        const std::string answer = saw->Command("get VD" + std::to_string(address));
        return answer.empty() ? -1.0f : std::stof(answer);
    };
    std::string message;
    bool restoredWhileOpen = false;
    bool followedWhileOpen = false;
    std::vector<float> parametersWhileOpen;
    const auto whileOpen = [&] {
        restoredWhileOpen = WithinSeconds(5, [&] {
            return LinkLed() == led::kGreen && LogLinesWith(LinkLine("已恢复")) == 1 &&
                   real(444) == 4.8f;
        });
        // The clamp moved at the saw: the station follows it.
        followedWhileOpen = saw->Command("set VD460 250") == "ok" &&
                            WithinSeconds(5, [&] { return document.Image.VD[460 / 4] == 250.0f; });
        for (const int address : {424, 440, 444, 472}) {
            parametersWhileOpen.push_back(real(address));
        }
        SaveScreenshot("f3_link_back_behind_the_power_cut_box");
    };
    wxTEST_DIALOG(ASSERT_TRUE(WithinSeconds(10, [&] { return !message.empty(); })),
                  MessageBoxLeftOpen(&message, whileOpen));
    EXPECT_TRUE(message.starts_with("PLC断电重启后数据已丢失，下载已停止")) << message;
    EXPECT_TRUE(restoredWhileOpen);
    EXPECT_TRUE(followedWhileOpen);
    EXPECT_EQ(parametersWhileOpen, (std::vector<float>{12.5f, 1.5f, 4.8f, 7.5f}));
    EXPECT_EQ(LogLinesWith(LinkLine("已恢复")), 1);
    EXPECT_EQ(document.DownloadActive, 0);
}

// Every connection dropped for 3 s in the middle of the run: the link LED red, one log line
// each way, connected again within 5 s of the PLC's return, and the run goes on to its end.
TEST_F(S7Station, DISABLED_ConnectionsDroppedForThreeSeconds) {
    const fs::path record = folder.Path() / kSawRecord;
    S7200SimProcess saw(port, 4, record);
    ASSERT_TRUE(saw.Serving());
    StartOnF3();
    const CuttingJob job = document.Job;
    wxTEST_DIALOG(Tap(Control(CFormViewF3::kDownloadId)), ConfirmPrepare());
    ASSERT_TRUE(RunUntil([&] { return RecordLines(record, "taken").size() == 2; }));
    ASSERT_EQ(saw.Command("drop 3"), "ok");
    const auto dropped = std::chrono::steady_clock::now();
    ASSERT_TRUE(WithinSeconds(3, [&] { return LinkLed() == led::kRed; }));
    SaveScreenshot("f3_link_lost");
    ASSERT_TRUE(WithinSeconds(10, [&] { return LinkLed() == led::kGreen; }));
    const auto outage = std::chrono::steady_clock::now() - dropped;
    EXPECT_GE(outage, std::chrono::milliseconds(2900));
    EXPECT_LE(outage, std::chrono::seconds(3 + 5));
    SaveScreenshot("f3_link_back");
    EXPECT_EQ(LogLinesWith(LinkLine("中断")), 1);
    EXPECT_EQ(LogLinesWith(LinkLine("已恢复")), 1);

    ASSERT_TRUE(RunUntil([&] { return WorkState() == kEndText; }));
    EXPECT_EQ(RecordedGroupBlocks(record), RunBlocks(job, 3));
    CheckLabelFiles(job, 6);
    EXPECT_EQ(RemainingInFile(first.Path), 0);
}

// The line to the saw garbles answers in the middle of the run (seeded: bytes of their framing
// flipped, answers cut short or 0.1 to 3 s late, garbage on connect), then answers clean: the
// link comes back by itself, the LED and the log say what the link knows, and the run goes on to
// its end, every block cut and every label written once. KP_GARBLE_SEED runs another seed.
TEST_F(S7Station, DISABLED_AGarbledLineInARun) {
    const fs::path record = folder.Path() / kSawRecord;
    S7200SimProcess saw(port, 2, record);
    ASSERT_TRUE(saw.Serving());
    const char* seed = std::getenv("KP_GARBLE_SEED");
    s7test::GarblingProxy line(port, seed ? std::atoi(seed) : 1);
    folder.WriteFile("ini/plcport.txt", std::to_string(line.Port()) + "\r\n");
    s7.reset();
    s7 = std::make_unique<S7PlcServer>();  // the server takes the port as it is made
    StartOnF3();
    const CuttingJob job = document.Job;
    wxTEST_DIALOG(Tap(Control(CFormViewF3::kDownloadId)), ConfirmPrepare());
    // The PLC has taken the run's counters: a write of the download's start that the garbling
    // broke would end the run before it began.
    ASSERT_TRUE(RunUntil([&] { return document.DownloadActive == 1; }));
    line.SetGarbling(s7test::Garbling::Mixed());
    ASSERT_TRUE(
        RunUntil([&] { return line.Garbled() >= 12 && RecordLines(record, "cut").size() >= 3; }));
    line.SetGarbling({});
    const std::string proxied = "与PLC 127.0.0.1:" + std::to_string(line.Port()) + " 的连接";
    // The link comes back at its next retry, and the lamp once a poll is fresh again.
    EXPECT_TRUE(WithinSeconds(30, [&] {
        return LinkLed() == led::kGreen && document.Plc.PlcReachable() &&
               LogLinesWith(proxied + "中断") == LogLinesWith(proxied + "已恢复");
    }));
    SaveScreenshot("f3_garbled_line_clean_again");

    ASSERT_TRUE(RunUntil([&] { return WorkState() == kEndText; }));
    EXPECT_EQ(RecordedGroupBlocks(record), RunBlocks(job, 3));
    CheckLabelFiles(job, 6);
    EXPECT_EQ(RemainingInFile(first.Path), 0);
}

// A value confirmed on F10 reads on the PLC's side as the same real; a write the PLC refuses
// takes the failure path, named in the log; a VW and a marker set at the PLC show on F3 and F9.
TEST_F(S7Station, DISABLED_ARefusedWriteAndValuesBothWays) {
    S7200SimProcess saw(port, 4);
    ASSERT_TRUE(saw.Serving());
    auto& f10 = Start<CFormViewF10>(ScreenId::F10);
    ASSERT_TRUE(EnterByTaps(f10.Field(1083), "2"));
    // The PLC answers the write in its own time.
    ASSERT_TRUE(WithinSeconds(10, [&] { return saw.Command("get VD440") == "2"; }));
    ASSERT_EQ(saw.Command("refuse VD440"), "ok");
    ASSERT_TRUE(EnterByTaps(f10.Field(1083), "1"));
    EXPECT_TRUE(WithinSeconds(10, [&] { return Logged("写入PLC失败：夹料时间： 1.00"); }));
    EXPECT_EQ(saw.Command("get VD440"), "2");
    EXPECT_TRUE(WithinSeconds(10, [&] { return f10.Field(1083).Text() == "2.0"; }));

    ASSERT_EQ(saw.Command("set VW18 1"), "ok");
    WritePlan();
    ShowF3ByTap();
    EXPECT_TRUE(WithinSeconds(10, [&] { return Text(1243) == "2"; }));
    // A number beyond the pattern's two groups names none.
    ASSERT_EQ(saw.Command("set VW18 65535"), "ok");
    EXPECT_TRUE(WithinSeconds(10, [&] { return Text(1243) == "----"; }));
    SaveScreenshot("f3_group_beyond_pattern");
    ShowScreenByTap(9);
    auto& f9 = dynamic_cast<CFormViewF9&>(*frame->ActiveScreen());
    const PaintedCaption painted(f9.Button(1078));
    ASSERT_EQ(saw.Command("set M6.2 1"), "ok");  // the main saw started at the machine
    EXPECT_TRUE(WithinSeconds(10, [&] { return painted() == "主锯停止"; }));
}

// No PLC at the address when the station starts: the start says so, naming the address, within
// a few seconds, and the station stays usable; the PLC started later, the link comes up by
// itself.
TEST_F(S7Station, DISABLED_NoPlcAtTheStart) {
    folder.WriteFile("ini/plclink.txt", "1\r\n");
    const std::string address = "127.0.0.1:" + std::to_string(port);
    const auto started = std::chrono::steady_clock::now();
    frame = CreateStationWindows(document, StationScreens());
    ShowStationFrame(*frame);
    ASSERT_TRUE(WithinSeconds(5, [&] { return LogLinesWith(address) > 0; }));
    EXPECT_LE(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(document.Plc.Connected, 0);
    // Nothing answers: no screen shows a link.
    for (const int key : {3, 10, 2}) {
        ShowScreenByTap(key);
        EXPECT_EQ(LinkLed(), led::kRed) << "F" << key;
    }
    frame->SwitchView(static_cast<win::LParam>(ScreenId::F2));  // the station works meanwhile
    Settle();
    EXPECT_NE(frame->ActiveScreen(), nullptr);

    S7200SimProcess saw(port, 4);
    ASSERT_TRUE(saw.Serving());
    ASSERT_EQ(saw.Command("set VW18 1"), "ok");
    ASSERT_TRUE(WithinSeconds(10, [&] { return document.Plc.Connected == 1; }));
    EXPECT_EQ(LogLinesWith(LinkLine("已建立")), 1);
    WritePlan();
    frame->SwitchView(static_cast<win::LParam>(ScreenId::F9));
    ShowF3ByTap();
    EXPECT_TRUE(WithinSeconds(5, [&] { return LinkLed() == led::kGreen && Text(1243) == "2"; }));
    for (const int key : {10, 2}) {
        ShowScreenByTap(key);
        EXPECT_TRUE(WithinSeconds(5, [&] { return LinkLed() == led::kGreen; })) << "F" << key;
    }
}

// The fault line of every screen, F2 to F10, read back after showing each by its button (F7,
// without its password file, says so first); F3 is shown last. The link answers throughout, and
// every link lamp says so, a refused write or not.
void S7Station::CheckEveryFaultLine(const std::string& expected) {
    for (const int key : {2, 4, 5, 6, 7, 8, 9, 10, 3}) {
        if (key == 7) {
            wxTEST_DIALOG(ShowScreenByTap(key), wxExpectModal<wxMessageDialog>(wxID_OK));
        } else {
            ShowScreenByTap(key);
        }
        auto& shown = dynamic_cast<CStatusScreen&>(*frame->ActiveScreen());
        EXPECT_EQ(shown.StatusRow().FaultLine().Text(), expected) << "F" << key;
        EXPECT_TRUE(document.Status.LinkAnswering()) << "F" << key;
        EXPECT_EQ(LinkLed(), led::kGreen) << "F" << key;
    }
}

// A run write the PLC refuses (the clear of a label request, then the group it asks for) is on
// the fault line of every screen while it is refused, and goes from every one once the PLC takes
// it: the line shows the PLC's own fault state again, and the run goes on to its end.
TEST_F(S7Station, DISABLED_RefusedRunWritesOnEveryScreen) {
    S7200SimProcess saw(port, 4);
    ASSERT_TRUE(saw.Serving());
    StartOnF3();
    ASSERT_EQ(saw.Command("refuse M14.1"), "ok");
    wxTEST_DIALOG(Tap(Control(CFormViewF3::kDownloadId)), ConfirmPrepare());
    const std::string refusedClear = "故障：写入PLC失败：清除标签打印请求";
    ASSERT_TRUE(RunUntil([&] { return document.Status.FaultLine() == refusedClear; }));
    SaveScreenshot("f3_refused_clear");
    CheckEveryFaultLine(refusedClear);

    ASSERT_EQ(saw.Command("refuse VD500"), "ok");
    ASSERT_EQ(saw.Command("accept M14.1"), "ok");
    const std::string refusedGroup = "故障：写入PLC失败：下载数据";
    ASSERT_TRUE(RunUntil([&] { return document.Status.FaultLine().starts_with(refusedGroup); }));
    const std::string groupLine = document.Status.FaultLine();
    ShowScreenByTap(6);
    SaveScreenshot("f6_refused_group");
    CheckEveryFaultLine(groupLine);

    ASSERT_EQ(saw.Command("accept VD500"), "ok");
    ASSERT_TRUE(RunUntil([&] { return document.Status.FaultLine() == "故障：无"; }));
    CheckEveryFaultLine("故障：无");
    EXPECT_EQ(LinkLed(), led::kGreen);
    ASSERT_TRUE(RunUntil([&] { return WorkState() == kEndText; }));
    EXPECT_EQ(LogLinesWith(refusedClear), 1);
    EXPECT_EQ(LogLinesWith(groupLine), 1);
}

// The site's eight machine parameters of F10, each at a value of its own inside F10's range, as
// the PLC holds them once it took the list.
constexpr const char* kSiteParameters =
    "ClampOrigin      2  424  0  12.5\r\n"
    "GapCompensation  2  428  0  0.125\r\n"
    "FirstCutComp     2  432  0  -0.125\r\n"
    "LastCutComp      2  436  0  0.25\r\n"
    "ClampTime        2  440  0  1.5\r\n"
    "BladeWidth       2  444  0  4.5\r\n"
    "BladeDiameter    2  448  0  350\r\n"
    "FenceOffset      2  472  0  7.5\r\n";
const std::map<int, float> kSiteValues{{424, 12.5f}, {428, 0.125f}, {432, -0.125f}, {436, 0.25f},
                                       {440, 1.5f},  {444, 4.5f},   {448, 350.0f},  {472, 7.5f}};
// How late each answer of the PLC comes, in ms.
constexpr const char* kS7LateVariable = "KP_S7_LATE_MS";

// A PLC whose every answer comes late by the stage's time, one after another as its
// communication module serves them, throughout the run of two loads: the site's eight parameters
// reach it whole, a fault set at the saw shows within a few of its answers, the mode buttons and
// an F10 entry take, the automatic mode pressed while the download starts asks nothing (its groups
// are the download's), every group is cut once and every label written once, and no write is
// said failed.
TEST_F(S7Station, DISABLED_AWholeRunAtThePlcsPace) {
    const std::chrono::milliseconds late(std::atoi(std::getenv(kS7LateVariable)));
    // The screens show what the PLC holds a few answers after it holds it, a write queued or not.
    const auto faultShownWithin = std::chrono::seconds(4) + 10 * late;
    first.Sheets = 4;
    WriteAnsiFile("errortext.txt", "无\r\n急停\r\n锯座电机过载\r\n");
    folder.WriteFile("ini/system.txt", kSiteParameters);
    const fs::path record = folder.Path() / kSawRecord;
    S7200SimProcess saw(port, 2, record);
    ASSERT_TRUE(saw.Serving());
    s7test::GarblingProxy line(port, 1, s7test::Garbling::LateBy(late));
    folder.WriteFile("ini/plcport.txt", std::to_string(line.Port()) + "\r\n");
    s7.reset();
    s7 = std::make_unique<S7PlcServer>();  // the server takes the port as it is made
    StartOnF3();
    const CuttingJob job = document.Job;
    const auto real = [&](int address) {
        const std::string answer = saw.Command("get VD" + std::to_string(address));
        return answer.empty() ? -1.0f : std::stof(answer);
    };
    EXPECT_TRUE(WithinSeconds(30, [&] {
        return std::all_of(kSiteValues.begin(), kSiteValues.end(),
                           [&](const auto& value) { return real(value.first) == value.second; });
    }));
    const auto modeTaken = [&](bool automatic) {
        const std::string set = automatic ? "1" : "0";
        const std::string clear = automatic ? "0" : "1";
        const int lamp = automatic ? led::kGreen : led::kRed;
        return WithinSeconds(30, [&] {
            return saw.Command("get M6.1") == set && saw.Command("get M6.0") == clear &&
                   F3().Led(1234).State().ColourCode() == lamp;
        });
    };
    // The groups built and never downloaded are changed data: the question is asked.
    wxTEST_DIALOG(Tap(Control(CFormViewF3::kAutomaticId)),
                  ExpectMessageBox(wxID_NO, "当前切割数据已改变，是否重新下载数据？", "系统提示"));
    EXPECT_TRUE(modeTaken(true));
    Tap(Control(CFormViewF3::kManualId));
    EXPECT_TRUE(modeTaken(false));

    ShowScreenByTap(10);
    auto& f10 = dynamic_cast<CFormViewF10&>(*frame->ActiveScreen());
    ASSERT_TRUE(EnterByTaps(f10.Field(1084), "5"));
    EXPECT_TRUE(WithinSeconds(30, [&] {
        return real(444) == 5.0f &&
               ReadFileBytes(folder.Path() / "ini/system.txt")
                       .find("BladeWidth\t2\t444\t0\t5.00") != std::string::npos;
    }));
    ShowScreenByTap(3);

    wxTEST_DIALOG(Tap(Control(CFormViewF3::kDownloadId)), ConfirmPrepare());
    Settle(1000);
    Tap(Control(CFormViewF3::kAutomaticId));
    EXPECT_TRUE(modeTaken(true));

    ASSERT_TRUE(RunUntil([&] { return RecordLines(record, "cut").size() >= 1; }));
    const std::string faultLine = "故障：2   锯座电机过载";
    ASSERT_EQ(saw.Command("set VW0 2"), "ok");
    const auto faultSet = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunUntil([&] { return F3().StatusRow().FaultLine().Text() == faultLine; }));
    EXPECT_LE(std::chrono::steady_clock::now() - faultSet, faultShownWithin);
    ASSERT_EQ(saw.Command("set VW0 0"), "ok");
    ASSERT_TRUE(RunUntil([&] { return F3().StatusRow().FaultLine().Text() == "故障：无"; }));

    ASSERT_TRUE(WithinSeconds(300, [&] { return WorkState() == kEndText; }));
    EXPECT_EQ(RecordedGroupBlocks(record), RunBlocks(job, 2));
    CheckRunEnded(4);
    CheckLabelFiles(job, 4);
    EXPECT_EQ(LogLinesWith("写入PLC失败"), 0);
    EXPECT_EQ(F3().StatusRow().FaultLine().Text(), "故障：无");
    EXPECT_EQ(LinkLed(), led::kGreen);
    EXPECT_GT(line.Garbled(), 0);  // the station's answers came through the late line
}

// Each stage a station of its own, a child process of this test on a program folder of its
// own, S7200Sim on a free port.
std::unique_ptr<ChildProgram> StartS7Station(const fs::path& folder, const std::string& stage,
                                             std::uint16_t port,
                                             std::map<std::string, std::string> environment = {}) {
    environment[kSharedAppFolderVariable] = folder.string();
    environment[kS7StageVariable] = "1";
    environment[kS7PortVariable] = std::to_string(port);
    return std::make_unique<ChildProgram>(
        fs::read_symlink("/proc/self/exe"),
        std::vector<std::string>{"--gtest_also_run_disabled_tests",
                                 "--gtest_filter=S7Station.DISABLED_" + stage},
        environment, folder / (stage + ".err"));
}

// The station killed with SIGKILL once S7200Sim's record shows the block taken and the one
// before it cut.
void KillWhileTheSawCuts(int block, const fs::path& record, std::unique_ptr<ChildProgram> station) {
    bool underTheSaw = false;
    for (int wait = 0; wait < 3000 && !underTheSaw; ++wait) {
        underTheSaw = RecordLines(record, "taken").size() == static_cast<std::size_t>(block) &&
                      RecordLines(record, "cut").size() == static_cast<std::size_t>(block - 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(underTheSaw) << station->ErrorOutput();
    station->Signal(SIGKILL);
    EXPECT_EQ(station->WaitForEnd(std::chrono::seconds(10)), 128 + SIGKILL);
}

// Printer mode, killed while the saw cuts the third block, started again while the scheduler does
// not answer; the saw asked for the block's labels meanwhile. Let go on, the scheduler prints them
// without a new download: every label of the three blocks once, and the saw's request cleared.
TEST(S7KilledStationTest, OwedLabelsComeOutWithoutADownloadOnceTheSchedulerAnswers) {
    TestCupsScheduler scheduler;
    ASSERT_TRUE(scheduler.Running());
    scheduler.AddLabelQueue("POSTEK_G3106");  // found by the library's fallback name
    const TempAppFolder shared;
    fs::create_symlink(fs::absolute(PrinterLibrary()), shared.Path() / kLabelPrinterLibraryName);
    const fs::path record = shared.Path() / kSawRecord;
    S7200SimProcess saw(s7test::FreePort(), 8, record);
    ASSERT_TRUE(saw.Serving());
    constexpr int kKilledBlock = 3;
    KillWhileTheSawCuts(
        kKilledBlock, record,
        StartS7Station(shared.Path(), "FirstStartInPrinterModeUntilKilled", saw.Port()));
    ASSERT_TRUE(scheduler.WaitForJobsDone());
    scheduler.Freeze();

    auto nextStart = StartS7Station(
        shared.Path(), "NextStartPrintsTheOwedLabelsOnceTheSchedulerAnswers", saw.Port());
    bool owed = false;
    for (int wait = 0; wait < 6000 && !owed; ++wait) {
        owed = fs::exists(shared.Path() / kLabelsOwedNote);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(owed);
    EXPECT_EQ(saw.Command("get M14.1"), "1");
    scheduler.Thaw();
    EXPECT_EQ(nextStart->WaitForEnd(std::chrono::seconds(150)), 0) << nextStart->ErrorOutput();
    EXPECT_EQ(saw.Command("get M14.1"), "0");
    ASSERT_TRUE(scheduler.WaitForJobsDone());
    EXPECT_EQ(std::to_string(EplLabelCount(scheduler.PrinterOutput("POSTEK_G3106"))),
              ReadFileBytes(shared.Path() / kLabelsExpectedNote));
}

class S7StationTest : public ::testing::TestWithParam<const char*> {};

TEST_P(S7StationTest, RunsAsAStationOfItsOwn) {
    const TempAppFolder folder;
    auto station = StartS7Station(folder.Path(), GetParam(), s7test::FreePort());
    EXPECT_EQ(station->WaitForEnd(std::chrono::seconds(150)), 0) << station->ErrorOutput();
}

std::string StageName(const ::testing::TestParamInfo<const char*>& info) {
    return info.param;
}

INSTANTIATE_TEST_SUITE_P(Status, S7StationTest, ::testing::Values("RefusedRunWritesOnEveryScreen"),
                         StageName);

INSTANTIATE_TEST_SUITE_P(, S7StationTest,
                         ::testing::Values("AWholeRunOfThreeLoads", "APlcPowerCutMidRun",
                                           "APowerCutBoxLeftOpen",
                                           "ConnectionsDroppedForThreeSeconds",
                                           "AGarbledLineInARun", "ARefusedWriteAndValuesBothWays",
                                           "NoPlcAtTheStart"),
                         StageName);

// The whole run against a PLC whose every answer comes that late.
class S7LatePlcTest : public ::testing::TestWithParam<int> {};

TEST_P(S7LatePlcTest, RunsAtThePlcsPace) {
    const TempAppFolder folder;
    auto station = StartS7Station(folder.Path(), "AWholeRunAtThePlcsPace", s7test::FreePort(),
                                  {{kS7LateVariable, std::to_string(GetParam())}});
    EXPECT_EQ(station->WaitForEnd(std::chrono::seconds(400)), 0) << station->ErrorOutput();
}

INSTANTIATE_TEST_SUITE_P(, S7LatePlcTest, ::testing::Values(0, 150, 300),
                         [](const auto& info) { return "LateBy" + std::to_string(info.param); });

// Killed with SIGKILL while the saw cuts the middle load's first block: S7200Sim, which outlives
// the station, finishes the block and asks for its labels before the station starts again.
TEST(S7KilledStationTest, TheSawFinishesItsBlockAndEveryBlockIsCutAndLabelledOnce) {
    const TempAppFolder shared;
    const fs::path record = shared.Path() / kSawRecord;
    S7200SimProcess saw(s7test::FreePort(), 8, record);
    ASSERT_TRUE(saw.Serving());
    constexpr int kKilledBlock = 3;
    KillWhileTheSawCuts(kKilledBlock, record,
                        StartS7Station(shared.Path(), "FirstStartUntilKilled", saw.Port()));

    bool askedForLabels = false;
    for (int wait = 0; wait < 1000 && !askedForLabels; ++wait) {
        askedForLabels =
            RecordLines(record, "cut").size() == kKilledBlock && saw.Command("get M14.1") == "1";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(askedForLabels);
    EXPECT_EQ(RemainingInFile(shared.Path() / "NCData/PLAN1/P1.ncp"), 4);  // one load counted

    auto nextStart =
        StartS7Station(shared.Path(), "NextStartPrintsTheLabelsTheSawAskedForOnce", saw.Port(),
                       {{kKilledBlockVariable, std::to_string(kKilledBlock)}});
    EXPECT_EQ(nextStart->WaitForEnd(std::chrono::seconds(150)), 0) << nextStart->ErrorOutput();
    EXPECT_EQ(RecordLines(record, "cut").size(), RecordLines(record, "taken").size());
}

}  // namespace
