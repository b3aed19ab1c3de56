/*
 * Builds wx controls on a parent from a table of templates placed in dialog units, then sets their
 * texts by id. Each coordinate is scaled to pixels on its own, and the template's kind picks the
 * wx class; the new windows are children of the parent, which owns them as wx parents do. Static
 * labels are afterwards grown to their measured text. Text updates look up a direct child by id
 * and set an entry's value or any other control's label; the dialog variant first renames ids 1
 * and 2 to wx's OK and Cancel ids.
 */
#include "platform/win/controltemplate.h"
#include "platform/win/utf8text.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textentry.h>

#include <cmath>
#include <vector>

namespace win {

int DialogUnitsToPixels(int units) {
    // At 1.5 px a unit, lround rounds halves away from zero: 7 units are 10.5, so 11 px, and a 674
    // x 436 screen becomes 1011 x 654 px.
    return static_cast<int>(std::lround(units * 1.5));
}

wxSize DialogUnitsToPixels(int width, int height) {
    return {DialogUnitsToPixels(width), DialogUnitsToPixels(height)};
}

wxRect ControlRect(const ControlTemplate& control) {
    // x and width are converted apart, so the right edge is not rounded from x + width: x 1 and
    // width 1 give 2 and 2, not an edge at 3.
    return {wxPoint(DialogUnitsToPixels(control.x), DialogUnitsToPixels(control.y)),
            DialogUnitsToPixels(control.width, control.height)};
}

namespace {

// The layouts' labels are measured for 宋体 9; the Chinese face here is taller and wider. A label
// grows to show its whole text: downwards, and sideways away from the edge it is aligned to.
void GrowToText(wxStaticText& label, long style) {
    // The rectangle only ever grows. A right-aligned label 60 px wide whose text needs 80 moves 20
    // px left so its right edge stays; a centred one moves 10.
    const wxSize best = label.GetBestSize();
    wxRect rect = label.GetRect();
    if (rect.height < best.y) {
        rect.height = best.y;
    }
    if (rect.width < best.x) {
        const int more = best.x - rect.width;
        if (style & wxALIGN_RIGHT) {
            rect.x -= more;
        } else if (style & wxALIGN_CENTRE_HORIZONTAL) {
            rect.x -= more / 2;
        }
        rect.width = best.x;
    }
    label.SetSize(rect);
}

void CreateControl(wxWindow& parent, const ControlTemplate& control) {
    const wxString text = Utf8(control.text);
    const wxRect rect = ControlRect(control);
    const wxPoint pos = rect.GetPosition();
    const wxSize size = rect.GetSize();
    const int id = control.id;
    const long style = control.style;
    switch (control.kind) {
        case ControlKind::Static:
            // wxST_NO_AUTORESIZE keeps later SetLabel calls from resizing the label; the one
            // enlargement is GrowToText's, done here at creation.
            GrowToText(*new wxStaticText(&parent, id, text, pos, size, style | wxST_NO_AUTORESIZE),
                       style);
            break;
        case ControlKind::Picture:
            new wxStaticBitmap(&parent, id, wxNullBitmap, pos, size, style);
            break;
        case ControlKind::Button:
            new wxButton(&parent, id, text, pos, size, style);
            break;
        case ControlKind::Edit:
            new wxTextCtrl(&parent, id, text, pos, size, style);
            break;
        case ControlKind::CheckBox:
            new wxCheckBox(&parent, id, text, pos, size, style);
            break;
        case ControlKind::Radio:
            new wxRadioButton(&parent, id, text, pos, size, style);
            break;
        case ControlKind::Combo:
            // wxDefaultCoord lets the combo take its own height; only the width comes from the
            // template.
            new wxComboBox(&parent, id, text, pos, wxSize(size.x, wxDefaultCoord), 0, nullptr,
                           style);
            break;
        case ControlKind::ListBox:
            new wxListBox(&parent, id, pos, size, 0, nullptr, style);
            break;
        case ControlKind::GroupBox:
            new wxStaticBox(&parent, id, text, pos, size, style);
            break;
        case ControlKind::Custom:
            (new wxPanel(&parent, id, pos, size, style))->SetLabel(text);
            break;
    }
}

}  // namespace

void CreateControls(wxWindow& parent, std::span<const ControlTemplate> controls) {
    // Creation order is the table order, which wx uses as the tab order.
    for (const ControlTemplate& control : controls) {
        CreateControl(parent, control);
    }
}

wxWindow* FindControl(const wxWindow& parent, int id) {
    for (wxWindow* child : parent.GetChildren()) {
        // Only direct children are searched, and a top-level window owned by the parent is skipped
        // even when its id matches; the first match is returned.
        if (child->GetId() == id && !child->IsTopLevel()) {
            return child;
        }
    }
    return nullptr;
}

bool SetControlText(wxWindow& parent, int id, std::string_view text) {
    wxWindow* control = FindControl(parent, id);
    if (control == nullptr) {
        return false;
    }
    // A wxTextCtrl's label is not its value; ChangeValue sends no change event.
    if (auto* entry = dynamic_cast<wxTextEntry*>(control)) {
        entry->ChangeValue(Utf8(text));
    } else {
        control->SetLabel(Utf8(text));
    }
    return true;
}

void ApplyControlTexts(wxWindow& window, std::span<const ControlText> texts,
                       const std::optional<std::string>& caption) {
    for (const auto& [id, text] : texts) {
        // An empty text keeps the control's current text; an id naming no control just makes
        // SetControlText return false, which is ignored.
        if (!text.empty()) {
            SetControlText(window, id, text);
        }
    }
    // The caption is set last; nullopt or an empty caption leaves the window's title.
    if (caption && !caption->empty()) {
        window.SetLabel(Utf8(*caption));
    }
}

void ApplyDialogTexts(wxWindow& dialog, std::span<const ControlText> texts,
                      const std::optional<std::string>& caption) {
    // A copy, so the caller's table keeps its Windows ids.
    std::vector<ControlText> renamed(texts.begin(), texts.end());
    for (auto& [id, text] : renamed) {
        // Only ids 1 and 2 change, to wxID_OK and wxID_CANCEL; all others pass through as they
        // are.
        id = id == 1 ? wxID_OK : id == 2 ? wxID_CANCEL : id;
    }
    ApplyControlTexts(dialog, renamed, caption);
}

}  // namespace win
