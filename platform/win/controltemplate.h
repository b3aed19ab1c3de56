#pragma once
// Screens and dialogs describe their controls as a table in dialog units, as the layouts give
// them, and build them here. One dialog unit is 1.5 px both ways (the base units of 宋体 9 at
// 96 dpi), so a 674 x 436 screen fills the 1024 x 768 frame.

#include <wx/gdicmn.h>
#include <wx/window.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace win {

enum class ControlKind {
    Static,    // wxStaticText, never resized by its text
    Picture,   // wxStaticBitmap, its bitmap set later
    Button,    // wxButton
    Edit,      // wxTextCtrl
    CheckBox,  // wxCheckBox
    Radio,     // wxRadioButton; wxRB_GROUP in the style starts a group
    Combo,     // wxComboBox at its natural height: the layout's height counts the drop-down
    ListBox,   // wxListBox; the text is not used
    GroupBox,  // wxStaticBox, a sibling of the controls it frames
    Custom,    // wxPanel holding the place of a control that the owner creates itself
};

// Id -1 is a control that nobody addresses; it gets an id of wx's own.
struct ControlTemplate {
    int id;
    ControlKind kind;
    int x, y, width, height;  // dialog units
    std::string_view text;    // UTF-8
    long style = 0;           // wx style bits added to the kind's own
};

// Rounded half away from zero, as dialog units are mapped one coordinate at a time.
int DialogUnitsToPixels(int units);
wxSize DialogUnitsToPixels(int width, int height);
wxRect ControlRect(const ControlTemplate& control);

// Creates the controls, in table order (the tab order), as children of the parent.
void CreateControls(wxWindow& parent, std::span<const ControlTemplate> controls);

// The direct child with that id; none for an owned top-level window.
wxWindow* FindControl(const wxWindow& parent, int id);

// The control's text: an edit box's or combo box's value, any other control's label. False when
// the parent has no such control.
bool SetControlText(wxWindow& parent, int id, std::string_view text);

using ControlText = std::pair<int, std::string>;

// Sets the texts of the controls named by id, skipping ids that name none, then the caption. An
// empty text leaves the control (or the caption) as it is.
void ApplyControlTexts(wxWindow& window, std::span<const ControlText> texts,
                       const std::optional<std::string>& caption = std::nullopt);
// The same for a dialog, whose texts name its OK and Cancel buttons by ids 1 and 2 as Windows
// does; here those buttons carry wxID_OK and wxID_CANCEL.
void ApplyDialogTexts(wxWindow& dialog, std::span<const ControlText> texts,
                      const std::optional<std::string>& caption);

}  // namespace win
