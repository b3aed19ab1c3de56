/*
 * Tests the label editor's property dialogs against plain model structs. Each dialog is built on a
 * model and its controls are found by id. TransferDataFromWindow either writes the controls back
 * into the model or refuses with a message box that wxTEST_DIALOG expects. ExpectInside shows a
 * dialog, saves a screenshot and checks its layout, and one test drives the symbology list with
 * simulated keys.
 */
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "labelsmith/barcodevalue.h"
#include "labelsmith/postekprinting.h"
#include "tests/labelsmith/ui/labelsmithgui.h"

namespace {

using namespace control_id;

template <class Control>
Control& Get(wxWindow& dialog, int id) {
    // A missing control, or one of another type, is reported with its id.
    auto* control = dynamic_cast<Control*>(win::FindControl(dialog, id));
    EXPECT_NE(control, nullptr) << id;
    return *control;
}

// Every control of a shown dialog lies inside it and inside the screen.
void ExpectInside(wxDialog& dialog, const std::string& name) {
    dialog.Show();
    SaveScreenshot(dialog, name);
    const wxRect client(dialog.GetClientSize());
    for (wxWindow* child : dialog.GetChildren()) {
        // Each child's rectangle, in client coordinates, must fit inside the client area.
        EXPECT_TRUE(client.Contains(child->GetRect())) << name << " " << child->GetId();
    }
    // The whole dialog must fit a 1024 by 768 screen at the position where it is shown.
    EXPECT_TRUE(wxRect(0, 0, 1024, 768).Contains(dialog.GetScreenRect())) << name;
    dialog.Hide();
}

TEST(PropertyDialogs, TheLineDialogTakesOnlyOneToTwenty) {
    LineDialogModel model;
    model.Width = 4;
    CDialogSetLine dialog(nullptr, model);
    EXPECT_EQ(Utf8(dialog.GetTitle()), "线型设置");
    EXPECT_EQ(Utf8(Get<wxTextCtrl>(dialog, kLineWidth).GetValue()), "4");
    ExpectInside(dialog, "dialog-135");
    // Zero, 21 and a non-number are refused one by one with the same message, and the model keeps
    // its width of 4.
    for (const char* refused : {"0", "21", "x"}) {
        Get<wxTextCtrl>(dialog, kLineWidth).ChangeValue(wxString::FromUTF8(refused));
        wxTEST_DIALOG(EXPECT_FALSE(dialog.TransferDataFromWindow()),
                      ExpectMessageBox(wxID_OK, kLineWidthRefusal, "Labelsmith"));
    }
    EXPECT_EQ(model.Width, 4);
    // 20, the top of the range, is accepted.
    Get<wxTextCtrl>(dialog, kLineWidth).ChangeValue(wxASCII_STR("20"));
    EXPECT_TRUE(dialog.TransferDataFromWindow());
    EXPECT_EQ(model.Width, 20);
}

TEST(PropertyDialogs, TheTextDialogShowsTheItemsOwnText) {
    TextDialogModel model;
    model.NamesLine = "编号,长度";
    // A selection of -1 means the text was typed rather than picked, so the combo box shows it as
    // it stands.
    model.Selection = -1;
    model.Text = "板件名称";
    CDialogSetStatic dialog(nullptr, model);
    EXPECT_EQ(Utf8(Get<wxComboBox>(dialog, kText).GetValue()), "板件名称");
    EXPECT_TRUE(dialog.TransferDataFromWindow());
    EXPECT_EQ(model.Text, "板件名称");
    EXPECT_EQ(model.Selection, -1);
}

TEST(PropertyDialogs, TheTextDialogListsTheFieldsAndTakesATypedText) {
    TextDialogModel model;
    // The empty name between the two commas becomes a third entry, shown as NONE.
    model.NamesLine = "编号,,长度";
    model.Rotation = 2;
    model.Centred = true;
    CDialogSetStatic dialog(nullptr, model);
    ExpectInside(dialog, "dialog-136");
    auto& combo = Get<wxComboBox>(dialog, kText);
    ASSERT_EQ(combo.GetCount(), 3u);
    EXPECT_EQ(Utf8(combo.GetString(1)), "NONE");
    EXPECT_EQ(Utf8(combo.GetValue()), "编号");
    EXPECT_TRUE(Get<wxRadioButton>(dialog, kTextRotation180).GetValue());
    EXPECT_TRUE(Get<wxCheckBox>(dialog, kCentred).GetValue());
    combo.SetSelection(2);
    Get<wxRadioButton>(dialog, kTextRotation90).SetValue(true);
    EXPECT_TRUE(dialog.TransferDataFromWindow());
    EXPECT_EQ(model.Selection, 2);
    EXPECT_EQ(model.Text, "长度");
    // Rotation is stored as a count of quarter turns: 180 degrees is 2, 90 degrees is 1 and 270
    // degrees is 3.
    EXPECT_EQ(model.Rotation, 1);
    combo.SetValue(wxString::FromUTF8("板件"));
    EXPECT_TRUE(dialog.TransferDataFromWindow());
    // A text that is not one of the fields clears the selection to -1 and is stored as typed.
    EXPECT_EQ(model.Selection, -1);
    EXPECT_EQ(model.Text, "板件");
}

TEST(PropertyDialogs, TheBarcodeDialogOpensOnTheItemsValuesAndRefusesBadCodes) {
    BarcodeDialogModel model;
    model.NamesLine = "a,b";
    model.FieldIndex = 0;
    model.Symbology = 13;
    model.PrintDigits = false;
    model.Rotation = 3;
    CDialogSetCode dialog(nullptr, model);
    ExpectInside(dialog, "dialog-137");
    auto& symbology = Get<wxChoice>(dialog, kSymbology);
    ASSERT_EQ(symbology.GetCount(), 22u);
    EXPECT_EQ(symbology.GetSelection(), 13);
    EXPECT_EQ(Utf8(symbology.GetString(10)), "Postnet ");
    EXPECT_EQ(Utf8(Get<wxTextCtrl>(dialog, kValue).GetValue()), BarcodeDialogModel::kNewValue);
    auto& field = Get<wxComboBox>(dialog, kField);
    ASSERT_EQ(field.GetCount(), 3u);
    // The field list starts with a none entry, so a list position is the field index plus one.
    // FieldIndex 0 shows at position 1, position 2 saves 1, and position 0 saves -1.
    EXPECT_EQ(Utf8(field.GetString(0)), "（无）");
    EXPECT_EQ(field.GetSelection(), 1);
    EXPECT_FALSE(Get<wxCheckBox>(dialog, kPrintDigits).GetValue());
    EXPECT_TRUE(Get<wxRadioButton>(dialog, kCodeRotation270).GetValue());
    field.SetSelection(2);
    EXPECT_TRUE(dialog.TransferDataFromWindow());
    EXPECT_EQ(model.FieldIndex, 1);
    EXPECT_EQ(model.Symbology, 13);
    EXPECT_EQ(model.Rotation, 3);
    field.SetSelection(0);
    ExpectInside(dialog, "dialog-137-none");
    EXPECT_TRUE(dialog.TransferDataFromWindow());
    EXPECT_EQ(model.FieldIndex, -1) << "unbound: the fixed value prints";

    // A new barcode opens on Code 128 AUTO; the value is checked against the chosen symbology.
    BarcodeDialogModel noFields;
    CDialogSetCode empty(nullptr, noFields);
    // A barcode opened on a default model starts at entry 7.
    EXPECT_EQ(Get<wxChoice>(empty, kSymbology).GetSelection(), 7);
    Get<wxChoice>(empty, kSymbology).SetSelection(13);
    const std::string refusal = BarcodeValueRule(13);
    // For symbology 13, letters and values of 5 or 13 digits are refused, while 12 digits are
    // accepted. The refusal text is whatever BarcodeValueRule gives for that symbology.
    for (const char* refused : {"AB-12", "12345", "4006381333930"}) {
        Get<wxTextCtrl>(empty, kValue).ChangeValue(wxString::FromUTF8(refused));
        wxTEST_DIALOG(EXPECT_FALSE(empty.TransferDataFromWindow()),
                      ExpectMessageBox(wxID_OK, refusal.c_str(), "Labelsmith"));
    }
    Get<wxTextCtrl>(empty, kValue).ChangeValue(wxASCII_STR("400638133393"));
    EXPECT_TRUE(empty.TransferDataFromWindow());
    EXPECT_EQ(noFields.FieldIndex, -1);
    EXPECT_EQ(noFields.Value, "400638133393");
    EXPECT_EQ(noFields.Symbology, 13);
    // Switching back to entry 7 makes the same letters acceptable.
    Get<wxChoice>(empty, kSymbology).SetSelection(7);
    Get<wxTextCtrl>(empty, kValue).ChangeValue(wxASCII_STR("AB-12"));
    EXPECT_TRUE(empty.TransferDataFromWindow()) << "Code 128 holds letters";
    EXPECT_EQ(noFields.Symbology, 7);
}

// 编码标准 is picked from its list with the keys, never typed: letters typed into it change
// nothing, and OK keeps the symbology the list shows.
TEST(PropertyDialogs, TheSymbologyIsPickedFromItsListNotTyped) {
    BarcodeDialogModel model;
    // Code 128 AUTO takes ABC, so the OK below succeeds only while the list stays on that entry.
    model.Value = "ABC";
    CDialogSetCode dialog(nullptr, model);
    dialog.Move(100, 100);
    dialog.Show();
    auto& symbology = Get<wxChoice>(dialog, kSymbology);
    wxUIActionSimulator keys;
    // Without a window manager the keys go to the window under the pointer.
    keys.MouseMove(dialog.ClientToScreen({5, 5}));
    symbology.SetFocus();
    Settle();
    ASSERT_TRUE(symbology.HasFocus());
    for (const char* typed : {"EAN13", "EAN-13"}) {
        keys.Text(typed);
        Settle();
        EXPECT_EQ(symbology.GetSelection(), BarcodeDialogModel::kNewSymbology) << typed;
    }
    EXPECT_EQ(Utf8(symbology.GetStringSelection()), "Code 128 AUTO");
    ASSERT_TRUE(dialog.TransferDataFromWindow());
    EXPECT_EQ(model.Symbology, BarcodeDialogModel::kNewSymbology);

    // The list opened from the keyboard: four down from Code 128 AUTO is Codabar, whose start
    // and stop letters the value carries.
    model.Value = "A1234B";
    // The value is set before the list changes so that it passes the Codabar check when OK is
    // tried.
    win::SetControlText(dialog, kValue, model.Value);
    // Alt+Down opens the list, four Down presses move from entry 7 to entry 11, and Return picks
    // it.
    keys.Char(WXK_DOWN, wxMOD_ALT);
    Settle();
    for (int down = 0; down < 4; ++down) {
        keys.Char(WXK_DOWN);
        Settle();
    }
    keys.Char(WXK_RETURN);
    // The choice can change a few event loops after Return, so it is polled up to twenty times.
    for (int i = 0; i < 20 && symbology.GetSelection() == BarcodeDialogModel::kNewSymbology; ++i) {
        Settle();
    }
    EXPECT_EQ(Utf8(symbology.GetStringSelection()), "Codabar");
    SaveScreenshot(dialog, "dialog-137-codabar");
    ASSERT_TRUE(dialog.TransferDataFromWindow());
    EXPECT_EQ(model.Symbology, 11);
    dialog.Hide();
}

TEST(PropertyDialogs, TheLabelDialogTakesSizesUpToAMetre) {
    LabelSizeModel model{60.0f, 40.5f};
    CDialogSetLabel dialog(nullptr, model);
    ExpectInside(dialog, "dialog-139");
    // Sizes are shown without trailing zeros, as 60 and 40.5.
    EXPECT_EQ(Utf8(Get<wxTextCtrl>(dialog, kLabelWidth).GetValue()), "60");
    EXPECT_EQ(Utf8(Get<wxTextCtrl>(dialog, kLabelHeight).GetValue()), "40.5");
    // Zero, negative, over-1000 and non-numeric heights are refused with one message, while 1000
    // itself is accepted.
    for (const char* refused : {"0", "-5", "1001", "abc"}) {
        Get<wxTextCtrl>(dialog, kLabelHeight).ChangeValue(wxString::FromUTF8(refused));
        wxTEST_DIALOG(EXPECT_FALSE(dialog.TransferDataFromWindow()),
                      ExpectMessageBox(wxID_OK, kLabelSizeRefusal, "Labelsmith"));
    }
    Get<wxTextCtrl>(dialog, kLabelHeight).ChangeValue(wxASCII_STR("1000"));
    EXPECT_TRUE(dialog.TransferDataFromWindow());
    EXPECT_EQ(model.Height, 1000.0f);
}

TEST(PropertyDialogs, TheAboutBoxFitsItsText) {
    CLabelsmithAboutDialog about(nullptr);
    EXPECT_EQ(Utf8(about.GetTitle()), "关于 Labelsmith");
    // The about box is checked only for its title and its layout.
    ExpectInside(about, "dialog-100");
}

}  // namespace
