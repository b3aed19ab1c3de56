// The cutting-list import from the nesting screen's plan tree: command 32782 through its file,
// column and pattern settings dialogs into the plan and the tree, and the column dialog driven on
// its own.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/eventfilter.h>
#include <wx/filedlg.h>
#include <wx/progdlg.h>
#include <wx/stopwatch.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <csignal>
#include <cstdlib>
#include <functional>

#include "kerfpilot/app/stationscreens.h"
#include "kerfpilot/base/startuptexts.h"
#include "kerfpilot/controls/ui/combolistctrl.h"
#include "kerfpilot/controls/ui/statusrow.h"
#include "kerfpilot/controls/ui/treectrlenter.h"
#include "kerfpilot/editor/cuttinglistimport.h"
#include "kerfpilot/editor/ui/consolebox.h"
#include "kerfpilot/editor/ui/cuttinglistimportdialogs.h"
#include "kerfpilot/editor/ui/dialogsetqingdan.h"
#include "kerfpilot/editor/ui/formviewf2.h"
#include "kerfpilot/editor/ui/plantree.h"
#include "kerfpilot/pattern/patternfile.h"
#include "kerfpilot/pattern/ui/setpatterninfo.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "kerfpilot/shell/ui/kerfpilotapp.h"
#include "kerfpilot/shell/ui/mainframe.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "platform/win/controltemplate.h"
#include "platform/win/session.h"
#include "tests/kerfpilot/controls/ui/cancelprogress.h"
#include "tests/kerfpilot/editor/planfolders.h"
#include "tests/kerfpilot/editor/ui/clockpaints.h"
#include "tests/kerfpilot/editor/ui/simulatedinput.h"
#include "tests/kerfpilot/shell/ui/expectmessagebox.h"
#include "tests/support/allowdialog.h"

namespace {

namespace fs = std::filesystem;
using Columns = CDialogSetQingdan;

// Rows of a list long enough that its import is still at work when the tests answer its
// progress dialog (some tenths of a second after it shows): a few seconds of work.
constexpr int kLongList = 200000;

// Runs the test's steps on a dialog as it is shown and answers with its return code.
template <class Dialog>
class ExpectSteps : public wxExpectModalBase<Dialog, ExpectSteps<Dialog>> {
public:
    explicit ExpectSteps(std::function<void(Dialog&)> steps) : steps_(std::move(steps)) {}

protected:
    int OnInvoked(Dialog* dialog) const override {
        dialog->SetReturnCode(wxID_CANCEL);
        steps_(*dialog);
        return dialog->GetReturnCode();
    }

private:
    std::function<void(Dialog&)> steps_;
};

using ExpectColumns = ExpectSteps<CDialogSetQingdan>;
using ExpectSheet = ExpectSteps<CSetPatternInfo>;

void PressOk(CSetPatternInfo& dialog) {
    dialog.OnOK();
}

std::string Text(const wxWindow& dialog, int id) {
    return Utf8(static_cast<wxTextCtrl*>(win::FindControl(dialog, id))->GetValue());
}

wxComboBox& NameList(const wxWindow& dialog, int row) {
    return *static_cast<wxComboBox*>(win::FindControl(dialog, Columns::kNameListIds[row]));
}

// As typing does, with the change event of the field.
void Type(CDialogSetQingdan& dialog, int id, const char* text) {
    static_cast<wxTextCtrl*>(win::FindControl(dialog, id))->SetValue(wxString::FromUTF8(text));
}

void Choose(CDialogSetQingdan& dialog, int row, int selection) {
    NameList(dialog, row).SetSelection(selection);
    wxCommandEvent choice(wxEVT_COMBOBOX, Columns::kNameListIds[row]);
    dialog.ProcessWindowEvent(choice);
}

// The window's pixels as the screen shows them, saved beside the test programs.
void SaveShot(wxWindow& window, const std::string& name) {
    window.Refresh();
    window.Update();
    for (int i = 0; i < 50; ++i) {  // GTK paints on its own clock
        wxYield();
        wxMilliSleep(10);
    }
    const wxSize size = window.GetSize();
    wxWindowDC source(&window);
    wxBitmap shot(size.x, size.y, 24);
    {
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, size.x, size.y, &source, 0, 0);
    }
    const char* programDir = getenv("KP_PROGRAM_DIR");
    const std::string path = programDir ? std::string(programDir) + "/../" + name : name;
    EXPECT_TRUE(shot.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
}

class ColumnDialog : public testing::Test {
protected:
    void TearDown() override { CDialogSetQingdan::FreeLanguageTexts(); }

    int Show(const std::string& header, const std::function<void(CDialogSetQingdan&)>& steps) {
        dialog = std::make_unique<CDialogSetQingdan>(nullptr);
        dialog->SetHeader(header);
        dialog->LoadColumnMap(folder.Path());
        int result = 0;
        wxTEST_DIALOG(result = dialog->ShowModal(), ExpectColumns(steps));
        return result;
    }

    TempAppFolder folder;
    std::unique_ptr<CDialogSetQingdan> dialog;
};

TEST_F(ColumnDialog, TheStoredMapPreselectsTheNamesAndANumberBeyondThemIsKept) {
    folder.WriteFile("ini/.keep", "");
    SaveColumnMap(folder.Path(), {1, 2, 3, 4, 7});
    Show("长,宽,,数量,材料", [](CDialogSetQingdan& d) {
        EXPECT_EQ(NameList(d, 0).GetCount(), 5u);
        EXPECT_EQ(Utf8(NameList(d, 0).GetString(2)), "NONE");
        EXPECT_EQ(NameList(d, 0).GetSelection(), 0);
        EXPECT_EQ(NameList(d, 3).GetSelection(), 3);
        EXPECT_EQ(NameList(d, 4).GetSelection(), wxNOT_FOUND);
        EXPECT_EQ(Text(d, Columns::kNumberIds[4]), "7");
        EXPECT_EQ(Utf8(d.GetTitle()), "清单数据");
    });
}

TEST_F(ColumnDialog, ChoosingANameChangesOnlyItsRowAndOkStoresTwentyBytes) {
    folder.WriteFile("ini/.keep", "");
    const int result = Show("名称,长度,宽度,数量,材料,厚度", [this](CDialogSetQingdan& d) {
        EXPECT_FALSE(
            static_cast<wxCheckBox*>(win::FindControl(d, Columns::kKeepGrainId))->GetValue());
        Type(d, Columns::kNumberIds[0], "2");
        Type(d, Columns::kNumberIds[2], "4");
        static_cast<wxCheckBox*>(win::FindControl(d, Columns::kKeepGrainId))->SetValue(true);
        Choose(d, 1, 2);
        EXPECT_EQ(Text(d, Columns::kNumberIds[1]), "3");
        EXPECT_EQ(Text(d, Columns::kNumberIds[0]), "2");  // what was typed stays
        EXPECT_TRUE(
            static_cast<wxCheckBox*>(win::FindControl(d, Columns::kKeepGrainId))->GetValue());
        Choose(d, 3, 4);
        Choose(d, 4, 5);
        // Without a window manager a shown dialog comes out 1 x 1 until it is sized again.
        const wxSize size = d.GetSize();
        d.Show();
        d.SetSize(size);
        SaveShot(d, "column_dialog.png");
        d.Hide();
        d.OnOK();
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog->Columns(), (ImportColumnMap{2, 3, 4, 5, 6}));
    EXPECT_TRUE(dialog->KeepGrain());
    EXPECT_EQ(ReadFileBytes(ColumnMapPath(folder.Path())).size(), 20u);
    EXPECT_EQ(LoadColumnMap(folder.Path()), (ImportColumnMap{2, 3, 4, 5, 6}));
    // The grain box starts unchecked at the next opening.
    Show("a", [](CDialogSetQingdan& d) {
        EXPECT_FALSE(
            static_cast<wxCheckBox*>(win::FindControl(d, Columns::kKeepGrainId))->GetValue());
        EXPECT_EQ(Text(d, Columns::kNumberIds[4]), "6");
    });
}

TEST_F(ColumnDialog, ANumberThatIsNoIntegerIsRefusedAndNothingIsStored) {
    folder.WriteFile("ini/.keep", "");
    const int result = Show("", [](CDialogSetQingdan& d) {
        EXPECT_EQ(NameList(d, 0).GetCount(), 0u);
        win::SetControlText(d, Columns::kNumberIds[3], "2.5");
        wxTEST_DIALOG(d.OnOK(), ExpectMessageBox(wxID_OK, "请输入一个整数。",
                                                 Utf8(wxTheApp->GetAppDisplayName())));
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_FALSE(fs::exists(ColumnMapPath(folder.Path())));
}

// Without the columns of length, width and quantity every row would be left out: OK names the
// ones not chosen, in the dialog's own words, and stores nothing until they are.
TEST_F(ColumnDialog, OkWithoutLengthWidthOrQuantitySaysWhichColumnsAreMissing) {
    folder.WriteFile("ini/.keep", "");
    const std::string caption = Utf8(wxTheApp->GetAppDisplayName());
    const int result = Show("长,宽,数量,材料", [&](CDialogSetQingdan& d) {
        wxTEST_DIALOG(d.OnOK(), ExpectMessageBox(
                                    wxID_OK, "请指定以下数据所在的列：长度、宽度、数量", caption));
        Choose(d, 0, 0);
        Choose(d, 2, 2);
        wxTEST_DIALOG(d.OnOK(), ExpectMessageBox(wxID_OK, "请指定以下数据所在的列：宽度", caption));
        EXPECT_FALSE(fs::exists(ColumnMapPath(folder.Path())));
        Choose(d, 1, 1);
        d.OnOK();
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(LoadColumnMap(folder.Path()), (ImportColumnMap{1, 2, 3, 0, 0}));
}

// A number typed into a row's field shows its column's name in the row's drop-down, and a number
// the header has no name for shows none: the two never show different columns.
TEST_F(ColumnDialog, ANumberTypedSelectsItsNameInTheDropDown) {
    folder.WriteFile("ini/.keep", "");
    SaveColumnMap(folder.Path(), {1, 2, 3, 4, 5});
    Show("长,宽,数量,材料,厚度", [](CDialogSetQingdan& d) {
        const struct {
            const char* typed;
            int selection;
        } cases[] = {{"3", 2},          {"9", wxNOT_FOUND}, {"x", wxNOT_FOUND},
                     {"", wxNOT_FOUND}, {"0", wxNOT_FOUND}, {" 5 ", 4},
                     {"1", 0}};
        for (const int row : {0, 4}) {
            for (const auto& c : cases) {
                Type(d, Columns::kNumberIds[row], c.typed);
                EXPECT_EQ(NameList(d, row).GetSelection(), c.selection) << row << " " << c.typed;
            }
        }
        EXPECT_EQ(NameList(d, 2).GetSelection(), 2);  // the other rows as they were
    });
}

// Columns that read no row of the list are refused at OK with the reason the import gives:
// nothing is stored and the dialog stays open.
TEST_F(ColumnDialog, ColumnsTheImportRefusesAreSaidAndNotStored) {
    folder.WriteFile("ini/.keep", "");
    const std::string refusal = "按所选的列，清单中没有一行可以导入（第2行：缺少列）。";
    std::vector<ImportColumnMap> checked;
    const int result = Show("长,宽,数量", [&](CDialogSetQingdan& d) {
        d.SetColumnCheck([&](const ImportColumnChoice& choice) {
            checked.push_back(choice.Columns);
            return choice.Columns[0] == 3 ? refusal : std::string();
        });
        win::SetControlText(d, Columns::kNumberIds[0], "3");
        win::SetControlText(d, Columns::kNumberIds[1], "1");
        win::SetControlText(d, Columns::kNumberIds[2], "2");
        wxTEST_DIALOG(d.OnOK(),
                      ExpectMessageBox(wxID_OK, refusal, Utf8(wxTheApp->GetAppDisplayName())));
        EXPECT_FALSE(fs::exists(ColumnMapPath(folder.Path())));
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_EQ(checked, (std::vector<ImportColumnMap>{{3, 1, 2, 0, 0}}));
}

class ImportFromTree : public PlanFolders {
protected:
    void SetUp() override {
        StartupLogText() = StartupTexts().LogText();
        folder_.WriteFile("log/.keep", "");
        folder_.WriteFile("ini/.keep", "");
        fs::create_directories(Root());
        if (withPlans) {
            open = Write("PLAN1/B.NCP", PatternBytes(5, 5));
            fs::create_directories(Root() / "PLAN2");
            ASSERT_TRUE(document.ReadPattern(open));
        }
        frame = CreateStationWindows(document, StationScreens());
        ShowStationFrame(*frame);
        wxTheApp->ProcessPendingEvents();
    }
    void TearDown() override {
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    CFormViewF2& F2() const {
        return *dynamic_cast<CFormViewF2*>(frame->Screen(station::ScreenId::F2));
    }
    CPlanTree& Plans() const { return F2().Plans(); }
    void Select(const wxTreeItemId& item) {
        F2().PlanTree().SelectItem(item);
        wxTheApp->ProcessPendingEvents();
    }
    void Import() {
        Plans().OnPlanTreeCommand(tree_command::kPlanImportList);
        wxTheApp->ProcessPendingEvents();
    }
    std::vector<std::string> Patterns(const std::string& plan) const {
        std::vector<std::string> names;
        wxTreeItemIdValue cookie;
        const wxTreeItemId planItem = Plans().FindPlanItem(plan);
        for (auto item = F2().PlanTree().GetFirstChild(planItem, cookie); item.IsOk();
             item = F2().PlanTree().GetNextChild(planItem, cookie)) {
            names.push_back(Utf8(F2().PlanTree().GetItemText(item)));
        }
        return names;
    }
    std::string Console() const { return Utf8(F2().Console().GetValue()); }
    // Imports long.csv, that many rows of one board each, into PLAN2 through the dialogs.
    void ImportLongList(int count) {
        std::string rows = "长度,宽度,数量,材料,厚度\n";
        for (int i = 0; i < count; ++i) {
            rows += text::FormatC("%d,%d,1,橡木,18\n", 300 + i % 97 * 10, 200 + i % 89 * 5);
        }
        const fs::path list = folder_.WriteFile("long.csv", text::Utf8ToCodePage(rows));
        SaveColumnMap(folder_.Path(), {1, 2, 3, 4, 5});
        Select(Plans().FindPlanItem("PLAN2"));
        wxTEST_DIALOG(Import(), wxExpectModal<wxFileDialog>(wxString::FromUTF8(list.string())),
                      ExpectColumns([](CDialogSetQingdan& d) { d.OnOK(); }), ExpectSheet(PressOk));
    }

    CKerfpilotDoc document{defaults_};
    CMainFrame* frame = nullptr;
    fs::path open;
    bool withPlans = true;
};

class ImportWithoutPlans : public ImportFromTree {
protected:
    ImportWithoutPlans() { withPlans = false; }
};

TEST_F(ImportFromTree, TheListIsImportedThroughItsDialogsAndTheTreeShowsThePatterns) {
    const fs::path list = folder_.WriteFile(
        "清单.csv", text::Utf8ToCodePage("长度,宽度,数量,材料,厚度\n600,400,6,橡木,18\n"
                                         "700,300,2,Oak,18\n9000,300,1,Oak,18\n"));
    fs::create_directories(Root() / "PLAN2" / "OAK_H18_001.NCP");  // in the way of Oak's sheet
    SaveColumnMap(folder_.Path(), {1, 2, 3, 4, 5});
    document.Pattern.Modified = 1;
    Select(Plans().FindPlanItem("PLAN2"));
    std::vector<std::string> materials;
    const auto sheet = [&](CSetPatternInfo& dialog) {
        materials.push_back(
            Utf8(static_cast<wxTextCtrl*>(win::FindControl(dialog, CSetPatternInfo::kMaterialId))
                     ->GetValue()));
        PressOk(dialog);
    };
    wxTEST_DIALOG(Import(),
                  ExpectMessageBox(wxID_NO, "当前图案已被修改，是否保存修改后的结果？", "更改图案"),
                  wxExpectModal<wxFileDialog>(wxString::FromUTF8(list.string())),
                  ExpectColumns([](CDialogSetQingdan& d) { d.OnOK(); }), ExpectSheet(sheet),
                  ExpectSheet(sheet));
    EXPECT_EQ(materials, (std::vector<std::string>{"橡木_H18", "Oak_H18"}));
    EXPECT_EQ(Patterns("PLAN2"), (std::vector<std::string>{"橡木_H18_001"}));
    EXPECT_TRUE(F2().PlanTree().IsExpanded(Plans().FindPlanItem("PLAN2")));
    EXPECT_TRUE(fs::is_regular_file(Root() / "PLAN2" / "橡木_H18_001.NCP"));
    const std::string console = Console();
    EXPECT_NE(console.find("第4行未导入：尺寸超出板材"), std::string::npos) << console;
    EXPECT_NE(console.find("图案文件无法写入：" + (Root() / "PLAN2" / "OAK_H18_001.NCP").string() +
                           "，原因：同名文件或文件夹已存在"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("有图案文件无法写入，导入未完成！未导入的工件已列入文件：" +
                           (folder_.Path() / "清单_LEFT.csv").string() +
                           "\n已写入1个图案文件，共1块板。"),
              std::string::npos)
        << console;
    EXPECT_EQ(document.PatternPath, open);  // the open pattern is not touched
    SaveShot(*frame, "f2_after_import.png");
}

// The report's long lines wrap inside the console, under the pointer too, and are in the event
// log; a click on the prompt and typing then run a command.
TEST_F(ImportFromTree, TheReportWrapsAboveThePromptAndIsLogged) {
    const fs::path list = folder_.WriteFile(
        "客户订单_厨房柜体与衣柜侧板_第二批次_复核后/清单.csv",
        text::Utf8ToCodePage("长度,宽度,数量,材料,厚度\n600,400,6,橡木,18\n9000,300,1,橡木,18\n"));
    fs::create_directories(Root() / "PLAN2" / "橡木_H18_001.NCP");  // in the way of the sheet
    SaveColumnMap(folder_.Path(), {1, 2, 3, 4, 5});
    Select(Plans().FindPlanItem("PLAN2"));
    wxTEST_DIALOG(Import(), wxExpectModal<wxFileDialog>(wxString::FromUTF8(list.string())),
                  ExpectColumns([](CDialogSetQingdan& d) { d.OnOK(); }), ExpectSheet(PressOk));
    const std::string failed = "图案文件无法写入：" +
                               (Root() / "PLAN2" / "橡木_H18_001.NCP").string() +
                               "，原因：同名文件或文件夹已存在";
    for (const std::string& line : {std::string("第3行未导入：尺寸超出板材"), failed}) {
        EXPECT_NE(Console().find(line), std::string::npos) << line;
        EXPECT_TRUE(std::any_of(document.LogLines.begin(), document.LogLines.end(),
                                [&](const std::string& logged) { return logged.ends_with(line); }))
            << line;
    }

    // The line that names the left file runs on below its start, inside the box.
    const wxString named = wxString::FromUTF8(
        "有图案文件无法写入，导入未完成！未导入的工件已列入文件：" + LeftListPath(list).string());
    CConsoleBox& console = F2().Console();
    const long start = console.GetValue().Find(named);
    ASSERT_NE(start, wxNOT_FOUND);
    const long end = start + static_cast<long>(named.length()) - 1;
    console.ShowPosition(start);
    Settle();
    const wxPoint first = console.PositionToCoords(start);
    const wxPoint last = console.PositionToCoords(end);
    EXPECT_GT(last.y, first.y);
    EXPECT_LT(last.x, console.GetClientSize().x);
    console.ShowPosition(console.GetLastPosition());  // back at the prompt, as after the import
    wxUIActionSimulator input;
    input.MouseMove(console.ClientToScreen(wxPoint(console.GetClientSize().x / 2, 4)));
    Settle();
    const std::string shot = ShotPath("console_after_import_long_lines");
    EXPECT_EQ(std::system(("import -window root '" + shot + "'").c_str()), 0) << shot;

    // The prompt's line, under the pointer: the click reaches the text, not a scroll bar.
    const wxPoint prompt = console.PositionToCoords(console.GetLastPosition());
    input.MouseMove(console.ClientToScreen(prompt + wxPoint(2, console.GetCharHeight() / 2)));
    Settle();
    input.MouseClick();
    Settle();
    input.Text("ADD 600 400 1");
    input.Char(WXK_RETURN);
    Settle();
    EXPECT_EQ(F2().PendingList()->GetItemCount(), 1) << Console();
}

// A long list shows its progress; 取消 ends the import after the sheet in hand, with whole files
// and every board not cut in the left file.
TEST_F(ImportFromTree, ALongListShowsItsProgressAndStopsAtCancel) {
    CancelProgress cancel("progress_import.png");
    ImportLongList(kLongList);
    ASSERT_TRUE(cancel.Clicked());
    EXPECT_TRUE(wxRect(0, 0, 1024, 768).Contains(cancel.DialogRect()));
    EXPECT_NE(Console().find("导入已取消！未导入的工件已列入文件："), std::string::npos);

    long long parts = 0;
    for (const PatternFileEntry& file : ListPatternFiles(Root() / "PLAN2")) {
        PatternModel read(defaults_);
        ASSERT_EQ(ReadPatternFile(file.Path, read), 1) << file.Path;
        for (const PatternBoard& board : read.Boards) {
            parts += board.ChildCount == 0 && board.CutCount == 0 && !board.Code.starts_with('$')
                         ? read.PlannedCount
                         : 0;
        }
    }
    long long left = 0;
    const std::string leftRows =
        text::CodePageToUtf8(ReadFileBytes(folder_.Path() / "long_LEFT.csv"));
    for (std::size_t line = leftRows.find("\n\n") + 1; line + 1 < leftRows.size();
         line = leftRows.find('\n', line + 1)) {
        const std::size_t quantity = leftRows.find(',', leftRows.find(',', line) + 1) + 1;
        left += std::strtoll(leftRows.c_str() + quantity, nullptr, 10);
    }
    EXPECT_GT(left, 0);
    EXPECT_EQ(parts + left, kLongList);
}

// Behind the progress dialog of a long import the station goes on drawing: its clock ticks on.
// The list is long enough to be still at work after two ticks on a fast, idle machine.
TEST_F(ImportFromTree, TheStationKeepsDrawingItsClockDuringALongImport) {
    ClockPaintsBehindProgress clock(*frame);
    ImportLongList(5 * kLongList);
    ASSERT_TRUE(clock.Clicked());
    EXPECT_GE(clock.ClockPaints(), 2);
    EXPECT_NE(Console().find("导入已取消！"), std::string::npos);
}

// The column dialog answered by the stored map, the pattern settings dialogs shown for real.
class StoredColumns : public CCuttingListImportDialogs {
public:
    StoredColumns(CEditorScreen& screen, ImportColumnMap columns)
        : CCuttingListImportDialogs(screen), columns_(columns) {}
    std::optional<ImportColumnChoice> ChooseColumns(const std::string&,
                                                    const ImportColumnCheck& check) override {
        EXPECT_EQ(check({columns_, false}), "");
        return ImportColumnChoice{columns_, false};
    }

private:
    ImportColumnMap columns_;
};

// The session ends (SIGTERM) while the second group's 图案设置 dialog is open: the dialog is
// cancelled, the first group, confirmed, stays written, nothing is nested on a sheet nobody
// confirmed, the rows not imported are in the left file, and the console and the log say that
// the import stopped.
TEST_F(ImportFromTree, ASessionEndAtTheSheetDialogStopsTheImportWithNothingUnconfirmed) {
    const std::string header = "编号,名称,长度,宽度,厚度,材料,数量";
    const std::string rows[] = {"1,侧板,720,560,18,白橡,4", "2,层板,560,300,18,颗粒板,8",
                                "3,门板,600,400,18,白橡,2"};
    const fs::path list =
        folder_.WriteFile("厨房.csv", text::Utf8ToCodePage(header + "\r\n" + rows[0] + "\r\n" +
                                                           rows[1] + "\r\n" + rows[2] + "\r\n"));
    win::SessionEnd session;
    session.SetWindow(frame);
    std::vector<std::string> materials;
    const AllowDialog realSheetDialogs([&](wxDialog& dialog) {
        auto* sheet = dynamic_cast<CSetPatternInfo*>(&dialog);
        if (!sheet) {
            return false;
        }
        materials.push_back(Text(*sheet, CSetPatternInfo::kMaterialId));
        if (materials.size() == 1) {
            sheet->CallAfter([sheet] { sheet->OnOK(); });
        } else {
            sheet->CallAfter([] { std::raise(SIGTERM); });
        }
        return true;
    });
    StoredColumns dialogs(F2(), {3, 4, 7, 6, 5});
    const CuttingListImportResult result =
        ImportCuttingList(document, Root() / "PLAN2", list, dialogs);

    EXPECT_TRUE(win::SessionEnd::Ending());
    EXPECT_EQ(materials, (std::vector<std::string>{"白橡_H18", "颗粒板_H18"}));
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(Root() / "PLAN2")) {
        files.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(files, (std::vector<std::string>{"白橡_H18_001.NCP"}));
    EXPECT_EQ(result.LeftFile, folder_.Path() / "厨房_LEFT.csv");
    EXPECT_EQ(ReadFileBytes(result.LeftFile),
              text::Utf8ToCodePage(header + "\r\n\r\n" + rows[1] + "\r\n"));
    const std::string stopped = "系统退出，导入已停止！未导入的工件已列入文件：" +
                                result.LeftFile.string() + "\n已写入1个图案文件";
    EXPECT_NE(Console().find(stopped), std::string::npos) << Console();
    EXPECT_NE(Console().find("第3行未导入：系统退出，导入已停止"), std::string::npos);
    EXPECT_TRUE(std::any_of(document.LogLines.begin(), document.LogLines.end(),
                            [](const std::string& line) {
                                return line.find("系统退出，导入已停止！") != std::string::npos;
                            }));
}

TEST_F(ImportWithoutPlans, WithoutAPlanItAsksForOne) {
    wxTEST_DIALOG(Import(), ExpectMessageBox(wxID_OK, "请选定计划后插入导入材料清单",
                                             Utf8(wxTheApp->GetAppDisplayName())));
}

TEST_F(ImportFromTree, CancelledDialogsAndAPatternItemChangeNothing) {
    Import();  // the open pattern's item is selected: nothing happens
    Select(Plans().FindPlanItem("PLAN1"));
    wxTEST_DIALOG(Import(), wxExpectModal<wxFileDialog>(wxString(), wxID_CANCEL));
    const fs::path list = folder_.WriteFile("l.csv", "L,W,Q,M,T\n600,400,1,A,18\n");
    wxTEST_DIALOG(Import(), wxExpectModal<wxFileDialog>(wxString::FromUTF8(list.string())),
                  ExpectColumns([](CDialogSetQingdan&) {}));
    EXPECT_EQ(Patterns("PLAN1"), (std::vector<std::string>{"B"}));
    EXPECT_EQ(Console().find("未导入"), std::string::npos);
}

}  // namespace
