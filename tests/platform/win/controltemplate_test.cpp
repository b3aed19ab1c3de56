/*
 * Checks that a table of ControlTemplate rows becomes wxWidgets controls on a panel, each at the
 * pixel rectangle matching its dialog-unit position. Each row gives an id, a kind, a position and
 * size in dialog units, a text and an optional style. The fixture makes a frame holding a panel,
 * id 160, sized for the whole layout. Each test fills the panel with CreateControls and then looks
 * controls up by id with FindControl, which finds direct children only. ApplyControlTexts and
 * SetControlText then change the texts of controls already made, and the frame's title.
 */
#include "platform/win/controltemplate.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <memory>

namespace {

using win::ControlKind;

// A screen in the manner of the station's layouts, one control of each kind.
constexpr win::ControlTemplate kScreen[] = {
    {1036, ControlKind::Static, 7, 415, 120, 9, "当前工作状态："},
    {-1, ControlKind::Static, 130, 415, 40, 9, "时间"},
    {204, ControlKind::Picture, 588, 415, 86, 18, ""},
    {1011, ControlKind::Button, 3, 3, 50, 16, "F1 帮助"},
    {1046, ControlKind::Edit, 60, 3, 81, 14, "2440", wxTE_RIGHT},
    {1050, ControlKind::CheckBox, 150, 3, 60, 10, "保持纹理"},
    {1051, ControlKind::Radio, 150, 20, 40, 10, "长度", wxRB_GROUP},
    {1052, ControlKind::Radio, 195, 20, 40, 10, "宽度"},
    {1060, ControlKind::Combo, 250, 3, 70, 100, "MDF", wxCB_DROPDOWN},
    {1070, ControlKind::ListBox, 330, 3, 100, 60, ""},
    {1080, ControlKind::GroupBox, 440, 3, 120, 80, "图案信息"},
    {1032, ControlKind::Custom, 7, 90, 500, 300, ""},
};

// The frame owns the panel, so destroying the frame in the destructor also frees every control the
// test made.
class ControlTemplateTest : public testing::Test {
protected:
    // The size goes to the constructor: a window sized later can stay 1 x 1 without a window
    // manager.
    ControlTemplateTest()
        : frame_(new wxFrame(nullptr, wxID_ANY, wxASCII_STR("Kerfpilot"), wxDefaultPosition,
                             wxSize(1024, 768))),
          screen_(new wxPanel(frame_, 160, wxDefaultPosition, win::DialogUnitsToPixels(674, 436))) {
    }
    ~ControlTemplateTest() override { frame_->Destroy(); }

    wxFrame* frame_;
    wxPanel* screen_;
};

TEST(DialogUnits, OneUnitIsOneAndAHalfPixelsRoundedHalfAwayFromZero) {
    EXPECT_EQ(win::DialogUnitsToPixels(0), 0);
    EXPECT_EQ(win::DialogUnitsToPixels(7), 11);  // 10.5
    EXPECT_EQ(win::DialogUnitsToPixels(8), 12);
    // -3 gives -4.5, which rounds away from zero to -5.
    EXPECT_EQ(win::DialogUnitsToPixels(-3), -5);
    EXPECT_EQ(win::DialogUnitsToPixels(674, 436), wxSize(1011, 654));
    // The first row, (7, 415, 120, 9), gives 10.5, 622.5, 180 and 13.5 pixels, which round to (11,
    // 623, 180, 14).
    EXPECT_EQ(win::ControlRect(kScreen[0]), wxRect(11, 623, 180, 14));
}

TEST_F(ControlTemplateTest, ControlsStandAtTheirDialogUnitPositionsWithTheirIds) {
    win::CreateControls(*screen_, kScreen);
    // Showing the frame and yielding lets pending layout run before any size is measured.
    frame_->Show();
    wxYield();
    for (const win::ControlTemplate& row : kScreen) {
        // A row with id -1 can't be looked up by id, though it still makes a control.
        if (row.id == -1) {
            continue;
        }
        SCOPED_TRACE(row.id);
        wxWindow* control = win::FindControl(*screen_, row.id);
        ASSERT_NE(control, nullptr);
        const wxRect expected = win::ControlRect(row);
        if (row.kind == ControlKind::Static) {
            // A label grows downwards to show its whole text, never shrinks.
            EXPECT_EQ(control->GetPosition(), expected.GetPosition());
            EXPECT_GE(control->GetSize().x, std::max(expected.width, control->GetBestSize().x));
            EXPECT_GE(control->GetSize().y, std::max(expected.height, control->GetBestSize().y));
        } else {
            EXPECT_EQ(control->GetPosition(), expected.GetPosition());
        }
        // Combo and Static sizes are not compared exactly; every other kind must take its template
        // size.
        if (row.kind != ControlKind::Combo && row.kind != ControlKind::Static) {
            EXPECT_EQ(control->GetSize(), expected.GetSize());
        }
        EXPECT_EQ(control->GetParent(), screen_);
    }
    // One child per row, the unnamed row included, and nothing else on the panel.
    EXPECT_EQ(screen_->GetChildren().size(), std::size(kScreen));
}

TEST_F(ControlTemplateTest, ALabelShorterThanItsTextGrowsAwayFromItsAlignedEdge) {
    constexpr win::ControlTemplate kLabels[] = {
        {1049, ControlKind::Static, 100, 13, 12, 8, "mm"},
        {1037, ControlKind::Static, 13, 12, 20, 8, "计划名称", wxALIGN_RIGHT},
    };
    win::CreateControls(*screen_, kLabels);
    const wxWindow* unit = win::FindControl(*screen_, 1049);
    // The left-aligned unit label keeps its left and top edges and widens to the right.
    EXPECT_EQ(unit->GetPosition(), win::ControlRect(kLabels[0]).GetPosition());
    EXPECT_GE(unit->GetSize().y, unit->GetBestSize().y);
    EXPECT_GE(unit->GetSize().x, unit->GetBestSize().x);
    const wxWindow* caption = win::FindControl(*screen_, 1037);
    // The right-aligned caption keeps its right edge and grows to the left instead.
    EXPECT_EQ(caption->GetRect().GetRight(), win::ControlRect(kLabels[1]).GetRight());
    EXPECT_GE(caption->GetSize().x, caption->GetBestSize().x);
}

TEST_F(ControlTemplateTest, EachKindMakesItsControlWithItsText) {
    win::CreateControls(*screen_, kScreen);
    auto control = [&](int id) { return win::FindControl(*screen_, id); };
    EXPECT_NE(wxDynamicCast(control(1036), wxStaticText), nullptr);
    EXPECT_NE(wxDynamicCast(control(204), wxStaticBitmap), nullptr);
    EXPECT_NE(wxDynamicCast(control(1011), wxButton), nullptr);
    EXPECT_NE(wxDynamicCast(control(1050), wxCheckBox), nullptr);
    EXPECT_NE(wxDynamicCast(control(1051), wxRadioButton), nullptr);
    EXPECT_NE(wxDynamicCast(control(1070), wxListBox), nullptr);
    EXPECT_NE(wxDynamicCast(control(1080), wxStaticBox), nullptr);
    EXPECT_EQ(control(1036)->GetLabel(), wxString::FromUTF8("当前工作状态："));
    EXPECT_EQ(control(1011)->GetLabel(), wxString::FromUTF8("F1 帮助"));
    EXPECT_EQ(control(1080)->GetLabel(), wxString::FromUTF8("图案信息"));

    auto* edit = wxDynamicCast(control(1046), wxTextCtrl);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetValue(), wxASCII_STR("2440"));
    // The row's style, here wxTE_RIGHT, reaches the text control.
    EXPECT_TRUE(edit->HasFlag(wxTE_RIGHT));
    auto* combo = wxDynamicCast(control(1060), wxComboBox);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetValue(), wxASCII_STR("MDF"));

    // The radio buttons form one group: choosing the second clears the first.
    auto* length = wxDynamicCast(control(1051), wxRadioButton);
    auto* width = wxDynamicCast(control(1052), wxRadioButton);
    // wxRB_GROUP on the first radio starts the group that the next radio joins.
    width->SetValue(true);
    EXPECT_FALSE(length->GetValue());

    auto* placeholder = control(1032);
    // A Custom row makes a bare wxPanel, not a subclass, with no children of its own.
    EXPECT_EQ(placeholder->GetClassInfo(), wxCLASSINFO(wxPanel));
    EXPECT_TRUE(placeholder->GetChildren().empty());
}

TEST_F(ControlTemplateTest, LanguageTextsRenameControlsByIdAndSetTheCaption) {
    win::CreateControls(*screen_, kScreen);
    const wxSize workStateSize = win::FindControl(*screen_, 1036)->GetSize();
    const std::vector<win::ControlText> texts = {
        {1011, "F1 Help"},
        {4711, "no such control"},
        {1046, "1220"},
        {1036, "Work state: a text far longer than its box"},
    };
    // Id 4711 names no control and is passed over.
    win::ApplyControlTexts(*screen_, texts);
    EXPECT_EQ(win::FindControl(*screen_, 1011)->GetLabel(), wxASCII_STR("F1 Help"));
    EXPECT_EQ(wxDynamicCast(win::FindControl(*screen_, 1046), wxTextCtrl)->GetValue(),
              wxASCII_STR("1220"));
    auto* workState = win::FindControl(*screen_, 1036);
    EXPECT_EQ(workState->GetLabel(), wxASCII_STR("Work state: a text far longer than its box"));
    // Unlike at creation, a new text leaves the label's size as it was.
    EXPECT_EQ(workState->GetSize(), workStateSize);

    // The caption argument sets the frame's title, and leaving it out keeps the title already
    // there.
    win::ApplyControlTexts(*frame_, {}, std::string("系统"));
    EXPECT_EQ(frame_->GetTitle(), wxString::FromUTF8("系统"));
    win::ApplyControlTexts(*frame_, {});
    EXPECT_EQ(frame_->GetTitle(), wxString::FromUTF8("系统"));
}

TEST_F(ControlTemplateTest, OnlyDirectChildControlsAreFound) {
    constexpr win::ControlTemplate kInner[] = {{1500, ControlKind::Static, 0, 0, 10, 10, "x"}};
    win::CreateControls(*screen_, kScreen);
    // The control made inside the Custom placeholder is the placeholder's child, not the screen's.
    win::CreateControls(*win::FindControl(*screen_, 1032), kInner);
    EXPECT_EQ(win::FindControl(*screen_, 1500), nullptr);
    EXPECT_EQ(win::FindControl(*screen_, 160), nullptr);  // the screen's own id

    // A dialog owned by the frame is no control of it.
    auto* dialog = new wxDialog(frame_, 1600, wxASCII_STR("fault"));
    EXPECT_EQ(win::FindControl(*frame_, 1600), nullptr);
    EXPECT_FALSE(win::SetControlText(*frame_, 1600, "x"));
    EXPECT_EQ(dialog->GetTitle(), wxASCII_STR("fault"));
    // The screen panel, id 160, is a direct child of the frame, so it is found.
    EXPECT_TRUE(win::SetControlText(*frame_, 160, "x"));
}

}  // namespace
