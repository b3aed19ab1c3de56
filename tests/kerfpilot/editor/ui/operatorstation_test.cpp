// The station as an operator meets it on a fresh program folder, driven by real mouse clicks and
// key presses on an X server without a window manager: plans and patterns made through the tree
// menu, file-system failures said, and every dialog whole on the 1024 x 768 screen (the file,
// pattern settings and import dialogs also under a window manager), with nothing in it that GTK
// complains of.

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "kerfpilot/app/stationscreens.h"
#include "kerfpilot/base/eventlog.h"
#include "kerfpilot/base/startuptexts.h"
#include "kerfpilot/controls/ui/pushbutton.h"
#include "kerfpilot/controls/ui/treectrlenter.h"
#include "kerfpilot/cutting/ui/preparecuttingdialog.h"
#include "kerfpilot/editor/plantreemenu.h"
#include "kerfpilot/editor/ui/consolebox.h"
#include "kerfpilot/editor/ui/cuttinglistimportdialogs.h"
#include "kerfpilot/editor/ui/dialogsetqingdan.h"
#include "kerfpilot/editor/ui/formviewf2.h"
#include "kerfpilot/editor/ui/plantree.h"
#include "kerfpilot/pattern/ui/dialogsetlayer.h"
#include "kerfpilot/pattern/ui/setpatterninfo.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "kerfpilot/shell/ui/aboutdlg.h"
#include "kerfpilot/shell/ui/formviewf8.h"
#include "kerfpilot/shell/ui/kerfpilotapp.h"
#include "kerfpilot/shell/ui/logfiledialog.h"
#include "kerfpilot/shell/ui/mainframe.h"
#include "platform/text/bytecodec.h"
#include "platform/text/encoding.h"
#include "tests/kerfpilot/editor/planfolders.h"
#include "tests/kerfpilot/editor/ui/simulatedinput.h"
#include "tests/kerfpilot/shell/ui/expectmessagebox.h"
#include "tests/support/allowdialog.h"
#include "tests/support/filechooser.h"
#include "tests/support/gtkcomplaints.h"
#include "tests/support/openboxsession.h"
#include "tests/support/readonlyfolder.h"
#include "tests/support/shownwindows.h"

namespace {

namespace fs = std::filesystem;
using station::ScreenId;

// A box whose text holds every given part.
class ExpectBoxHolding : public wxExpectModal<wxMessageDialog> {
public:
    explicit ExpectBoxHolding(std::vector<std::string> parts, int answer = wxID_OK)
        : wxExpectModal<wxMessageDialog>(answer), parts_(std::move(parts)) {}

protected:
    // Runs when the box comes up inside a wxTEST_DIALOG block. It converts the message to UTF-8
    // and checks each part with EXPECT_NE rather than ASSERT, so every missing part is reported
    // and not just the first. The base then gives the box the answer set in the constructor. With
    // no parts, the box is only answered.
    int OnInvoked(wxMessageDialog* dialog) const override {
        const std::string text = Utf8(dialog->GetMessage());
        for (const std::string& part : parts_) {
            EXPECT_NE(text.find(part), std::string::npos) << text;
        }
        return wxExpectModal<wxMessageDialog>::OnInvoked(dialog);
    }

private:
    // Matched as plain substrings of the message, in any order.
    std::vector<std::string> parts_;
};

// Fixture over the program folder from PlanFolders. The frame is built only in Start, so a test
// can first write files or change the document, and every helper that reaches F2 or the tree needs
// Start to have run.
class OperatorStation : public PlanFolders {
protected:
    // The startup log text is set before any window exists, so the station starts with it.
    void SetUp() override { StartupLogText() = StartupTexts().LogText(); }
    // Tests whose frame closes itself set frame to null so it is not destroyed twice. ProcessIdle
    // lets wx finish the pending destruction before the next test begins.
    void TearDown() override {
        if (frame) {
            frame->Destroy();
            wxTheApp->ProcessIdle();
        }
    }
    void Start() {
        frame = CreateStationWindows(document, StationScreens());
        ShowStationFrame(*frame);
        Settle();
    }
    // The F2 screen is expected to be a CFormViewF2; the cast result is dereferenced as it stands.
    CFormViewF2& F2() const { return *dynamic_cast<CFormViewF2*>(frame->Screen(ScreenId::F2)); }
    CTreeCtrlEnter& Tree() const { return F2().PlanTree(); }

    // The simulator moves the pointer in screen coordinates, so every point aimed at a window
    // passes through here.
    wxPoint OnScreen(const wxWindow& window, const wxPoint& point) const {
        return window.ClientToScreen(point);
    }
    // With textOnly true the rectangle is the item's label. For a label at (20,40) of size 60 x 18
    // the centre is (50,49) in the tree's client area, then turned into screen coordinates.
    wxPoint ItemPoint(const wxTreeItemId& item) const {
        wxRect rect;
        Tree().GetBoundingRect(item, rect, true);
        return OnScreen(Tree(), rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    }
    // Empty space at the foot of the tree.
    wxPoint EmptyTreePoint() const {
        // Half the width and 10 pixels above the bottom: a 300 x 400 client area gives (150,390).
        const wxSize size = Tree().GetClientSize();
        return OnScreen(Tree(), wxPoint(size.x / 2, size.y - 10));
    }
    void Click(const wxPoint& point, int button = wxMOUSE_BTN_LEFT) {
        mouse.MouseMove(point);
        // The short settle lets the move be delivered before the press. The one after the click
        // lets its handlers run before the caller checks anything.
        Settle(100);
        mouse.MouseClick(button);
        Settle();
    }
    // A right click that opens the tree menu, then the entry that many steps down chosen by
    // keyboard, as soon as the menu is up.
    void ChooseFromMenu(const wxPoint& point, int steps) {
        ::ChooseFromMenu(
            mouse, [&] { Click(point, wxMOUSE_BTN_RIGHT); }, steps);
    }
    void TypeName(const std::string& name) {
        // Enter confirms the typed name, and the settle lets the folder, file and tree changes
        // happen before the caller looks at them.
        mouse.Text(name.c_str());
        mouse.Char(WXK_RETURN);
        Settle();
    }
    // Gives an invalid id when no plan has that name, which is why callers check IsOk.
    wxTreeItemId PlanItem(const std::string& name) const { return F2().Plans().FindPlanItem(name); }
    // The plan's menu entry 导入外部图案, and the file chosen in GTK's own file dialog as the
    // operator types it: its path, then Enter. The dialog runs inside the menu's command.
    void ImportTextPatternByMenu(const wxTreeItemId& plan, const fs::path& file) {
        bool opened = false;
        // Only a wxFileDialog may be shown for real, and whether one came up is recorded in
        // opened.
        AllowDialog real([&](wxDialog& dialog) {
            opened = dynamic_cast<wxFileDialog*>(&dialog) != nullptr;
            return opened;
        });
        // The path once the dialog has settled; Enter until the import has said its piece (the
        // first may only close the name completion's list).
        int ticksOpen = 0;
        // The menu command blocks inside the dialog's modal loop, so typing is driven from this
        // timer, which fires inside that loop.
        wxTimer type;
        type.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            // Once the console holds the file's path the import has reported, and the timer stops
            // acting.
            const bool reported =
                Utf8(F2().Console().GetValue()).find(file.string()) != std::string::npos;
            if (!opened || reported) {
                return;
            }
            // Ticks count only while the dialog is open. Tick 3, about 600 ms in, types the path;
            // ticks 6, 9 and so on each press Enter, so Enter repeats about every 600 ms until the
            // report appears.
            if (++ticksOpen == 3) {
                mouse.Text(file.string().c_str());
            } else if (ticksOpen > 3 && ticksOpen % 3 == 0) {
                mouse.Char(WXK_RETURN);
            }
        });
        type.Start(200);
        // Returns once the command has run, the dialog answered.
        ChooseFromMenu(ItemPoint(plan), 3);
        // Without the file dialog no file was chosen, and the checks that follow would fail for
        // that reason alone.
        EXPECT_TRUE(opened) << "no file dialog came up";
    }

    // Built from the fixture's defaults; tests read its members directly to see what the station
    // did.
    CKerfpilotDoc document{defaults_};
    // Null until Start, and reset to null by tests whose frame is closed by its own close.
    CMainFrame* frame = nullptr;
    // One simulator drives both the mouse and the keys.
    wxUIActionSimulator mouse;
};

TEST_F(OperatorStation, AFreshFolderMakesAPlanAndAPatternThroughTheTreeByMouse) {
    Start();
    // The root folder must exist before the menu is used on it.
    ASSERT_TRUE(fs::is_directory(Root()));
    ChooseFromMenu(EmptyTreePoint(), 1);  // 新建计划
    TypeName("KITCHEN");
    EXPECT_TRUE(fs::is_directory(Root() / "KITCHEN"));
    // The typed name replaces the default one, so no folder is left under the default.
    EXPECT_FALSE(fs::exists(Root() / "NEWPROJECT"));
    const wxTreeItemId plan = PlanItem("KITCHEN");
    ASSERT_TRUE(plan.IsOk());
    // The plain click selects the plan first, so the following right click opens the menu on that
    // plan.
    Click(ItemPoint(plan));
    ChooseFromMenu(ItemPoint(plan), 1);  // 新建图案
    TypeName("DOOR");
    EXPECT_TRUE(fs::is_regular_file(Root() / "KITCHEN" / "DOOR.ncp"));
    EXPECT_TRUE(document.PatternOpen);
    EXPECT_EQ(document.PatternName, "DOOR");
}

TEST_F(OperatorStation, APlanThatCannotBeMadeIsSaidOnScreenAndInTheLog) {
    Start();
    {
        // The folder is read-only only within this block, so the checks after it run with normal
        // rights again.
        ReadOnlyFolder readOnly(Root());
        const auto makePlan = [&] {
            ChooseFromMenu(EmptyTreePoint(), 1);
            TypeName("KITCHEN");
        };
        // wxTEST_DIALOG fails if the box never comes up or its text lacks one of the parts.
        wxTEST_DIALOG(makePlan(), ExpectBoxHolding({"计划创建失败！", (Root() / "KITCHEN").string(),
                                                    "没有写入权限"}));
    }
    EXPECT_FALSE(fs::exists(Root() / "KITCHEN"));
    // Searches every log line, since the failure need not be the last one written.
    const auto logged = [&](const std::string& part) {
        return std::any_of(document.LogLines.begin(), document.LogLines.end(),
                           [&](const std::string& line) { return line.find(part) != line.npos; });
    };
    EXPECT_TRUE(logged("计划创建失败！")) << document.LogLines.back();
    EXPECT_TRUE(logged("没有写入权限"));
}

// Fixture with a plan PLAN1 holding a saved pattern P1 that is already open in the document, plus
// a small cutting list in CSV.
class OperatorDialogs : public OperatorStation {
protected:
    void SetUp() override {
        OperatorStation::SetUp();
        folder_.WriteFile("ini/.keep", "");  // the exit writes its settings there
        PatternModel model(defaults_);
        // The pattern is built from the defaults and these values, then written to disk as P1.ncp.
        model.Init(2440.0, 1220.0, 4.8, 18.0, 0, "MDF", 1, 1);
        fs::create_directories(Root() / "PLAN1");
        // An ASSERT failing in SetUp stops the test before its body runs.
        ASSERT_TRUE(CreatePatternFile(Root() / "PLAN1" / "P1.ncp", model, defaults_));
        list_ = folder_.WriteFile("list.csv", "长,宽,数量,材料,厚度\n600,400,2,MDF,18\n");
        // The document opens P1, so each test starts with a pattern loaded.
        ASSERT_TRUE(document.ReadPattern(Root() / "PLAN1" / "P1.ncp"));
    }
    void SelectPlan() {
        const wxTreeItemId plan = PlanItem("PLAN1");
        // Inside a void helper a failing ASSERT only returns from the helper; the calling test
        // goes on.
        ASSERT_TRUE(plan.IsOk());
        Click(ItemPoint(plan));
    }
    fs::path list_;
};

// Shown for real, without a window manager and under one: whole on the screen, its controls apart,
// and nothing in it that GTK complains of.
void ExpectWholeWithoutComplaints(const std::function<void()>& open, const std::string& title,
                                  const std::string& screenshot) {
    // Runs the check twice, once for each setting. Only the "alone" run keeps the plain screenshot
    // name; the other adds "_managed".
    AloneAndUnderAWindowManager([&](const std::string& where) {
        // A new collector for each run, so messages from the first run do not count against the
        // second.
        const GtkComplaints complaints;
        const std::string shot = where == "alone" ? screenshot : screenshot + "_managed";
        ExpectWholeAndApart(MeasureModalDialog(open, title, ShotPath(shot)), title + " " + where);
        EXPECT_EQ(complaints.Messages(), "") << title << " " << where;
    });
}

TEST_F(OperatorDialogs, ThePatternSettingsDialogFromItsButtonIsWholeOnTheScreen) {
    Start();
    // The button is looked up by its control id.
    const wxWindow& button = F2().PatternButton(1026);
    // Where the button stands now: a window manager moves the frame.
    const auto clickButton = [&] {
        // Computed inside the lambda so each run clicks where the button stands at that moment.
        Click(OnScreen(button, wxPoint(button.GetSize().x / 2, button.GetSize().y / 2)));
    };
    ExpectWholeWithoutComplaints(clickButton, "图案设置", "dialog_pattern_settings");
}

TEST_F(OperatorDialogs, TheColumnAndSheetDialogsOfTheImportAreWholeOnTheScreen) {
    Start();
    ExpectWholeWithoutComplaints(
        [&] {
            // Each run gets a new dialog, because the open function is called once for each
            // setting.
            CDialogSetQingdan dialog(&F2());
            dialog.SetHeader("长,宽,数量,材料,厚度");
            dialog.ShowModal();
        },
        "清单数据", "dialog_columns");
    ExpectWholeWithoutComplaints(
        [&] {
            CSetPatternInfo dialog(&F2(), defaults_);
            dialog.SetBaseFolder(folder_.Path());
            dialog.SetReduced(true);
            dialog.ShowModal();
        },
        "图案设置", "dialog_import_sheet");
}

TEST_F(OperatorDialogs, TheLayerAndPrepareCuttingDialogsAreWholeWithTheirControlsApart) {
    Start();
    // Measured only without a window manager, and GTK messages are not checked here, unlike the
    // helper above.
    ExpectWholeAndApart(MeasureModalDialog(
                            [&] {
                                CDialogSetLayer dialog(&F2());
                                dialog.ShowModal();
                            },
                            "图层设置", ShotPath("dialog_layers")),
                        "图层设置");
    ExpectWholeAndApart(MeasureModalDialog(
                            [&] {
                                CPrepareCuttingDialog dialog(&F2());
                                dialog.ShowModal();
                            },
                            "锯切设置", ShotPath("dialog_prepare_cutting")),
                        "锯切设置");
}

TEST_F(OperatorDialogs, TheFileDialogsAndTheirFilterListsAreWholeWithAndWithoutAWindowManager) {
    Start();
    const auto chooseList = [&] { RunCuttingListImport(F2(), Root() / "PLAN1"); };
    const auto chooseLog = [&] {
        CLogFileDialog dialog(frame, folder_.Path() / "log");
        dialog.ShowModal();
    };
    // Held in an optional so emplace can start a new collector for the managed half, dropping what
    // the first half gathered.
    std::optional<GtkComplaints> complaints(std::in_place);
    ExpectWholeOnScreen(
        MeasureModalDialog(chooseList, "导入工件清单", {},
                           [] { ExpectFilterListWhole(ShotPath("dialog_import_filters")); }),
        "导入工件清单");
    ExpectWholeOnScreen(MeasureModalDialog(chooseLog, "打开日志文件"), "打开日志文件");
    EXPECT_EQ(complaints->Messages(), "");

    // The window manager runs from here to the end of the test, so every measurement below happens
    // under it.
    const OpenboxSession manager;
    ASSERT_TRUE(manager.Running());
    complaints.emplace();
    ExpectWholeOnScreen(
        MeasureModalDialog(
            chooseList, "导入工件清单", ShotPath("dialog_import_managed"),
            [] { ExpectFilterListWhole(ShotPath("dialog_import_filters_managed")); }),
        "导入工件清单 under a window manager");
    ExpectWholeOnScreen(
        MeasureModalDialog(chooseLog, "打开日志文件", ShotPath("dialog_log_managed")),
        "打开日志文件 under a window manager");
    EXPECT_EQ(complaints->Messages(), "") << "under a window manager";
}

TEST_F(OperatorDialogs, TheAboutBoxIsWholeOnTheScreen) {
    Start();
    ExpectWholeAndApart(MeasureModalDialog(
                            [&] {
                                CAboutDlg about(frame, frame->MenuTexts());
                                about.ShowModal();
                            },
                            "关于 Kerfpilot"),
                        "about");
}

TEST_F(OperatorDialogs, ExitAsksToSaveTheModifiedPatternAndASessionEndSavesIt) {
    const fs::path p1 = Root() / "PLAN1" / "P1.ncp";
    // Reads the 32-bit value at byte 40 of P1, which the test expects to follow RemainingCount
    // once the pattern is saved.
    const auto remaining = [&] { return text::Uint32At(ReadFileBytes(p1), 40); };
    Start();
    document.Pattern.RemainingCount = 4;
    document.Pattern.Modified = 1;
    // 取消 to the save question keeps the station open and the file as it was.
    wxTEST_DIALOG(EXPECT_FALSE(frame->Close()), ExpectBoxHolding({"是否退出系统？"}, wxID_YES),
                  ExpectBoxHolding({"当前图案已被修改，是否保存修改后的结果？"}, wxID_CANCEL));
    EXPECT_TRUE(frame->IsShown());
    // Still 1, so nothing was written.
    EXPECT_EQ(remaining(), 1u);
    wxTEST_DIALOG(frame->Close(), ExpectBoxHolding({"是否退出系统？"}, wxID_YES),
                  ExpectBoxHolding({"当前图案已被修改，是否保存修改后的结果？"}, wxID_YES));
    // The close has destroyed the frame, so TearDown must not destroy it again.
    frame = nullptr;
    EXPECT_EQ(remaining(), 4u);
}

TEST_F(OperatorDialogs, ASessionEndWritesTheModifiedPatternAndLogsIt) {
    const fs::path p1 = Root() / "PLAN1" / "P1.ncp";
    Start();
    document.Pattern.RemainingCount = 3;
    document.Pattern.Modified = 1;
    // A forced close asks nothing, so no boxes are expected, and the modified pattern is still
    // written.
    frame->Close(true);
    frame = nullptr;
    EXPECT_EQ(text::Uint32At(ReadFileBytes(p1), 40), 3u);
    EXPECT_NE(document.LogLines.back().find("会话结束，已保存修改的图案：" + p1.string()),
              std::string::npos);
}

TEST_F(OperatorDialogs, ADamagedPatternIsNamedInChineseAndTheRootIsNeverOpened) {
    std::string bytes = ReadFileBytes(Root() / "PLAN1" / "P1.ncp");
    bytes[48] = 14;  // a board count the data cannot hold
    const fs::path bad = Write("PLAN1/BAD.ncp", bytes);
    Start();
    Click(ItemPoint(F2().Plans().FindPlanItem("PLAN1")));
    // The plan was clicked first, so its patterns are listed as its children; they are walked
    // until the label is BAD.
    wxTreeItemIdValue cookie;
    wxTreeItemId item = Tree().GetFirstChild(PlanItem("PLAN1"), cookie);
    while (item.IsOk() && Utf8(Tree().GetItemText(item)) != "BAD") {
        item = Tree().GetNextChild(PlanItem("PLAN1"), cookie);
    }
    ASSERT_TRUE(item.IsOk());
    Click(ItemPoint(item));
    // To the log screen and back, as the operator switches.
    mouse.Char(WXK_F8);
    Settle();
    mouse.Char(WXK_F2);
    Settle();
    const std::string console = Utf8(F2().Console().GetValue());
    EXPECT_NE(console.find("图案文件已损坏，无法打开：" + bad.string()), std::string::npos)
        << console;
    // The English wording of the failure must not reach the operator's console.
    EXPECT_EQ(console.find("Pattern file"), std::string::npos) << console;
    EXPECT_EQ(console.find("board count"), std::string::npos) << console;
}

// Text patterns refused for what they hold, each imported as the operator does (the plan's menu
// by a right click and the keys, the file chosen in the dialog): the console and the log name the
// file with the line it goes wrong at and why.
TEST_F(OperatorDialogs, ARefusedTextPatternIsNamedWithItsLineAndCause) {
    // A valid header, reused by every case that goes wrong further down.
    const std::string header = "#\n18,1,1,2440,1220,4.8,5,1,0.5,0,MDF\n";
    // Each case gives a file name, its content and the reason the report must give.
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"header.csv", "#\n18,1,1,2440,1220,4.8,5,1,0.5,0\n",
         "第2行：表头记录不完整：第11个字段“材料”缺失"},
        {"width.csv", "#\n18,1,1,2440,-1220,4.8,5,1,0.5,0,MDF\n",
         "第2行：表头的板材宽度为-1220，不在0～100000 mm之内"},
        {"parent.csv", header + "#\n0,0,0,2440,1220,0,0,3,0,0,1220,1220,0,S\n",
         "第4行：子板0的父板序号为3，第一块子板（整张板材）应为-1"},
        {"cuts.csv", header + "#\n0,0,0,2440,1220,1,0,-1,0,0,1220,1220,0,S\n#\n0,0,600\n#\n",
         "第6行：子板0的第1条裁切线（共1条）不是裁切线记录：第4个字段“重复线数”缺失"},
        {"layers.csv", header + "#\n0,0,0,2440,1220,0,0,-1,0,0,1220,1220,0,S\n#\n",
         "文件在第5行后结束，缺少图层数据注释行"},
    };
    Start();
    SelectPlan();
    for (const auto& c : cases) {
        // Written in the code page, as the station reads text patterns.
        const fs::path file =
            folder_.WriteFile(fs::path("in") / c.name, text::Utf8ToCodePage(c.text));
        // Each import must add exactly two log lines, the last naming the file and its reason.
        const std::size_t logged = document.LogLines.size();
        ImportTextPatternByMenu(PlanItem("PLAN1"), file);
        const std::string failure = file.string() + "：" + c.reason;
        const std::string console = Utf8(F2().Console().GetValue());
        EXPECT_NE(console.find("1失败！\n导入失败第三方图案文件如下：\n" + failure),
                  std::string::npos)
            << console;
        ASSERT_EQ(document.LogLines.size(), logged + 2) << c.name;
        EXPECT_NE(document.LogLines.back().find(failure), std::string::npos)
            << document.LogLines.back();
        // A refused file leaves no pattern of the same name in the plan.
        EXPECT_FALSE(fs::exists(Root() / "PLAN1" / fs::path(c.name).replace_extension(".ncp")));
    }
    // Takes a shot of the whole X root window with ImageMagick's import; the command must exit
    // with 0.
    const std::string command = "import -window root '" + ShotPath("text_import_refused") + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// The import's report spans lines in the console; in the run's log file and in F8's replay of it
// it is one event, one line, with its time.
TEST_F(OperatorDialogs, TheTextPatternImportsReportIsOneLineInTheLogAndItsReplay) {
    // The log folder must exist for the run to write its log file.
    folder_.WriteFile("log/.keep", "");
    Start();
    SelectPlan();
    const fs::path file = folder_.WriteFile("in/bad.csv", "not a pattern\n");
    ImportTextPatternByMenu(PlanItem("PLAN1"), file);
    const std::string report =
        "导入第三方图案文件完成！ 共选择导入1个第三方图案，0成功，1失败！ "
        "导入失败第三方图案文件如下：";
    // The log is stored in the code page, with each line ended by CRLF.
    const std::string log = text::CodePageToUtf8(ReadFileBytes(document.LogPath));
    std::size_t reportLines = 0;
    // Every line must end with CRLF, the last one included, or the ASSERT stops the test. Every
    // line must start with a time, so a report split over several lines would fail here.
    for (std::size_t start = 0; start < log.size();) {
        const std::size_t end = log.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << log;
        const std::string line = log.substr(start, end - start);
        EXPECT_TRUE(StartsWithLogTime(line)) << line;
        // The bool adds 0 or 1, so reportLines counts the lines holding the report.
        reportLines += line.find(report) != std::string::npos;
        start = end + 2;
    }
    EXPECT_EQ(reportLines, 1u) << log;

    mouse.Char(WXK_F8);
    Settle();
    // After F8 the active screen must be the log screen.
    auto* f8 = dynamic_cast<CFormViewF8*>(frame->ActiveScreen());
    ASSERT_NE(f8, nullptr);
    f8->ReplayLogFile(document.LogPath);
    const wxListCtrl& replay = f8->ReplayList();
    // One row for each log line the document holds.
    ASSERT_EQ(replay.GetItemCount(), static_cast<int>(document.LogLines.size()));
    for (int row = 0; row < replay.GetItemCount(); ++row) {
        EXPECT_TRUE(StartsWithLogTime(Utf8(replay.GetItemText(row, 1)))) << row;
    }
    // The import's two log lines come last, the failure line after the report, so the report is
    // the row before the last. Column 1 holds the time and column 3 the message.
    const int reportRow = replay.GetItemCount() - 2;
    EXPECT_TRUE(Utf8(replay.GetItemText(reportRow, 3)).starts_with(report))
        << Utf8(replay.GetItemText(reportRow, 3));
}

TEST_F(OperatorDialogs, TheHeaderShowsItsCaptionsWholeAndFollowsAPaste) {
    fs::create_directories(Root() / "PLAN2");
    Start();
    // Caption controls looked up by their ids.
    for (const int id : {1037, 1038, 1040, 1041, 1045, 1046, 1047, 1048, 1050, 1049, 1053, 1075,
                         1076, 1077, 1078}) {
        const wxWindow* caption = F2().FindWindow(id);
        ASSERT_NE(caption, nullptr) << id;
        // At least the best size in both directions, so no caption is cut off.
        EXPECT_GE(caption->GetSize().y, caption->GetBestSize().y) << id;
        EXPECT_GE(caption->GetSize().x, caption->GetBestSize().x) << id;
    }
    // The open pattern is cut by command, PLAN2 is selected by mouse, and the paste lands there.
    F2().Plans().OnPlanTreeCommand(tree_command::kPatternCut);
    Click(ItemPoint(PlanItem("PLAN2")));
    F2().Plans().OnPlanTreeCommand(tree_command::kPatternPaste);
    Settle();
    // The document follows the paste to PLAN2, and control 1208 shows that plan's name.
    EXPECT_EQ(document.PlanName, "PLAN2");
    EXPECT_EQ(Utf8(static_cast<wxTextCtrl*>(F2().FindWindow(1208))->GetValue()), "PLAN2");
    const std::string command = "import -window root '" + ShotPath("f2_header") + "'";
    // Takes a shot of the whole screen with the header after the paste; the command must exit with
    // 0.
    EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
