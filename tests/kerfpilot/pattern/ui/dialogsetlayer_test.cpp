// The layer dialog: its tree of layers and parts, the printed fields, saving a part's values
// (black) and clearing them (red), the refused comma, the board count, new and deleted layers,
// and its language file.

#include "kerfpilot/pattern/ui/dialogsetlayer.h"

#include <gtest/gtest.h>
#include <wx/spinbutt.h>

#include <memory>

#include "kerfpilot/pattern/patternmodel.h"
#include "tests/kerfpilot/pattern/ui/layerdialogtest.h"
#include "tests/kerfpilot/shell/ui/expectmessagebox.h"
#include "tests/support/scopedtemporaryfolder.h"
#include "tests/support/tempappfolder.h"

namespace {

using namespace layer_dialog;
using Id = CDialogSetLayer;
using Texts = std::vector<std::string>;

// A part shows red under a layer that holds no entry for it, and black under one that does.
const wxColour kRed(255, 0, 0);
const wxColour kBlack(0, 0, 0);

class LayerDialog : public ::testing::Test {
protected:
    // Each test starts from the same two-layer pattern and three-field template.
    void SetUp() override {
        FillPattern(pattern);
        FillTemplate(labels);
    }

    int Show(const std::function<void(CDialogSetLayer&)>& steps) {
        // Kept in the fixture rather than as a local, so a test can reset it and show a fresh
        // dialog that reads its texts again.
        dialog = std::make_unique<CDialogSetLayer>(nullptr);
        dialog->SetBaseFolder(folder.Path());
        dialog->InitLayers(pattern, labels);
        int result = 0;
        // ExpectLayerDialog runs the steps on the shown dialog instead of a modal loop; the result
        // is wxID_CANCEL unless a step sets another code.
        wxTEST_DIALOG(result = dialog->ShowModal(), ExpectLayerDialog(steps));
        return result;
    }

    TempAppFolder folder;
    ScopedTemporaryFolder temporary{folder.Path() / "tmp"};
    PatternModel pattern;
    LabelTemplateHolder labels;
    std::unique_ptr<CDialogSetLayer> dialog;
};

TEST_F(LayerDialog, ShowsLayersWithTheirPartsAndThePrintedFields) {
    Show([](CDialogSetLayer& d) {
        EXPECT_EQ(Text(d.GetTitle()), "图层设置");
        const CTreeCtrlEnter& tree = d.Tree();
        EXPECT_EQ(tree.GetChildrenCount(tree.GetRootItem(), false), 2u);
        EXPECT_EQ(Text(tree.GetItemText(Item(d, 0))), "图层1");
        EXPECT_EQ(Text(tree.GetItemText(Item(d, 1))), "图层2");
        // Layer items use image 0, and part items use image 1.
        EXPECT_EQ(tree.GetItemImage(Item(d, 1)), 0);
        EXPECT_EQ(Text(tree.GetItemText(Item(d, 1, 1))), "123");
        EXPECT_EQ(tree.GetItemImage(Item(d, 1, 1)), 1);
        EXPECT_NE(tree.GetImageList(), nullptr);
        EXPECT_EQ(tree.GetItemColor(Item(d, 0)), kBlack);
        EXPECT_EQ(tree.GetItemColor(Item(d, 0, 0)), kBlack);
        // Part 123 has no entry in layer 1.
        EXPECT_EQ(tree.GetItemColor(Item(d, 0, 1)), kRed);
        // The entry of 123 begins with the code 12, so 12 shows labelled in layer 2 as well.
        EXPECT_EQ(tree.GetItemColor(Item(d, 1, 0)), kBlack);
        EXPECT_EQ(tree.GetItemColor(Item(d, 1, 1)), kBlack);

        // The template names "A,,B", and the empty middle name shows as NONE.
        EXPECT_EQ(Column(d, 0), (Texts{"A", "NONE", "B"}));
        wxListItem heading;
        d.FieldList().GetColumn(1, heading);
        EXPECT_EQ(Text(heading.GetText()), "打印内容");
        // Field names cannot be edited; only the value column can.
        EXPECT_TRUE(d.FieldList().IsReadOnlyColumn(0));
        EXPECT_EQ(Text(BoardCountEdit(d).GetValue()), "1");
    });
}

TEST_F(LayerDialog, EveryControlLiesInsideTheShownDialog) {
    Show([](CDialogSetLayer& d) {
        const wxRect client = d.GetClientRect();
        EXPECT_GT(client.width, 400);
        EXPECT_GT(client.height, 300);
        for (const wxWindow* child : d.GetChildren()) {
            EXPECT_TRUE(client.Contains(child->GetRect())) << child->GetId();
        }
    });
}

TEST_F(LayerDialog, SelectingShowsTheLayersBoardCountAndThePartsValues) {
    Show([](CDialogSetLayer& d) {
        Select(d, 0, 0);
        EXPECT_EQ(Text(BoardCountEdit(d).GetValue()), "2");
        // Layer 1's entry "12,a,,c" is split after its code, one value per field row.
        EXPECT_EQ(Column(d, 1), (Texts{"a", "", "c"}));
        // A layer item has no part, so every value cell is empty.
        Select(d, 1);
        EXPECT_EQ(Text(BoardCountEdit(d).GetValue()), "1");
        EXPECT_EQ(Column(d, 1), (Texts{"", "", ""}));
        Select(d, 1, 1);
        EXPECT_EQ(Column(d, 1), (Texts{"x", "y", "z"}));
        // 12 has no entry of its own in layer 2: the entry of 123 is not taken for it.
        Select(d, 1, 0);
        EXPECT_EQ(Column(d, 1), (Texts{"", "", ""}));
    });
}

TEST_F(LayerDialog, SavedValuesTurnThePartBlackAndClearedOnesRedAgain) {
    const int result = Show([](CDialogSetLayer& d) {
        Select(d, 0, 1);
        // Spaces around a value are trimmed when it is saved.
        TypeValue(d, 0, " 甲 ");
        TypeValue(d, 2, "乙");
        Press(d, Id::kSaveId);
        EXPECT_EQ(d.Tree().GetItemColor(Item(d, 0, 1)), kBlack);
        // The new entry is the code followed by the three values, with the empty one kept,
        // appended after layer 1's existing entry.
        EXPECT_EQ(d.Layers()[0].Entries, (Texts{"12,a,,c", "123,甲,,乙"}));
        EXPECT_TRUE(d.Modified());

        Select(d, 0, 0);
        for (long row = 0; row < 3; ++row) {
            // Clearing every value and saving removes the part's entry instead of storing "12,,,".
            TypeValue(d, row, "");
        }
        Press(d, Id::kSaveId);
        EXPECT_EQ(d.Tree().GetItemColor(Item(d, 0, 0)), kRed);
        EXPECT_EQ(d.Layers()[0].Entries, (Texts{"123,甲,,乙"}));
        d.SetReturnCode(wxID_OK);  // OK of a dialog shown without its modal loop
    });
    EXPECT_EQ(result, wxID_OK);
    // The pattern itself is left to the caller.
    EXPECT_EQ(pattern.Layers[0].Entries, (Texts{"12,a,,c"}));
}

TEST_F(LayerDialog, AValueWithACommaIsRefusedAndNothingIsSaved) {
    Show([](CDialogSetLayer& d) {
        Select(d, 0, 0);
        TypeValue(d, 1, "b,c");
        BoardCountEdit(d).SetValue(wxASCII_STR("5"));
        // The whole save is refused, including the board count typed with it.
        wxTEST_DIALOG(Press(d, Id::kSaveId), ExpectMessageBox(wxID_OK, "打印内容不能包含逗号！",
                                                              Text(wxTheApp->GetAppDisplayName())));
        EXPECT_EQ(d.Layers()[0].Entries, (Texts{"12,a,,c"}));
        EXPECT_EQ(d.Layers()[0].SheetCount, 2);
        EXPECT_FALSE(d.Modified());
    });
}

TEST_F(LayerDialog, TheBoardCountIsSavedWithTheLayerAndNeverBelowOne) {
    Show([](CDialogSetLayer& d) {
        Select(d, 1);
        BoardCountEdit(d).SetValue(wxASCII_STR("7"));
        Press(d, Id::kSaveId);
        EXPECT_EQ(d.Layers()[1].SheetCount, 7);
        EXPECT_TRUE(d.Modified());

        BoardCountEdit(d).SetValue(wxASCII_STR("0"));
        Press(d, Id::kSaveId);
        // A count of 0 is raised to 1, and the edit then shows the stored value.
        EXPECT_EQ(d.Layers()[1].SheetCount, 1);
        EXPECT_EQ(Text(BoardCountEdit(d).GetValue()), "1");

        // The up-down control steps from what was typed.
        BoardCountEdit(d).SetValue(wxASCII_STR("4"));
        // Simulates one step up: the control's value is raised and the spin event is sent by hand,
        // as a real click would send it.
        auto& upDown = *static_cast<wxSpinButton*>(win::FindControl(d, Id::kUpDownId));
        upDown.SetValue(upDown.GetValue() + 1);
        wxSpinEvent step(wxEVT_SPIN, Id::kUpDownId);
        step.SetPosition(upDown.GetValue());
        upDown.GetEventHandler()->ProcessEvent(step);
        EXPECT_EQ(Text(BoardCountEdit(d).GetValue()), "5");

        // The text is not an integer, so the save is refused with a message and the count stays 1.
        BoardCountEdit(d).SetValue(wxASCII_STR("zwei"));
        wxTEST_DIALOG(Press(d, Id::kSaveId), ExpectMessageBox(wxID_OK, "请输入一个整数。",
                                                              Text(wxTheApp->GetAppDisplayName())));
        EXPECT_EQ(d.Layers()[1].SheetCount, 1);
    });
}

TEST_F(LayerDialog, ANewLayerIsNumberedAfterTheLayersLeft) {
    Show([](CDialogSetLayer& d) {
        Select(d, 0, 0);
        Press(d, Id::kDeleteId);  // a part's item is no layer
        EXPECT_EQ(d.Layers().size(), 2u);

        Select(d, 0);
        // Deletes the selected layer and clears the selection.
        Press(d, Id::kDeleteId);
        ASSERT_EQ(d.Layers().size(), 1u);
        EXPECT_EQ(d.Layers()[0].Entries, (Texts{"123,x,y,z"}));
        EXPECT_FALSE(d.Tree().GetSelection().IsOk());
        // The remaining layer keeps its name; layers are not renumbered.
        EXPECT_EQ(Text(d.Tree().GetItemText(Item(d, 0))), "图层2");

        // The new layer is numbered after the one layer left, so its name repeats "图层2".
        Press(d, Id::kNewLayerId);
        ASSERT_EQ(d.Layers().size(), 2u);
        EXPECT_EQ(d.Layers()[1].SheetCount, 1);
        EXPECT_TRUE(d.Layers()[1].Entries.empty());
        EXPECT_EQ(Text(d.Tree().GetItemText(Item(d, 1))), "图层2");
        // The parts are listed under the new layer in red, since it has no entries.
        EXPECT_EQ(d.Tree().GetItemColor(Item(d, 1, 0)), kRed);
        EXPECT_EQ(d.Tree().GetItemColor(Item(d, 1, 1)), kRed);
    });
}

TEST_F(LayerDialog, TextsComeFromSetLayerTxtUntilTheDialogGoes) {
    // Each line holds an id and its text; 7000 formats the layer number, so layer 2 reads "L2".
    folder.WriteFile("UI_Language/SetLayer.txt",
                     "1358 Save\r\n1 Done\r\n6001 Layers\r\n7000 L%d\r\n7001 Field\r\n");
    Show([](CDialogSetLayer& d) {
        EXPECT_EQ(Text(d.GetTitle()), "Layers");
        EXPECT_EQ(Text(win::FindControl(d, Id::kSaveId)->GetLabel()), "Save");
        EXPECT_EQ(Text(win::FindControl(d, wxID_OK)->GetLabel()), "Done");
        EXPECT_EQ(Text(d.Tree().GetItemText(Item(d, 1))), "L2");
        wxListItem heading;
        d.FieldList().GetColumn(0, heading);
        EXPECT_EQ(Text(heading.GetText()), "Field");
        d.FieldList().GetColumn(1, heading);
        // With no line for it, the value column keeps its built-in heading.
        EXPECT_EQ(Text(heading.GetText()), "打印内容");
    });
    folder.WriteFile("UI_Language/SetLayer.txt", "6001 Other\r\n");
    // Destroys the first dialog, so the next one reads the rewritten file.
    dialog.reset();
    Show([](CDialogSetLayer& d) { EXPECT_EQ(Text(d.GetTitle()), "Other"); });
}

}  // namespace
