// The editor screen as an operator works on it, by real keys, clicks and wheel turns on an X
// server without a window manager: the input checks in Chinese, the import's sheet dialog per
// group, the header after edits and deletions, the export of what is shown, the tree menu by
// keyboard, the console's wheel and names read whole.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/filedlg.h>
#include <wx/statbmp.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kerfpilot/app/stationscreens.h"
#include "kerfpilot/base/startuptexts.h"
#include "kerfpilot/controls/ui/colorstatic.h"
#include "kerfpilot/controls/ui/combolistctrl.h"
#include "kerfpilot/controls/ui/dynamicled.h"
#include "kerfpilot/controls/ui/pushbutton.h"
#include "kerfpilot/controls/ui/statusrow.h"
#include "kerfpilot/controls/ui/treectrlenter.h"
#include "kerfpilot/editor/importcolumnmap.h"
#include "kerfpilot/editor/plantreemenu.h"
#include "kerfpilot/editor/ui/consolebox.h"
#include "kerfpilot/editor/ui/dialogsetqingdan.h"
#include "kerfpilot/editor/ui/formviewf2.h"
#include "kerfpilot/editor/ui/formviewf5.h"
#include "kerfpilot/editor/ui/plantree.h"
#include "kerfpilot/pattern/ui/setpatterninfo.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "kerfpilot/shell/ui/kerfpilotapp.h"
#include "kerfpilot/shell/ui/mainframe.h"
#include "kerfpilot/shell/ui/statusscreen.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "platform/win/controltemplate.h"
#include "tests/kerfpilot/editor/planfolders.h"
#include "tests/kerfpilot/editor/ui/simulatedinput.h"
#include "tests/kerfpilot/shell/ui/expectmessagebox.h"
#include "tests/support/allowdialog.h"
#include "tests/support/fullfilesystem.h"
#include "tests/support/shownwindows.h"
#include "tests/support/xbuttons.h"

namespace {

namespace fs = std::filesystem;
using station::ScreenId;

std::string Value(const wxWindow& parent, int id) {
    return Utf8(static_cast<wxTextCtrl*>(win::FindControl(parent, id))->GetValue());
}

// A dialog as the screen opens it, shown and driven by the test's steps; answered with the
// return code the steps left.
template <class Dialog>
class ExpectDriven : public wxExpectModalBase<Dialog, ExpectDriven<Dialog>> {
public:
    explicit ExpectDriven(std::function<void(Dialog&)> steps) : steps_(std::move(steps)) {}

protected:
    int OnInvoked(Dialog* dialog) const override {
        dialog->SetReturnCode(wxID_CANCEL);
        // Without a window manager a dialog shown for the first time comes out 1 x 1.
        const wxSize size = dialog->GetSize();
        dialog->Show();
        dialog->SetSize(size);
        Settle();
        steps_(*dialog);
        dialog->Hide();
        return dialog->GetReturnCode();
    }

private:
    std::function<void(Dialog&)> steps_;
};

constexpr int kRemnantLengthId = 1213;
constexpr int kRemnantWidthId = 1215;

class OperatorEditing : public PlanFolders {
protected:
    void SetUp() override {
        StartupLogText() = StartupTexts().LogText();
        folder_.WriteFile("ini/.keep", "");
        PatternModel model(defaults_);  // a bare sheet of the default size
        fs::create_directories(Root() / "PLAN1");
        ASSERT_TRUE(CreatePatternFile(Root() / "PLAN1" / "P1.ncp", model, defaults_));
    }
    void TearDown() override {
        if (frame) {
            frame->Destroy();
            wxTheApp->ProcessIdle();
        }
    }
    void Start(bool openP1 = true) {
        if (openP1) {
            ASSERT_TRUE(document.ReadPattern(Root() / "PLAN1" / "P1.ncp"));
        }
        frame = CreateStationWindows(document, StationScreens());
        ShowStationFrame(*frame);
        Settle();
    }
    // The station on a pattern whose name the tree shows only in part.
    static constexpr char kLongName[] = "A柜_暖白颗粒板_H18_吊柜侧板_左右加长款";
    void StartOnLongName() {
        const fs::path path = Root() / "PLAN1" / (std::string(kLongName) + ".ncp");
        Write(path.lexically_relative(Root()).string(), PatternBytes(1, 1));
        ASSERT_TRUE(document.ReadPattern(path));
        Start(false);
    }
    CFormViewF2& F2() const { return *dynamic_cast<CFormViewF2*>(frame->Screen(ScreenId::F2)); }
    CEditorScreen& Screen(ScreenId id) const {
        return *dynamic_cast<CEditorScreen*>(frame->Screen(id));
    }
    // The screen's F-key, pressed while its console has the keyboard.
    CEditorScreen& SwitchTo(ScreenId id, int key) {
        input.Char(key);
        Settle();
        return Screen(id);
    }
    CTreeCtrlEnter& Tree() const { return F2().PlanTree(); }
    wxTreeItemId PlanItem(const std::string& name) const { return F2().Plans().FindPlanItem(name); }

    wxPoint Centre(const wxWindow& window) const {
        return window.ClientToScreen(
            wxPoint(window.GetClientSize().x / 2, window.GetClientSize().y / 2));
    }
    wxPoint ItemPoint(const wxTreeItemId& item) const {
        wxRect rect;
        Tree().GetBoundingRect(item, rect, true);
        return Tree().ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    }
    void Click(const wxPoint& point, int button = wxMOUSE_BTN_LEFT) {
        input.MouseMove(point);
        Settle(100);
        input.MouseClick(button);
        Settle();
    }
    void ChooseFromMenu(const std::function<void()>& open, int steps) {
        ::ChooseFromMenu(input, open, steps);
    }
    void RightClickMenu(const wxPoint& point, int steps) {
        ChooseFromMenu([&] { Click(point, wxMOUSE_BTN_RIGHT); }, steps);
    }
    // A line typed at the console and entered.
    void Type(const char* line) {
        input.Text(line);
        input.Char(WXK_RETURN);
        Settle();
    }
    // A field of a shown dialog given a new text by mouse and keyboard, then its OK clicked.
    void EnterAndConfirm(wxWindow& dialog, int field, const char* text) {
        Click(Centre(*win::FindControl(dialog, field)));
        input.Char('A', wxMOD_CONTROL);
        input.Text(text);
        Settle(200);
        Click(Centre(*win::FindControl(dialog, wxID_OK)));
    }

    CKerfpilotDoc document{defaults_};
    CMainFrame* frame = nullptr;
    wxUIActionSimulator input;
};

TEST_F(OperatorEditing, ThePatternSettingsChecksSpeakChinese) {
    Start();
    const struct {
        int field;
        const char* text;
        const char* prompt;
    } cases[] = {{CSetPatternInfo::kLengthId, "abc", "请输入一个数字。"},
                 {CSetPatternInfo::kTrimId, "2000", "请输入一个介于 0 和 1000 之间的数字。"},
                 {CSetPatternInfo::kQuantityId, "x", "请输入一个整数。"}};
    for (const auto& c : cases) {
        const auto steps = [&](CSetPatternInfo& dialog) {
            EnterAndConfirm(dialog, c.field, c.text);
            EXPECT_EQ(wxWindow::FindFocus(), win::FindControl(dialog, c.field)) << c.text;
        };
        wxTEST_DIALOG(Click(Centre(F2().PatternButton(CEditorScreen::kPatternSettingsId))),
                      ExpectDriven<CSetPatternInfo>(steps),
                      ExpectMessageBox(wxID_OK, c.prompt, Utf8(wxTheApp->GetAppDisplayName())));
    }
    EXPECT_DOUBLE_EQ(document.Pattern.SheetLength, 2440.0);
}

// The import of a list with an 18 mm and a 9 mm group: each group's sheet dialog shows its own
// thickness and whole key, and the column dialog's check speaks Chinese.
TEST_F(OperatorEditing, TheImportShowsEachGroupsThicknessAndWholeKey) {
    const fs::path list = folder_.WriteFile(
        "柜体.csv", text::Utf8ToCodePage("长度,宽度,数量,材料,厚度\n600,400,2,暖白颗粒板,18\n"
                                         "500,300,2,白色背板,9\n"));
    SaveColumnMap(folder_.Path(), {1, 2, 3, 4, 5});
    Start();
    Click(ItemPoint(PlanItem("PLAN1")));
    const auto refuseLetter = [&](CDialogSetQingdan& dialog) {
        EnterAndConfirm(dialog, CDialogSetQingdan::kNumberIds[0], "x");
        win::SetControlText(dialog, CDialogSetQingdan::kNumberIds[0], "1");
        Click(Centre(*win::FindControl(dialog, wxID_OK)));
    };
    std::vector<std::string> thicknesses;
    const auto sheet = [&](CSetPatternInfo& dialog) {
        thicknesses.push_back(Value(dialog, CSetPatternInfo::kThicknessId));
        const auto& material =
            *static_cast<wxTextCtrl*>(win::FindControl(dialog, CSetPatternInfo::kMaterialId));
        EXPECT_LT(material.GetTextExtent(material.GetValue()).x + 16, material.GetSize().x)
            << Utf8(material.GetValue());
        if (thicknesses.size() == 2) {
            EXPECT_EQ(Utf8(material.GetValue()), "白色背板_H9");
            EXPECT_TRUE(SaveScreen(ShotPath("import_sheet_dialog_9mm")));
        }
        Click(Centre(*win::FindControl(dialog, wxID_OK)));
    };
    wxTEST_DIALOG(
        RightClickMenu(ItemPoint(PlanItem("PLAN1")), 2),  // 导入工件清单
        wxExpectModal<wxFileDialog>(wxString::FromUTF8(list.string())),
        ExpectDriven<CDialogSetQingdan>(refuseLetter),
        ExpectMessageBox(wxID_OK, "请输入一个整数。", Utf8(wxTheApp->GetAppDisplayName())),
        ExpectDriven<CSetPatternInfo>(sheet), ExpectDriven<CSetPatternInfo>(sheet));
    EXPECT_EQ(thicknesses, (std::vector<std::string>{"18", "9"}));
    PatternModel nine(defaults_);
    ASSERT_EQ(ReadPatternFile(Root() / "PLAN1" / "白色背板_H9_001.NCP", nine), 1);
    EXPECT_DOUBLE_EQ(nine.Thickness, 9.0);
}

TEST_F(OperatorEditing, TheHeaderFollowsCutsUndoAndRedoTypedAtTheConsole) {
    Start();
    const auto shown = [&] {
        const PatternBoard& sheet = document.Pattern.Boards.front();
        EXPECT_EQ(Value(F2(), kRemnantLengthId), text::FormatC("%.1f", sheet.UsableLength));
        EXPECT_EQ(Value(F2(), kRemnantWidthId), text::FormatC("%.1f", sheet.UsableWidth));
        return Value(F2(), kRemnantLengthId) + " " + Value(F2(), kRemnantWidthId);
    };
    const std::string bare = shown();
    Type("l 600");
    const std::string cut = shown();
    EXPECT_NE(cut, bare) << Utf8(F2().Console().GetValue());
    Type("undo");
    EXPECT_EQ(shown(), bare);
    Type("redo");
    EXPECT_EQ(shown(), cut);
    Type("undo");
    Type("w 400");
    EXPECT_NE(shown(), bare) << Utf8(F2().Console().GetValue());
}

// Shift+F10 opens the open pattern's menu; its export writes the unsaved cut on the screen.
TEST_F(OperatorEditing, ShiftF10ExportsThePatternAsShown) {
    Start();
    Type("w 600");
    ASSERT_TRUE(document.Pattern.Modified);
    const fs::path csv = folder_.Path() / "P1.csv";
    Tree().SetFocus();
    Settle(200);
    wxTEST_DIALOG(ChooseFromMenu([&] { input.Char(WXK_F10, wxMOD_SHIFT); }, 7),  // 导出...
                  wxExpectModal<wxFileDialog>(wxString::FromUTF8(csv.string())),
                  ExpectMessageBox(wxID_OK, "导出文件成功！", "导出文件"));
    EXPECT_FALSE(document.Pattern.Modified);
    EXPECT_EQ(frame->ActiveScreen()->Id(), ScreenId::F2);
    const std::string table = text::CodePageToUtf8(ReadFileBytes(csv));
    // One group: the sheet's width cut.
    EXPECT_NE(table.find(",4.8,1\r\n"), std::string::npos) << table;
    EXPECT_NE(table.find(",2440.0,0.0,600.0, 1,"), std::string::npos) << table;
}

TEST_F(OperatorEditing, TheMenuKeyOpensTheSelectedPlansMenu) {
    Start();
    Click(ItemPoint(PlanItem("PLAN1")));
    Tree().SetFocus();
    Settle(200);
    ChooseFromMenu([&] { input.Char(WXK_MENU); }, 1);  // 新建图案
    EXPECT_EQ(F2().Plans().PendingTreeEdit(), tree_command::kPatternNew);
    EXPECT_NE(Tree().GetEditControl(), nullptr);
    input.Char(WXK_ESCAPE);
    Settle();
}

// The open pattern gone with its plan, or as the last pattern of its plan: the header names
// nothing any more.
TEST_F(OperatorEditing, DeletingTheOpenPatternOrItsPlanClearsTheHeader) {
    const struct {
        bool plan;
        int steps;
        const char* question;
        const char* caption;
        const char* gone;
    } cases[] = {{true, 4, "删除计划过程不可逆，是否继续？", "删除计划", "PLAN1"},  // 删除计划
                 {false, 5, "删除图案过程不可逆，是否继续？", "删除图案", "PLAN1/P1.ncp"}};  // 删除
    for (const auto& c : cases) {
        SetUp();
        Start();
        EXPECT_EQ(Value(F2(), 1208), "PLAN1");
        const wxTreeItemId item = c.plan ? PlanItem("PLAN1") : F2().Plans().OpenPatternItem();
        if (c.plan) {
            Click(ItemPoint(item));
        }
        wxTEST_DIALOG(RightClickMenu(ItemPoint(item), c.steps),
                      ExpectMessageBox(wxID_YES, c.question, c.caption));
        EXPECT_FALSE(fs::exists(Root() / c.gone)) << c.gone;
        EXPECT_FALSE(document.PatternOpen);
        for (const int field : {1208, 1209, 1210}) {
            EXPECT_EQ(Value(F2(), field), "") << field;
        }
        EXPECT_EQ(Value(F2(), kRemnantLengthId), "0");
        EXPECT_EQ(F2().StatusLineText(), "图案      ");
        TearDown();
        frame = nullptr;
    }
}

// Both editor screens show the open pattern or none: a plan deleted on one is gone from the
// other's header and status line once the operator turns to it.
TEST_F(OperatorEditing, ThePlanDeletedOnOneEditorScreenIsGoneFromTheOther) {
    const struct {
        ScreenId deleting;
        int key;
        int steps;  // to 删除计划: greyed entries are skipped
        ScreenId other;
        int otherKey;
    } cases[] = {{ScreenId::F2, WXK_F2, 4, ScreenId::F5, WXK_F5},
                 {ScreenId::F5, WXK_F5, 3, ScreenId::F2, WXK_F2}};
    for (const auto& c : cases) {
        SetUp();
        Start();
        SwitchTo(ScreenId::F5, WXK_F5);  // both screens made and shown once
        CEditorScreen& deleting = SwitchTo(c.deleting, c.key);
        ASSERT_TRUE(frame->Screen(c.deleting)->IsShown());
        EXPECT_EQ(Value(deleting, 1209), "P1");
        const wxTreeItemId plan = deleting.Plans().FindPlanItem("PLAN1");
        const auto point = [&] {
            wxRect rect;
            deleting.PlanTree().GetBoundingRect(plan, rect, true);
            return deleting.PlanTree().ClientToScreen(rect.GetPosition() +
                                                      wxPoint(rect.width / 2, rect.height / 2));
        }();
        Click(point);
        wxTEST_DIALOG(RightClickMenu(point, c.steps),
                      ExpectMessageBox(wxID_YES, "删除计划过程不可逆，是否继续？", "删除计划"));
        ASSERT_FALSE(fs::exists(Root() / "PLAN1"));
        CEditorScreen& other = SwitchTo(c.other, c.otherKey);
        ASSERT_TRUE(frame->Screen(c.other)->IsShown());
        for (const int field : {1208, 1209, 1210}) {
            EXPECT_EQ(Value(other, field), "") << field;
        }
        EXPECT_EQ(Value(other, kRemnantLengthId), "0");
        EXPECT_EQ(other.StatusLineText(), "图案      ");
        if (c.other == ScreenId::F5) {
            EXPECT_TRUE(SaveScreen(ShotPath("f5_after_plan_deleted_on_f2")));
        }
        TearDown();
        frame = nullptr;
    }
}

// 清除图案内容 of the tree menu and the button leave a bare sheet: the status line names it, not
// the board shown before.
TEST_F(OperatorEditing, ClearingThePatternShowsTheBareSheetInTheStatusLine) {
    Start();
    const std::string bareSheet = F2().StatusLineText();
    ASSERT_NE(bareSheet.find("编码:000001 "), std::string::npos) << bareSheet;
    const auto cutAndShowABoard = [&] {
        Type("l 600");
        Type("d");  // the sheet split at the line
        ASSERT_GT(document.Pattern.Boards.size(), 1u);
        F2().PatternStatusLine(1);  // as the board picked with the mouse
        ASSERT_NE(F2().StatusLineText(), bareSheet);
    };
    cutAndShowABoard();
    RightClickMenu(ItemPoint(F2().Plans().OpenPatternItem()), 2);  // 保存图案, 清除图案内容
    ASSERT_EQ(document.Pattern.Boards.size(), 1u);
    EXPECT_EQ(F2().StatusLineText(), bareSheet);

    cutAndShowABoard();
    Click(Centre(F2().PatternButton(CEditorScreen::kFirstPatternButtonId + 1)));
    ASSERT_EQ(document.Pattern.Boards.size(), 1u);
    EXPECT_EQ(F2().StatusLineText(), bareSheet);
}

// 清 leaves a bare sheet: nothing is cut from it, so the settings dialog and the file say 0 %
// where the nesting had used 66.2 %.
TEST_F(OperatorEditing, AClearedPatternUsesNoMaterial) {
    PatternModel nested(defaults_);
    ASSERT_EQ(ReadPatternFile(Root() / "PLAN1" / "P1.ncp", nested), 1);
    nested.AddCutLines(600.0, LengthCut, 1);
    nested.Utilisation = 0.662f;
    ASSERT_EQ(WritePatternFile(Root() / "PLAN1" / "P1.ncp", nested), 1);
    Start();
    const auto utilisationShown = [&] {
        std::string shown;
        wxTEST_DIALOG(
            Click(Centre(F2().PatternButton(CEditorScreen::kPatternSettingsId))),
            ExpectDriven<CSetPatternInfo>([&](CSetPatternInfo& dialog) {
                shown = Utf8(win::FindControl(dialog, CSetPatternInfo::kUtilisationId)->GetLabel());
                EXPECT_TRUE(SaveScreen(ShotPath("pattern_settings_after_clear")));
            }));
        return shown;
    };
    ASSERT_EQ(utilisationShown(), "板材利用率: 66.2%");
    Click(Centre(F2().PatternButton(CEditorScreen::kFirstPatternButtonId + 1)));  // 清
    ASSERT_EQ(document.Pattern.Boards.size(), 1u);
    EXPECT_EQ(utilisationShown(), "板材利用率: 0.0%");
    Click(Centre(F2().PatternButton(CEditorScreen::kFirstPatternButtonId + 2)));  // 保存图案
    PatternModel saved(defaults_);
    ASSERT_EQ(ReadPatternFile(Root() / "PLAN1" / "P1.ncp", saved), 1);
    EXPECT_EQ(saved.Utilisation, 0.0f);
}

// The tree shows what is open: a right click on another pattern shows no menu and opens nothing,
// and a save that fails at the switch to another pattern leaves the selection on the open one.
TEST_F(OperatorEditing, TheTreeKeepsTheOpenPatternSelected) {
    Write("PLAN1/P2.ncp", PatternBytes(1, 1));
    Start();
    const wxTreeItemId p1 = F2().Plans().OpenPatternItem();
    wxTreeItemId p2;
    wxTreeItemIdValue cookie;
    for (auto item = Tree().GetFirstChild(PlanItem("PLAN1"), cookie); item.IsOk();
         item = Tree().GetNextChild(PlanItem("PLAN1"), cookie)) {
        if (Utf8(Tree().GetItemText(item)) == "P2") {
            p2 = item;
        }
    }
    ASSERT_TRUE(p1.IsOk() && p2.IsOk());
    Type("l 600");
    ASSERT_TRUE(document.Pattern.Modified);

    int menusShown = 0;
    const auto countMenu = [&](wxMenuEvent& event) {
        ++menusShown;
        event.Skip();
    };
    Tree().Bind(wxEVT_MENU_OPEN, countMenu);
    wxTimer closeAnyMenu;
    closeAnyMenu.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { input.Char(WXK_ESCAPE); });
    closeAnyMenu.StartOnce(800);
    Click(ItemPoint(p2), wxMOUSE_BTN_RIGHT);
    Settle(800);
    Tree().Unbind(wxEVT_MENU_OPEN, countMenu);
    EXPECT_EQ(menusShown, 0);
    EXPECT_EQ(document.PatternPath, Root() / "PLAN1" / "P1.ncp");
    EXPECT_TRUE(document.Pattern.Modified);
    EXPECT_EQ(Tree().GetSelection(), p1);

    {
        const FullFileSystem full(Root() / "PLAN1");
        if (!full.Failure().empty()) {
            GTEST_SKIP() << full.Failure();
        }
        wxTEST_DIALOG(
            Click(ItemPoint(p2)),
            ExpectMessageBox(wxID_YES, "当前图案已被修改，是否保存修改后的结果？", "更改图案"),
            wxExpectModal<wxMessageDialog>(wxID_OK));
    }
    Settle();
    EXPECT_EQ(document.PatternPath, Root() / "PLAN1" / "P1.ncp");
    EXPECT_TRUE(document.Pattern.Modified);
    EXPECT_EQ(Tree().GetSelection(), p1);
}

// 清 and 清除图案内容 among the edits: after each step UNDO and REDO show what typing them would
// do, and UNDO brings back what the menu's clear took.
TEST_F(OperatorEditing, UndoAndRedoShowTheWayBackAfterEveryClear) {
    Start();
    const wxTreeItemId p1 = F2().Plans().OpenPatternItem();
    ASSERT_TRUE(p1.IsOk());
    using Shown = std::pair<bool, bool>;
    const auto buttons = [&] {
        return Shown(F2().ToolButton(CEditorScreen::kUndoButtonId).IsEnabled(),
                     F2().ToolButton(CEditorScreen::kRedoButtonId).IsEnabled());
    };
    const auto expectShown = [&](const Shown& expected, const char* step) {
        EXPECT_EQ(buttons(), Shown(document.Pattern.CanUndo(), document.Pattern.CanRedo())) << step;
        EXPECT_EQ(buttons(), expected) << step;
    };
    const auto clickTool = [&](int id) { Click(Centre(F2().ToolButton(id))); };
    const auto clearFromMenu = [&] { RightClickMenu(ItemPoint(p1), 2); };
    const auto cuts = [&] { return document.Pattern.Boards.front().CutCount; };
    expectShown({false, false}, "opened");
    clearFromMenu();
    expectShown({true, false}, "清除图案内容 on the opened pattern");
    clickTool(CEditorScreen::kUndoButtonId);
    expectShown({false, true}, "UNDO");
    F2().Console().SetFocus();
    Type("l 600");
    Type("l 1200");
    Type("UNDO");
    ASSERT_EQ(cuts(), 1);
    expectShown({true, true}, "UNDO after two cuts");
    Click(Centre(F2().PatternButton(CEditorScreen::kFirstPatternButtonId + 1)));  // 清
    EXPECT_EQ(cuts(), 0);
    expectShown({true, true}, "清");
    clearFromMenu();
    EXPECT_EQ(cuts(), 0);
    expectShown({true, false}, "清除图案内容 after 清");
    clickTool(CEditorScreen::kUndoButtonId);
    EXPECT_EQ(cuts(), 1);
    expectShown({true, true}, "UNDO of the clear");
}

// A folder, a FIFO or a file at the undo store's name when the store opens: an edit typed on F2
// is undone by the UNDO button all the same.
TEST_F(OperatorEditing, NothingAtTheUndoStoresNameTurnsUndoOff) {
    const fs::path store = document.Pattern.UndoPath;
    ASSERT_FALSE(store.empty());
    const fs::path kept = folder_.WriteFile("kept.txt", "keep me");
    const std::pair<const char*, std::function<void()>> blockers[] = {
        {"a folder",
         [&] {
             fs::create_directory(store);
             folder_.WriteFile((store / "a.txt").lexically_relative(folder_.Path()), "mine");
         }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0); }},
        {"a file", [&] { fs::create_hard_link(kept, store); }},
    };
    for (const auto& [what, plant] : blockers) {
        if (frame) {
            frame->Destroy();
            frame = nullptr;
            wxTheApp->ProcessIdle();
        }
        fs::remove(document.Pattern.UndoPath);
        plant();
        ASSERT_EQ(document.Pattern.OpenUndoFile(), 1) << what;  // as at the station's start
        Start();
        F2().Console().SetFocus();
        Type("l 600");
        ASSERT_TRUE(F2().ToolButton(CEditorScreen::kUndoButtonId).IsEnabled()) << what;
        Click(Centre(F2().ToolButton(CEditorScreen::kUndoButtonId)));
        EXPECT_EQ(document.Pattern.Boards.front().CutCount, 0) << what;
        EXPECT_EQ(Utf8(F2().Console().GetValue()).find("无可撤销动作"), std::string::npos) << what;
        if (fs::is_directory(store)) {
            fs::remove_all(store);
        }
    }
    EXPECT_EQ(ReadFileBytes(kept), "keep me");
}

// A name read whole under the pointer goes when a menu, a dialog or another screen takes its
// place.
TEST_F(OperatorEditing, ThePlanTreesToolTipGoesWithItsWindow) {
    StartOnLongName();
    const wxTreeItemId p1 = F2().Plans().OpenPatternItem();
    ASSERT_TRUE(p1.IsOk());
    const auto hoverP1 = [&] {
        input.MouseMove(ItemPoint(p1) + wxPoint(0, 3));
        Settle(200);
        input.MouseMove(ItemPoint(p1));
        Settle(1200);
        ASSERT_EQ(ShownToolTip().value_or("(none)"), kLongName);
    };
    hoverP1();
    RightClickMenu(ItemPoint(p1), 1);  // 保存图案, nothing to save
    Settle(1000);
    EXPECT_FALSE(ShownToolTip()) << *ShownToolTip() << " after the menu";

    hoverP1();
    AllowDialog realBox([](wxDialog& dialog) { return dynamic_cast<wxMessageDialog*>(&dialog); });
    wxTimer answer;
    answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { input.Char(WXK_ESCAPE); });
    answer.StartOnce(2000);
    RightClickMenu(ItemPoint(p1), 8);  // 清除加工信息, its question answered 否
    Settle(1000);
    EXPECT_FALSE(ShownToolTip()) << *ShownToolTip() << " after the dialog";

    hoverP1();
    input.Char(WXK_F5);
    Settle(1500);
    ASSERT_EQ(frame->ActiveScreen()->Id(), ScreenId::F5);
    EXPECT_FALSE(ShownToolTip()) << *ShownToolTip() << " on F5";
}

// The status row stands where F2 has it on every screen the F-keys bring up: its fault line and
// its picture do not move as the screens change.
TEST_F(OperatorEditing, TheStatusRowStandsStillAsTheScreensChange) {
    Start();
    const auto rowOf = [&](ScreenId id) {
        auto& screen = *dynamic_cast<CStatusScreen*>(frame->Screen(id));
        wxRect picture;
        for (const wxWindow* child : screen.GetChildren()) {
            if (dynamic_cast<const wxStaticBitmap*>(child)) {
                picture = child->GetScreenRect();
            }
        }
        return std::pair(screen.StatusRow().FaultLine().GetScreenRect(), picture);
    };
    const auto onF2 = rowOf(ScreenId::F2);
    ASSERT_FALSE(onF2.second.IsEmpty());
    for (const auto& [id, key, name] :
         {std::tuple{ScreenId::F5, WXK_F5, "f5"}, std::tuple{ScreenId::F8, WXK_F8, "f8"},
          std::tuple{ScreenId::F4, WXK_F4, "f4"}, std::tuple{ScreenId::F2, WXK_F2, "f2"}}) {
        input.Char(key);
        Settle();
        ASSERT_EQ(frame->ActiveScreen()->Id(), id) << name;
        EXPECT_EQ(rowOf(id), onF2) << name;
        EXPECT_TRUE(SaveScreen(ShotPath(std::string("status_row_") + name)));
    }
}

// A name's tip stands under the pointer, over the next items: the first click on one of them
// opens that pattern, as the tip takes no clicks.
TEST_F(OperatorEditing, TheFirstClickUnderTheTreesTipOpensThePatternThere) {
    for (const char* name : {"PLAN1/P2.ncp", "PLAN1/P3.ncp", "PLAN1/P4.ncp"}) {
        Write(name, PatternBytes(1, 1));
    }
    StartOnLongName();
    const wxTreeItemId p1 = F2().Plans().OpenPatternItem();
    ASSERT_TRUE(p1.IsOk());
    input.MouseMove(ItemPoint(p1) + wxPoint(0, 3));
    Settle(200);
    input.MouseMove(ItemPoint(p1));
    Settle(1200);
    ASSERT_EQ(ShownToolTip().value_or("(none)"), kLongName);
    const wxRect tip = ShownToolTipRect().value_or(wxRect());
    // A point of another pattern's name that the tip covers.
    wxTreeItemId covered;
    wxPoint click;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = Tree().GetFirstChild(PlanItem("PLAN1"), cookie);
         item.IsOk() && !covered.IsOk(); item = Tree().GetNextChild(PlanItem("PLAN1"), cookie)) {
        wxRect name;
        if (item != p1 && Tree().GetBoundingRect(item, name, true)) {
            const wxRect under =
                wxRect(Tree().ClientToScreen(name.GetPosition()), name.GetSize()).Intersect(tip);
            if (!under.IsEmpty()) {
                covered = item;
                click = under.GetPosition() + wxPoint(under.width / 2, under.height / 2);
            }
        }
    }
    ASSERT_TRUE(covered.IsOk()) << "the tip covers no name";
    Settle(300);  // painted
    EXPECT_TRUE(SaveScreen(ShotPath("f2_tree_tip")));
    input.MouseMove(click);
    input.MouseClick();
    Settle();
    EXPECT_EQ(Tree().GetSelection(), covered);
    EXPECT_EQ(document.PatternName, Utf8(Tree().GetItemText(covered)));
}

// A name the tree shows whole has no tip, and the item below it stays in sight; a name the tree
// cuts off reads whole in its tip.
TEST_F(OperatorEditing, OnlyANameTheTreeCutsOffHasATip) {
    Write("PLAN1/外部图案A.ncp", PatternBytes(1, 1));
    StartOnLongName();
    Tree().Expand(PlanItem("PLAN1"));
    Settle();
    wxTreeItemIdValue cookie;
    std::map<std::string, wxTreeItemId> items;
    for (auto item = Tree().GetFirstChild(PlanItem("PLAN1"), cookie); item.IsOk();
         item = Tree().GetNextChild(PlanItem("PLAN1"), cookie)) {
        items[Utf8(Tree().GetItemText(item))] = item;
    }
    ASSERT_EQ(items.size(), 3u);
    const auto hover = [&](const std::string& name) {
        input.MouseMove(ItemPoint(items.at(name)) + wxPoint(0, 3));
        Settle(200);
        input.MouseMove(ItemPoint(items.at(name)));
        Settle(1500);
        return ShownToolTip();
    };
    for (const char* fits : {"P1", "外部图案A"}) {
        ASSERT_FALSE(Tree().IsLabelCutOff(items.at(fits))) << fits;
        const auto tip = hover(fits);
        EXPECT_FALSE(tip) << fits << " has the tip " << *tip;
    }
    EXPECT_TRUE(SaveScreen(ShotPath("f2_tree_no_tip")));
    ASSERT_TRUE(Tree().IsLabelCutOff(items.at(kLongName)));
    EXPECT_EQ(hover(kLongName).value_or("(none)"), kLongName);
    EXPECT_TRUE(SaveScreen(ShotPath("f2_tree_cut_off_tip")));
    EXPECT_FALSE(hover("P1")) << "the long name's tip stays behind";
}

// Without a PLC link nothing answers: the communication LED is red.
TEST_F(OperatorEditing, WithoutAPlcLinkTheCommunicationLedIsRed) {
    Start();
    EXPECT_EQ(F2().StatusRow().LinkLed().State().ColourCode(), led::kRed);
    EXPECT_EQ(SwitchTo(ScreenId::F5, WXK_F5).StatusRow().LinkLed().State().ColourCode(), led::kRed);
}

// 保存图案 on a full disk: the box and the log say why, and the pattern stays modified.
TEST_F(OperatorEditing, ASaveOnAFullDiskNamesTheCause) {
    Start();
    Type("l 600");
    ASSERT_TRUE(document.Pattern.Modified);
    {
        const FullFileSystem full(Root() / "PLAN1");
        if (!full.Failure().empty()) {
            GTEST_SKIP() << full.Failure();
        }
        wxTEST_DIALOG(Click(Centre(F2().PatternButton(CEditorScreen::kFirstPatternButtonId + 2))),
                      wxExpectModal<wxMessageDialog>(wxID_OK));
    }
    const std::string failed =
        "图案保存失败！ " + (Root() / "PLAN1" / "P1.ncp").string() + " 原因：磁盘空间已满";
    EXPECT_TRUE(document.LogLines.back().ends_with(failed)) << document.LogLines.back();
    EXPECT_TRUE(document.Pattern.Modified);
}

TEST_F(OperatorEditing, TheWheelScrollsTheConsoleBack) {
    Start();
    CConsoleBox& console = F2().Console();
    for (int i = 1; i <= 40; ++i) {
        console.PrintLine(text::FormatC("第%d行", i));
    }
    Settle();
    const auto topLine = [&] {
        long position = 0;
        console.HitTest(wxPoint(4, 4), &position);
        long column = 0;
        long line = 0;
        console.PositionToXY(position, &column, &line);
        return line;
    };
    const long atEnd = topLine();
    EXPECT_GT(atEnd, 20);
    input.MouseMove(Centre(console));
    Settle(200);
    ASSERT_TRUE(TurnMouseWheel(5));
    Settle();
    EXPECT_LT(topLine(), atEnd);
    ASSERT_TRUE(TurnMouseWheel(-5));
    Settle();
    EXPECT_EQ(topLine(), atEnd);
}

// Seven patterns whose names differ only at the end, and a pending board of 50000 吊柜侧板.
TEST_F(OperatorEditing, LongNamesAndLargeQuantitiesReadWhole) {
    for (int i = 1; i <= 7; ++i) {
        Write(text::FormatC("PLAN1/暖白颗粒板_H18_%03d.NCP", i), PatternBytes(1, 1));
    }
    Start();
    Tree().Expand(PlanItem("PLAN1"));
    wxTreeItemIdValue cookie;
    wxTreeItemId last;
    for (auto item = Tree().GetFirstChild(PlanItem("PLAN1"), cookie); item.IsOk();
         item = Tree().GetNextChild(PlanItem("PLAN1"), cookie)) {
        last = item;
    }
    ASSERT_EQ(Utf8(Tree().GetItemText(last)), "暖白颗粒板_H18_007");
    wxRect label;
    ASSERT_TRUE(Tree().GetBoundingRect(last, label, true));
    EXPECT_LE(label.GetRight(), Tree().GetClientSize().x) << label.GetRight();
    input.MouseMove(ItemPoint(last));
    Settle();
    EXPECT_EQ(Utf8(Tree().GetToolTipText()), "") << "the name reads whole without a tip";

    F2().Console().SetInput("ADD 600 400 50000 吊柜侧板");
    F2().Console().SetFocus();
    input.Char(WXK_RETURN);
    Settle();
    CComboListCtrl& list = *F2().PendingList();
    ASSERT_EQ(list.GetItemCount(), 1);
    for (int column = 0; column < list.GetColumnCount(); ++column) {
        const wxString text = list.GetItemText(0, column);
        EXPECT_GE(list.GetColumnWidth(column), list.GetTextExtent(text).x + 8) << Utf8(text);
    }
    EXPECT_EQ(Utf8(list.GetItemText(0, 2)), "50000");
    EXPECT_EQ(Utf8(list.GetItemText(0, 3)), "吊柜侧板");
    // The name's column begins inside the list and ends beyond it: under the pointer it reads
    // whole.
    wxRect nameCell;
    ASSERT_TRUE(list.ItemAreaRect(0, 3, nameCell));
    input.MouseMove(list.ItemArea()->ClientToScreen(nameCell.GetPosition() + wxPoint(4, 4)));
    Settle();
    EXPECT_EQ(Utf8(list.ItemArea()->GetToolTipText()), "吊柜侧板");
    input.MouseMove(frame->ClientToScreen(wxPoint(1000, 700)));
    Settle();
    EXPECT_TRUE(SaveScreen(ShotPath("f2_long_names")));
}

}  // namespace
