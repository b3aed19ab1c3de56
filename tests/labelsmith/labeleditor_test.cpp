/*
 * Drives `LabelEditor` through `ScriptedHost`, which gives canned dialog and clipboard answers and
 * records each redraw, message, question and path shown. The tests cover the tool state machine,
 * how new items take dialog answers, dragging and resizing kept on the label, arrow keys, copy and
 * paste, and saving at session end. They also cover refusal of damaged layouts, mismatching sample
 * data and files that are not small regular files, each leaving the editor's layout, fields and
 * path as they were.
 */
#include "labelsmith/labeleditor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <deque>
#include <fstream>
#include <functional>
#include <tuple>

#include "labelsmith/labelformatfile.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "tests/labelsmith/itemfixture.h"
#include "tests/support/tempappfolder.h"

namespace {

// Answers the editor as a user would, from queued answers, and records what it was shown.
class ScriptedHost : public EditorHost {
public:
    void RedrawNow() override { ++Redraws; }
    void Invalidate() override { ++Invalidations; }
    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon) override {
        Messages.push_back(text + "|" + caption);
    }
    // Records each question and gives the same scripted `Reply`, No unless a test changes it.
    Answer AskYesNoCancel(const std::string& text, const std::string&) override {
        Questions.push_back(text);
        return Reply;
    }
    void PathChanged(const std::filesystem::path& path) override { PathsShown.push_back(path); }
    std::optional<std::filesystem::path> ChooseFileToOpen() override { return OpenFile; }
    std::optional<std::filesystem::path> ChooseFileToSave() override { return SaveFile; }
    // Records the width the line dialog opened with, then answers with `LineWidth`.
    bool EditLine(LineDialogModel& model) override {
        LineShown.push_back(model.Width);
        model.Width = LineWidth;
        return Confirm;
    }
    // With typed text, or no entries to pick from, confirms the typed text as entry -1; otherwise
    // it picks entry 0.
    bool EditText(TextDialogModel& model) override {
        const auto entries = model.Entries();
        const bool typed = !TypedText.empty() || entries.empty();
        model.Confirm(typed ? -1 : 0, typed ? TypedText : entries[0]);
        return Confirm;
    }
    // Keeps a copy of the model as shown and confirms its own values, so OK changes nothing. A
    // refusal by the model counts as Cancel.
    bool EditBarcode(BarcodeDialogModel& model) override {
        BarcodeShown.push_back(model);
        return model.Confirm(model.Symbology, model.InitialEntry(), model.Value) && Confirm;
    }
    // Each label-size dialog answers 100 by 50.
    bool EditLabelSize(LabelSizeModel& model) override {
        model.Width = 100;
        model.Height = 50;
        return Confirm;
    }
    // `ClipboardLocked` stands for a clipboard that refuses the record, so Copy and Cut see a
    // failure.
    bool PutOnClipboard(const std::string& record) override {
        if (ClipboardLocked) {
            return false;
        }
        Clipboard = record;
        return true;
    }
    std::optional<std::string> TakeFromClipboard() override { return Clipboard; }
    LabelPoint ClientSize() const override { return {800, 600}; }

    int Redraws = 0;
    int Invalidations = 0;
    std::vector<std::string> Messages;
    std::vector<std::string> Questions;
    Answer Reply = Answer::No;
    std::vector<std::filesystem::path> PathsShown;
    std::optional<std::filesystem::path> OpenFile;
    std::optional<std::filesystem::path> SaveFile;
    std::vector<int> LineShown;
    std::vector<BarcodeDialogModel> BarcodeShown;
    int LineWidth = 2;
    bool Confirm = true;
    std::string TypedText;
    bool ClipboardLocked = false;
    std::optional<std::string> Clipboard;
};

// Where the session's end keeps a label that has no file of its own.
std::filesystem::path UntitledFile(const std::filesystem::path& folder, std::time_t now) {
    // Local time, as the editor stamps untitled files. With a fixed `now` the expected name can be
    // rebuilt exactly.
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64] = {};
    std::strftime(stamp, sizeof stamp, "未命名-%Y_%m_%d_%H_%M_%S.ini", &local);
    return folder / stamp;
}

class LabelEditorTest : public testing::Test {
protected:
    // Each test starts on an 800 by 600 page, whose label rectangle is (40, 59, 760, 541).
    LabelEditorTest() { editor.LayoutPage(800, 600); }

    void Drag(LabelPoint from, LabelPoint to) {
        // The move carries the button-held flag, so it counts as dragging.
        editor.LeftButtonDown(from, false);
        editor.MouseMove(to, true);
        editor.LeftButtonUp(to);
    }
    // Adds an item as drawing it would, leaving it current with the tool at 128.
    CLabelItem& Draw(int t, LabelPoint from, LabelPoint to) {
        editor.ChooseTool(t);
        Drag(from, to);
        return *editor.Layout().GetCurItem();
    }

    ScriptedHost host;
    LabelEditor editor{host};
};

TEST_F(LabelEditorTest, ToolsToggleAndClicksMoveBetweenStates) {
    // Choosing the checked tool again turns it off.
    editor.ChooseTool(tool::kRectangle);
    EXPECT_TRUE(editor.IsToolChecked(tool::kRectangle));
    editor.ChooseTool(tool::kRectangle);
    EXPECT_EQ(editor.Tool(), tool::kNone);

    Draw(tool::kRectangle, {100, 100}, {200, 150});
    EXPECT_EQ(editor.Tool(), tool::kItemSelected);
    // A press inside the item starts a move. A press at (203, 153), 3 past the corner (200, 150),
    // lands on a grip and starts a resize.
    editor.LeftButtonDown({150, 120}, false);
    EXPECT_EQ(editor.Tool(), tool::kMoving);
    editor.LeftButtonUp({150, 120});
    EXPECT_EQ(editor.Tool(), tool::kItemSelected);
    editor.LeftButtonDown({203, 153}, false);
    EXPECT_EQ(editor.Tool(), tool::kResizing);
    editor.LeftButtonUp({203, 153});

    editor.ChooseTool(tool::kSelect);
    EXPECT_EQ(editor.Layout().GetCurItem(), nullptr);
    editor.LeftButtonDown({400, 400}, false);
    EXPECT_EQ(editor.Tool(), tool::kNone);
    editor.LeftButtonDown({150, 120}, false);
    EXPECT_EQ(editor.Tool(), tool::kNone) << "no tool: clicks do nothing";

    // A cancelled line dialog adds nothing and leaves no tool chosen.
    host.Confirm = false;
    editor.ChooseTool(tool::kHorizontalLine);
    Drag({100, 300}, {200, 300});
    EXPECT_EQ(editor.Tool(), tool::kNone);
    EXPECT_EQ(editor.Layout().Items.size(), 1u);
}

TEST_F(LabelEditorTest, HoverPrefersItemsOverRectanglesAndCtrlClickCollects) {
    Draw(tool::kStaticText, {100, 100}, {200, 130});
    Draw(tool::kRectangle, {90, 90}, {300, 200});
    editor.ChooseTool(tool::kSelect);
    host.Redraws = 0;
    // (150, 110) lies in both the text (item 0) and the rectangle. The text wins, and moving
    // within the same item causes no second redraw.
    editor.MouseMove({150, 110}, false);
    EXPECT_EQ(editor.Layout().Current, 0);
    EXPECT_EQ(host.Redraws, 1);
    editor.MouseMove({151, 110}, false);
    EXPECT_EQ(host.Redraws, 1) << "the same item: no redraw";
    // Ctrl-clicks collect item 0 and then item 1. The repeated click on item 1 still leaves it
    // listed once, and deleting clears the collection because the item indexes changed.
    editor.LeftButtonDown({150, 110}, true);
    editor.MouseMove({250, 180}, false);
    editor.LeftButtonDown({250, 180}, true);
    editor.LeftButtonDown({250, 180}, true);
    EXPECT_EQ(editor.MultiSelection(), (std::vector<int>{0, 1}));
    EXPECT_EQ(editor.Tool(), tool::kSelect);
    editor.KeyDown(EditorKey::Delete, false, true);
    EXPECT_TRUE(editor.MultiSelection().empty()) << "the item list changed";
}

TEST_F(LabelEditorTest, NewItemsTakeTheDialogsAnswers) {
    host.LineWidth = 3;
    // Drawn from x 300 back to 200, the line keeps left < right. Its height is the chosen width,
    // 3, from the press's y, and the release's y does not matter.
    const CLabelItem line = Draw(tool::kHorizontalLine, {300, 100}, {200, 140});
    EXPECT_EQ(line.Rect, (LabelRect{200, 100, 300, 103})) << "drawn right to left, kept in order";
    EXPECT_EQ(editor.Layout().HitTest({250, 101}), 0);
    const CLabelItem vertical = Draw(tool::kVerticalLine, {100, 300}, {140, 200});
    EXPECT_EQ(vertical.Rect, (LabelRect{100, 200, 103, 300}));
    // A 5 by 5 drag still yields a 20 by 10 box, with the border width the dialog gave.
    const CLabelItem box = Draw(tool::kRectangle, {200, 200}, {205, 205});
    EXPECT_EQ(box.Rect, (LabelRect{200, 200, 220, 210}));
    EXPECT_EQ(box.BorderWidth, 3);

    // The static text takes the first field name, "编号", bound to field 0, because the text dialog
    // picks entry 0. The dynamic text confirmed with typed text ends as "示例" and unbound.
    editor.Fields().SetLines("编号,长度", "A1,12-34");
    const CLabelItem text = Draw(tool::kStaticText, {100, 100}, {200, 130});
    EXPECT_EQ(text.Text, "编号");
    EXPECT_EQ(text.FieldIndex, 0);
    EXPECT_EQ(text.TextFormat, kTextSingleLine);
    host.TypedText = "typed";
    const CLabelItem dynamic = Draw(tool::kDynamicText, {100, 100}, {200, 130});
    EXPECT_EQ(dynamic.Text, "示例");
    EXPECT_EQ(dynamic.FieldIndex, -1);
    const CLabelItem barcode = Draw(tool::kBarcode, {100, 400}, {400, 490});
    EXPECT_EQ(barcode.Text, BarcodeDialogModel::kNewValue);
    EXPECT_EQ(barcode.Symbology, 7);
    EXPECT_EQ(barcode.FieldIndex, 0);
    EXPECT_EQ(barcode.DigitsFlag, kBarcodeDigitsShown);
    EXPECT_TRUE(editor.Layout().Modified);
}

// An edited barcode, of any symbology with a value it holds, opens the dialog on its own
// symbology and value and keeps both on OK.
TEST_F(LabelEditorTest, AnEditedBarcodeKeepsItsSymbology) {
    // Each case replaces the layout's only item, then double-clicks it. The dialog must open once
    // on that symbology and value, and OK keeps both.
    const std::vector<std::pair<int, const char*>> items = {
        {13, "4006381333931"}, {12, "96385074"},       {2, "KP-2440"}, {7, "AB-12"},
        {15, "123456"},        {16, "40063813339312"}, {25, "AB-12"}};
    for (const auto& [symbology, value] : items) {
        CLabelItem barcode;
        barcode.Kind = ItemKind::Barcode;
        barcode.Rect = {100, 100, 400, 200};
        barcode.Symbology = symbology;
        barcode.Text = value;
        barcode.DigitsFlag = kBarcodeDigitsShown;
        editor.Layout().Items.clear();
        editor.Layout().AddItem(barcode);
        host.BarcodeShown.clear();
        editor.DoubleClick();
        ASSERT_EQ(host.BarcodeShown.size(), 1u) << symbology;
        EXPECT_EQ(host.BarcodeShown[0].Symbology, symbology);
        EXPECT_EQ(host.BarcodeShown[0].Value, value);
        const CLabelItem& edited = editor.Layout().Items[0];
        EXPECT_EQ(edited.Symbology, symbology);
        EXPECT_EQ(edited.Text, value);
    }
}

TEST_F(LabelEditorTest, GripDragResizesAndStopsBeforeInsideOut) {
    Draw(tool::kStaticText, {100, 100}, {130, 120});
    editor.Layout().Modified = false;
    // The grip at (132, 122) dragged by (+5, +3) moves the corner from (130, 120) to (135, 123).
    editor.LeftButtonDown({132, 122}, false);
    editor.MouseMove({137, 125}, true);
    editor.LeftButtonUp({137, 125});
    EXPECT_EQ(editor.Layout().GetCurItem()->Rect, (LabelRect{100, 100, 135, 123}));
    EXPECT_TRUE(editor.Layout().Modified);

    editor.LeftButtonDown({137, 125}, false);
    // (-17, -15) gives (118, 108). The step to (90, 90) would put right before left, so it is
    // refused, and the next step is measured from (90, 90): +5 gives (123, 113).
    editor.MouseMove({120, 110}, true);
    editor.MouseMove({90, 90}, true);  // would turn it inside out
    EXPECT_EQ(editor.Layout().GetCurItem()->Rect, (LabelRect{100, 100, 118, 108}));
    editor.MouseMove({95, 95}, true);  // measured from the refused point
    editor.LeftButtonUp({95, 95});
    EXPECT_EQ(editor.Layout().GetCurItem()->Rect, (LabelRect{100, 100, 123, 113}));
}

TEST_F(LabelEditorTest, ArrowsNudgeAndMarkTheLayoutModified) {
    Draw(tool::kRectangle, {100, 100}, {200, 150});
    editor.Layout().Modified = false;
    // Each right press moves 5, so three presses take 100 to 115. Down with the second flag set
    // moves 1 per press, so top goes to 103, and grip 0 follows to 5 above the top.
    for (int i = 0; i < 3; ++i) {
        editor.KeyDown(EditorKey::Right, false, i == 0);
    }
    EXPECT_EQ(editor.Layout().GetCurItem()->Rect.Left, 115);
    EXPECT_TRUE(editor.CanSave());
    for (int i = 0; i < 3; ++i) {
        editor.KeyDown(EditorKey::Down, true, false);
    }
    EXPECT_EQ(editor.Layout().GetCurItem()->Rect.Top, 103);
    EXPECT_EQ(editor.Layout().GetCurItem()->Grips[0].Top, 98);
}

TEST_F(LabelEditorTest, EveryEditKeepsItsItemOnTheLabelAndTheFileReopens) {
    const LabelRect label = editor.Layout().LabelRectangle;  // (40, 59, 760, 541)
    const auto current = [this] { return editor.Layout().GetCurItem()->Rect; };
    Draw(tool::kRectangle, {100, 100}, {300, 200});
    // 1000 steps of 5 would move 5000, but the 200 by 100 box stops against the right and bottom
    // edges at 760 and 541.
    for (int i = 0; i < 1000; ++i) {
        editor.KeyDown(EditorKey::Right, false, i == 0);
        editor.KeyDown(EditorKey::Down, false, i == 0);
    }
    EXPECT_EQ(current(), (LabelRect{560, 441, 760, 541}));
    EXPECT_EQ(editor.Layout().GetCurItem()->Grips[3].Left, 760) << "the grips came along";

    // A drag far past the edge stops there, and the item waits for the pointer to come back.
    editor.LeftButtonDown({600, 500}, false);
    // Grabbed at (600, 500), 40 right and 59 below the item's corner (560, 441), the item stops at
    // the top-left edge. It keeps that offset, so the pointer at (90, 128) puts the corner at (50,
    // 69).
    editor.MouseMove({-5000, -5000}, true);
    EXPECT_EQ(current(), (LabelRect{40, 59, 240, 159}));
    editor.MouseMove({-4990, -4990}, true);
    EXPECT_EQ(current(), (LabelRect{40, 59, 240, 159}));
    editor.MouseMove({90, 128}, true);
    editor.LeftButtonUp({90, 128});
    EXPECT_EQ(current(), (LabelRect{50, 69, 250, 169}));

    // A grip dragged past the label stops at its edge.
    editor.LeftButtonDown({252, 171}, false);
    // Dragging the bottom-right grip at (252, 171), 2 past the corner, stops the corner at (760,
    // 541).
    editor.MouseMove({5000, 5000}, true);
    editor.LeftButtonUp({5000, 5000});
    EXPECT_EQ(current(), (LabelRect{50, 69, 760, 541}));

    // A drawing past the edge is cut there; a paste beside the edge stays whole on the label.
    Draw(tool::kStaticText, {700, 500}, {790, 590});
    EXPECT_EQ(current(), (LabelRect{700, 500, 760, 541}));
    // Half an item beyond the copy would cross the edge, so the paste lands back at (700, 500),
    // whole on the label.
    ASSERT_TRUE(editor.Copy());
    editor.Paste();
    EXPECT_EQ(current(), (LabelRect{700, 500, 760, 541}));

    TempAppFolder folder;
    host.SaveFile = folder.Path() / "edges.ini";
    ASSERT_EQ(editor.SaveAs(), SaveResult::Saved);
    // Every saved item lies inside the label, and another editor reopens all three without a
    // message.
    for (const CLabelItem& item : editor.Layout().Items) {
        EXPECT_EQ(item.Rect.ClippedTo(label), item.Rect);
    }
    ScriptedHost otherHost;
    LabelEditor other(otherHost);
    other.LayoutPage(800, 600);
    otherHost.OpenFile = host.SaveFile;
    other.Open();
    EXPECT_TRUE(otherHost.Messages.empty());
    EXPECT_EQ(other.Layout().Items.size(), 3u);
}

TEST_F(LabelEditorTest, SampleDataInUtf8WithOrWithoutMarkGbkOrUtf16ReadsTheSame) {
    TempAppFolder folder;
    const std::string csv = "编号,名称\r\nA01,侧板\r\n";
    // A little-endian UTF-16 file with its mark: each unit is written low byte first, then high
    // byte.
    std::string utf16 = "\xFF\xFE";
    for (const char16_t unit : text::Utf8ToUtf16(csv)) {
        utf16 += char(unit & 0xFF);
        utf16 += char(unit >> 8);
    }
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {{"mark.csv", "\xEF\xBB\xBF" + csv},
                 {"utf8.csv", csv},
                 {"gbk.csv", text::Utf8ToCodePage(csv)},
                 {"utf16.csv", utf16}};
    // Clearing the fields first means each file's lines must come from that file alone.
    for (const auto& file : files) {
        editor.Fields().Clear();
        host.OpenFile = folder.WriteFile(file.name, file.bytes);
        editor.Open();
        EXPECT_EQ(editor.Fields().NamesLine, "编号,名称") << file.name;
        EXPECT_EQ(editor.Fields().Values, (std::vector<std::string>{"A01", "侧板"})) << file.name;
    }
    EXPECT_TRUE(host.Messages.empty());
}

TEST_F(LabelEditorTest, SampleDataWithFewerFieldsThanTheItemsUseIsRefusedAndPastesUnbind) {
    TempAppFolder folder;
    editor.Fields().SetLines("a,b", "1,2");
    // The barcode is bound to field 1, so sample data needs at least two fields. The one-field
    // file is refused and the old fields kept.
    Draw(tool::kBarcode, {100, 100}, {300, 200}).FieldIndex = 1;
    host.OpenFile = folder.WriteFile("one.csv", "x\n1\n");
    editor.Open();
    EXPECT_EQ(host.Messages,
              std::vector<std::string>{"示例数据只有 1 个字段，少于标签所用的 2 个，打开失败！\n" +
                                       host.OpenFile->string() + "|Labelsmith"});
    EXPECT_EQ(editor.Fields().NamesLine, "a,b") << "the fields in use are kept";

    // Lines of different counts are refused for that, whatever the label uses.
    for (const auto& [csv, names, values] :
         {std::tuple{"a,b,c,d\n1,2,3\n", 4, 3}, std::tuple{"a\n1,2,3\n", 1, 3}}) {
        host.Messages.clear();
        host.OpenFile = folder.WriteFile("lines.csv", csv);
        editor.Open();
        EXPECT_EQ(host.Messages,
                  std::vector<std::string>{text::FormatC(
                      "不能识别的文件类型！打开失败！\n两行的字段数不同：第 1 行（字段名）有 %d "
                      "个字段，第 2 行（示例值）有 %d 个。\n%s|Labelsmith",
                      names, values, host.OpenFile->c_str())})
            << csv;
    }
    // After the mismatching files, the names line is "a,b,c,d" and the name list is empty.
    EXPECT_EQ(editor.Fields().NamesLine, "a,b,c,d")
        << "emptied lists of lines that cover the label";
    EXPECT_TRUE(editor.Fields().Names.empty());

    ASSERT_TRUE(editor.Copy());
    ScriptedHost otherHost;
    LabelEditor other(otherHost);
    other.LayoutPage(800, 600);
    otherHost.Clipboard = host.Clipboard;
    // The other editor has no fields, so the pasted barcode loses its binding.
    other.Paste();
    ASSERT_EQ(other.Layout().Items.size(), 1u);
    EXPECT_EQ(other.Layout().Items[0].FieldIndex, -1) << "no such field here: its own value";
}

TEST_F(LabelEditorTest, DeleteAndEnterActOnTheFirstPressOnly) {
    host.LineWidth = 1;
    Draw(tool::kRectangle, {100, 100}, {200, 150});
    host.LineWidth = 7;
    // Only a press marked as the first acts. Enter opens the line dialog, shown with width 1,
    // which sets 7; Delete removes the item only on its first press.
    editor.KeyDown(EditorKey::Enter, false, false);
    EXPECT_EQ(editor.Layout().GetCurItem()->BorderWidth, 1);
    editor.KeyDown(EditorKey::Enter, false, true);
    EXPECT_EQ(editor.Layout().GetCurItem()->BorderWidth, 7);
    EXPECT_EQ(host.LineShown.back(), 1);
    editor.KeyDown(EditorKey::Delete, false, false);
    EXPECT_EQ(editor.Layout().Items.size(), 1u);
    editor.KeyDown(EditorKey::Delete, false, true);
    EXPECT_TRUE(editor.Layout().Items.empty());
}

TEST_F(LabelEditorTest, PropertiesOfLinesSetTheirThicknessAndBarcodesReset) {
    host.LineWidth = 2;
    Draw(tool::kHorizontalLine, {100, 100}, {200, 100});
    host.LineWidth = 6;
    editor.DoubleClick();
    EXPECT_EQ(host.LineShown.back(), 2);
    EXPECT_EQ(editor.Layout().GetCurItem()->Rect, (LabelRect{100, 100, 200, 106}));

    // Opened on its values, a barcode that OK leaves as it was.
    CLabelItem& code = Draw(tool::kBarcode, {100, 300}, {400, 390});
    code.Symbology = 13;
    code.FieldIndex = 1;
    code.Text = "1234000000000";
    code.Rotation = 2;
    // The record's bytes before and after the double-click must match, so OK on an unchanged
    // dialog changes no field.
    const std::string before = code.EncodeRecord();
    editor.DoubleClick();
    EXPECT_EQ(host.BarcodeShown.back().Symbology, 13);
    EXPECT_EQ(host.BarcodeShown.back().FieldIndex, 1);
    EXPECT_EQ(host.BarcodeShown.back().Rotation, 2);
    EXPECT_EQ(editor.Layout().GetCurItem()->EncodeRecord(), before);
}

TEST_F(LabelEditorTest, PasteLandsHalfAnItemFurtherEachTimeFromTheCopy) {
    CLabelItem& item = Draw(tool::kRectangle, {100, 100}, {140, 120});
    ASSERT_EQ(item.Rect, (LabelRect{100, 100, 140, 120}));
    EXPECT_TRUE(editor.Copy());
    // The 40 by 20 item is pasted half its size away, at (+20, +10). The second paste lands at the
    // same place, and the newest item becomes current.
    editor.Paste();
    editor.Paste();
    ASSERT_EQ(editor.Layout().Items.size(), 3u);
    EXPECT_EQ(editor.Layout().Items[1].Rect, (LabelRect{120, 110, 160, 130}));
    EXPECT_EQ(editor.Layout().Items[2].Rect, (LabelRect{120, 110, 160, 130}));
    EXPECT_EQ(editor.Layout().Current, 2);
    EXPECT_EQ(editor.Tool(), tool::kItemSelected);

    // One byte short of a record, so the paste is refused.
    host.Clipboard = host.Clipboard->substr(0, CLabelItem::kRecordSize - 1);
    editor.Paste();
    EXPECT_EQ(editor.Layout().Items.size(), 3u) << "a short record is not pasted";

    // When the clipboard refuses the record, Cut removes nothing. Once the copy succeeds it
    // removes the current item, leaving nothing to copy.
    host.ClipboardLocked = true;
    editor.Cut();
    EXPECT_EQ(editor.Layout().Items.size(), 3u) << "nothing cut when the copy failed";
    host.ClipboardLocked = false;
    editor.Cut();
    EXPECT_EQ(editor.Layout().Items.size(), 2u);
    EXPECT_FALSE(editor.CanCopy());
}

TEST_F(LabelEditorTest, NewAsksOnlyForAModifiedLayoutAndAnEmptyLabelIsNotModified) {
    // A fresh, untouched label is not modified, so New asks nothing.
    editor.New();
    EXPECT_TRUE(host.Questions.empty());
    EXPECT_FALSE(editor.CanSave());
    EXPECT_EQ(editor.Layout().LabelRectangle, (LabelRect{40, 59, 760, 541}));
    editor.New();
    EXPECT_TRUE(host.Questions.empty()) << "an untouched empty label holds nothing to save";
    Draw(tool::kRectangle, {100, 100}, {300, 200});
    // Cancel keeps the drawn rectangle.
    host.Reply = Answer::Cancel;
    editor.New();
    EXPECT_EQ(host.Questions.size(), 1u);
    EXPECT_EQ(editor.Layout().Items.size(), 1u) << "Cancel keeps the layout";
}

TEST_F(LabelEditorTest, AGivenUpSaveKeepsTheLayoutForTheAskingCommand) {
    TempAppFolder folder;
    Draw(tool::kRectangle, {100, 100}, {300, 200});
    // Yes with no file chosen gives up the save, so New and Open both keep the layout and the path
    // stays empty.
    host.Reply = Answer::Yes;
    host.SaveFile.reset();  // Save As cancelled
    editor.New();
    EXPECT_EQ(editor.Layout().Items.size(), 1u);
    host.OpenFile = folder.WriteFile("other.ini", label_format::Encode(CPrintTemplate{}, {}));
    editor.Open();
    EXPECT_EQ(editor.Layout().Items.size(), 1u);
    EXPECT_TRUE(editor.Path().empty());
    // With a file chosen, the save goes to kept.ini before New clears the layout, so the host is
    // shown kept.ini and then the empty path.
    host.SaveFile = folder.Path() / "kept.ini";
    editor.New();
    EXPECT_TRUE(editor.Layout().Items.empty());
    EXPECT_EQ(host.PathsShown,
              (std::vector<std::filesystem::path>{folder.Path() / "kept.ini", {}}));
}

TEST_F(LabelEditorTest, TheSessionEndSavesAModifiedLayoutWithoutAsking) {
    TempAppFolder folder;
    const std::time_t now = 1700000000;
    // An unmodified layout saves nothing and writes no file.
    EXPECT_EQ(editor.SaveAtSessionEnd(folder.Path(), now), std::filesystem::path());
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path())) << "nothing to save";
    Draw(tool::kRectangle, {100, 100}, {300, 200});
    // A layout with no path goes to the timestamped untitled file: header plus one record. It is
    // then unmodified.
    EXPECT_EQ(editor.SaveAtSessionEnd(folder.Path(), now), UntitledFile(folder.Path(), now));
    EXPECT_EQ(ReadFileBytes(UntitledFile(folder.Path(), now)).size(),
              label_format::kHeaderSize + CLabelItem::kRecordSize);
    EXPECT_FALSE(editor.CanSave());

    host.SaveFile = folder.Path() / "named.ini";
    editor.SaveAs();
    Draw(tool::kRectangle, {100, 250}, {300, 300});
    // Once named, a modified layout is saved to its own file, both records, without a question.
    EXPECT_EQ(editor.SaveAtSessionEnd(folder.Path(), now), folder.Path() / "named.ini");
    EXPECT_EQ(ReadFileBytes(folder.Path() / "named.ini").size(),
              label_format::kHeaderSize + 2 * CLabelItem::kRecordSize);
    EXPECT_TRUE(host.Questions.empty());
}

// The label's own file cannot take the save (its folder is gone, as a full disk refuses it): the
// session's end keeps the label as an untitled one in the program folder, the file as it was.
TEST_F(LabelEditorTest, ASessionEndWhoseSaveFailsWritesTheUntitledLabel) {
    TempAppFolder folder;
    const std::time_t now = 1700000000;
    const auto named = folder.Path() / "gone" / "named.ini";
    std::filesystem::create_directories(named.parent_path());
    host.SaveFile = named;
    Draw(tool::kRectangle, {100, 100}, {300, 200});
    ASSERT_EQ(editor.SaveAs(), SaveResult::Saved);
    // Removing the folder makes the named file's save fail.
    std::filesystem::remove_all(named.parent_path());
    Draw(tool::kRectangle, {100, 250}, {300, 300});
    // Both records go to the untitled file instead, and the layout is no longer modified.
    EXPECT_EQ(editor.SaveAtSessionEnd(folder.Path(), now), UntitledFile(folder.Path(), now));
    EXPECT_EQ(ReadFileBytes(UntitledFile(folder.Path(), now)).size(),
              label_format::kHeaderSize + 2 * CLabelItem::kRecordSize);
    EXPECT_FALSE(editor.Layout().Modified);

    // Nowhere to write: the layout stays modified, and the caller says so.
    Draw(tool::kRectangle, {100, 320}, {300, 340});
    // The folder does not exist, so no file can be written: the path is empty and the layout stays
    // modified.
    EXPECT_EQ(editor.SaveAtSessionEnd(folder.Path() / "gone", now), std::filesystem::path());
    EXPECT_TRUE(editor.Layout().Modified);
}

TEST_F(LabelEditorTest, SaveAndOpenKeepItemsOnTheLabelWhateverTheWindow) {
    TempAppFolder folder;
    editor.Fields().SetLines("a,b", "1,2");
    Draw(tool::kRectangle, {100, 100}, {300, 200});
    host.SaveFile = folder.Path() / "one.ini";
    // With no path yet, Save goes through the save dialog and then keeps that path.
    EXPECT_EQ(editor.Save(), SaveResult::Saved);
    EXPECT_EQ(editor.Path(), folder.Path() / "one.ini");
    EXPECT_FALSE(editor.CanSave());

    // Resizing the window rescales the items; `smaller` is the rect a 400 by 300 window shows.
    editor.LayoutPage(400, 300);
    const LabelRect smaller = editor.Layout().Items[0].Rect;
    ScriptedHost otherHost;
    LabelEditor other(otherHost);
    other.LayoutPage(400, 300);
    otherHost.OpenFile = folder.Path() / "one.ini";
    other.Open();
    ASSERT_EQ(other.Layout().Items.size(), 1u);
    EXPECT_EQ(other.Tool(), tool::kItemSelected);
    EXPECT_EQ(other.Layout().Current, 0);
    EXPECT_FALSE(other.Layout().Modified);
    EXPECT_EQ(other.Fields().Values, (std::vector<std::string>{"1", "2"}));
    // The other window is 800 x 600 when the file opens, the same as the saving one.
    EXPECT_EQ(other.Layout().Items[0].Rect, (LabelRect{100, 100, 300, 200}));
    other.LayoutPage(400, 300);
    EXPECT_EQ(other.Layout().Items[0].Rect, smaller);
}

TEST_F(LabelEditorTest, BadFilesChangeNothing) {
    TempAppFolder folder;
    Draw(tool::kRectangle, {100, 100}, {300, 200});
    editor.Fields().SetLines("a", "1");
    host.SaveFile = folder.Path() / "good.ini";
    editor.Save();
    std::string good = ReadFileBytes(folder.Path() / "good.ini");
    std::string badSize = good;
    // Offset 8208 + 3 is the top byte of the stored width.
    badSize[8208 + 3] = '\x7f';  // the width becomes NaN
    // Damaged items: a rect at the end of the int32 range, a text box 600,000 pixels tall.
    auto withItem = [&good](auto change) {
        // Each case changes the one saved item and re-encodes it after the unchanged header.
        CLabelItem item = *CLabelItem::DecodeRecord(good.substr(label_format::kHeaderSize));
        change(item);
        return good.substr(0, label_format::kHeaderSize) + item.EncodeRecord();
    };
    const std::string farAway = withItem([](CLabelItem& item) {
        item.Rect = {2147483647 - 10, -2147483647, 2147483647, -2147483647 + 10};
    });
    const std::string tallText = withItem([](CLabelItem& item) {
        item.Kind = ItemKind::StaticText;
        item.Rect.Bottom = item.Rect.Top + 600000;
    });
    const std::string unknownKind =
        withItem([](CLabelItem& item) { item.Kind = static_cast<ItemKind>(3); });
    const std::string unboundField = withItem([](CLabelItem& item) {
        item.Kind = ItemKind::DynamicText;
        item.FieldIndex = 1;  // the file has one field
    });
    // A label rect no screen holds, which would shrink the items to a speck.
    std::string hugeLabel = good;
    // Both fields at 8224 and 8228 become 16,777,216 (bytes 00 00 00 01, little-endian).
    for (const std::size_t edge : {8224u, 8228u}) {
        hugeLabel.replace(edge, 4, std::string("\x00\x00\x00\x01", 4));
    }
    struct Case {
        std::string name;
        std::string bytes;
        std::string message;
    };
    // Every refusal names the file after its text.
    const std::string badFormat = std::string(label_format::kBadFormatMessage) + "%s|错误";
    // The short file, wrong first byte and damaged values give the bad-format message. The
    // extension is matched regardless of case: "names.CsV" is read as sample data. Empty text and
    // a cut .fmt file are not recognised.
    for (const Case& c :
         {Case{"short.ini", good.substr(0, good.size() - 1), badFormat},
          Case{"magic.ini", "X" + good.substr(1), badFormat}, Case{"size.ini", badSize, badFormat},
          Case{"far.ini", farAway, badFormat}, Case{"tall.ini", tallText, badFormat},
          Case{"kind.ini", unknownKind, badFormat}, Case{"field.ini", unboundField, badFormat},
          Case{"label.ini", hugeLabel, badFormat},
          Case{"names.CsV", "a,b\n1\n",
               "不能识别的文件类型！打开失败！\n两行的字段数不同：第 1 行（字段名）有 2 "
               "个字段，第 2 行（示例值）有 1 个。\n%s|Labelsmith"},
          Case{"text.TXT", "", "不能识别的文件类型！打开失败！\n%s|Labelsmith"},
          Case{"part.fmt", "LABELFMT", "不能识别的文件类型！打开失败！\n%s|Labelsmith"}}) {
        // The layout is marked modified, yet a refused file must ask no save question and keep the
        // item and the path good.ini.
        editor.Layout().Modified = true;
        host.OpenFile = folder.WriteFile(c.name, c.bytes);
        host.Messages.clear();
        editor.Open();
        EXPECT_EQ(host.Messages, std::vector<std::string>{text::FormatC(c.message.c_str(),
                                                                        host.OpenFile->c_str())})
            << c.name;
        EXPECT_TRUE(host.Questions.empty()) << c.name;
        EXPECT_EQ(editor.Layout().Items.size(), 1u) << c.name;
        EXPECT_EQ(editor.Path(), folder.Path() / "good.ini") << c.name;
    }
    host.OpenFile = folder.Path() / "missing.ini";
    host.Messages.clear();
    editor.Open();
    EXPECT_EQ(host.Messages, std::vector<std::string>{
                                 std::string(label_format::kCannotOpenMessage) +
                                 host.OpenFile->string() + "\n原因：文件或文件夹不存在|错误"});
    // "names.CsV" had mismatching lines, which emptied the field names.
    EXPECT_TRUE(editor.Fields().Names.empty()) << "the mismatching CSV emptied the lists";
}

// Layouts and sample data are small: a FIFO, a device or a huge file is refused before it is
// read, with the file named, and the editor keeps what it has.
TEST_F(LabelEditorTest, FilesThatAreNoSmallRegularFileAreRefusedUnread) {
    TempAppFolder folder;
    Draw(tool::kRectangle, {100, 100}, {300, 200});
    editor.Fields().SetLines("a", "1");
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        const char* why;
    } cases[] = {
        {"fifo", [](const auto& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "不是普通文件（管道或设备）"},
        {"zero", [](const auto& path) { std::filesystem::create_symlink("/dev/zero", path); },
         "不是普通文件（管道或设备）"},
        {"sparse",
         [](const auto& path) {
             // `resize_file` makes a 1 GiB file without writing data.
             std::ofstream(path).close();
             std::filesystem::resize_file(path, std::uint64_t{1} << 30);
         },
         "文件太大"},
        {"folder", [](const auto& path) { std::filesystem::create_directory(path); },
         "目标是一个文件夹"},
    };
    for (const auto& c : cases) {
        // Both sample data (.csv) and layouts (.ini) are checked, each giving the cannot-open
        // message with the file's path and reason. The item and field stay as they were.
        for (const char* extension : {".csv", ".ini"}) {
            const auto path = folder.Path() / (std::string(c.name) + extension);
            SCOPED_TRACE(path.filename().string());
            c.make(path);
            host.OpenFile = path;
            host.Messages.clear();
            editor.Open();
            EXPECT_EQ(host.Messages,
                      std::vector<std::string>{std::string(label_format::kCannotOpenMessage) +
                                               path.string() + "\n原因：" + c.why + "|错误"});
            EXPECT_EQ(editor.Layout().Items.size(), 1u);
            EXPECT_EQ(editor.Fields().Names, std::vector<std::string>{"a"});
        }
    }
}

TEST_F(LabelEditorTest, AFailedSaveSaysSoAndKeepsTheLayoutModified) {
    TempAppFolder folder;
    Draw(tool::kRectangle, {100, 100}, {300, 200});
    // The save fails because the folder does not exist. The layout keeps no path and can still be
    // saved.
    host.SaveFile = folder.Path() / "missing-folder" / "x.ini";
    EXPECT_EQ(editor.SaveAs(), SaveResult::Failed);
    EXPECT_EQ(host.Messages,
              std::vector<std::string>{std::string(editor_text::kSaveFailed) + "|错误"});
    EXPECT_TRUE(editor.CanSave());
    EXPECT_TRUE(editor.Path().empty());
    host.Reply = Answer::Yes;
    // Yes with the same failing file gives Failed; with the dialog cancelled, it gives Cancelled.
    EXPECT_EQ(editor.PromptSave(), SaveResult::Failed);
    host.SaveFile.reset();
    EXPECT_EQ(editor.PromptSave(), SaveResult::Cancelled);
}

TEST_F(LabelEditorTest, LabelSizeRelaysTheLabelOut) {
    // The 100-wide label fills the page's 720 pixels, 40 to 760 of the 800 window.
    editor.SetLabelSize();
    EXPECT_EQ(editor.Layout().Width, 100.0f);
    EXPECT_EQ(editor.Layout().LabelRectangle, editor.Page().Page);
    EXPECT_EQ(editor.Page().Page.Width(), 720);
}

}  // namespace
