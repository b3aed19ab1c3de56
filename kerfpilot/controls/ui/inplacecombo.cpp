/*
 * A read-only combo box placed over a list cell as its editor. ShowComboCtrl creates one only
 * while the file-scope current pointer is empty, and the destructor empties it again, so at most
 * one combo is alive at a time. Closing the drop-down, an end key, or losing the focus while
 * closed each lead to EndEdit, which hands the box's UTF-8 value to Finish.
 */
#include "kerfpilot/controls/ui/inplacecombo.h"

#include "kerfpilot/controls/ui/combolistctrl.h"

namespace {

CInPlaceCombo* current = nullptr;

wxArrayString ToChoices(const std::vector<std::string>& choices) {
    wxArrayString items;
    for (const auto& choice : choices) {
        items.Add(wxString::FromUTF8(choice));
    }
    return items;
}

// The given entry's text, or the given text when no entry is chosen.
std::string OpeningText(const std::vector<std::string>& choices, const std::string& text,
                        int selection) {
    // For example, selection 2 of three choices gives the third entry, while -1 or 3 gives text.
    if (selection >= 0 && selection < static_cast<int>(choices.size())) {
        return choices[selection];
    }
    return text;
}

}  // namespace

CInPlaceCombo* CInPlaceCombo::ShowComboCtrl(CComboListCtrl& list, const wxRect& rect, long row,
                                            int column, const std::vector<std::string>& choices,
                                            const std::string& text, int selection) {
    if (current) {
        return nullptr;
    }
    current = new CInPlaceCombo(list, rect, row, column, choices, text, selection);
    return current;
}

CInPlaceCombo* CInPlaceCombo::Current() {
    return current;
}

CInPlaceCombo::CInPlaceCombo(CComboListCtrl& list, const wxRect& rect, long row, int column,
                             const std::vector<std::string>& choices, const std::string& text,
                             int selection)
    : wxComboBox(list.ItemArea(), wxID_ANY, wxString(), rect.GetPosition(),
                 wxSize(rect.width, wxDefaultCoord), ToChoices(choices),
                 wxCB_DROPDOWN | wxCB_READONLY),
      InPlaceEditor(list, row, column, OpeningText(choices, text, selection)) {
    SetFont(list.GetFont());
    if (selection >= 0 && selection < static_cast<int>(choices.size())) {
        SetSelection(selection);
    }
    Bind(wxEVT_CHAR_HOOK, &CInPlaceCombo::OnCharHook, this);
    Bind(wxEVT_COMBOBOX_DROPDOWN, [this](wxCommandEvent&) { droppedDown_ = true; });
    Bind(wxEVT_COMBOBOX_CLOSEUP, [this](wxCommandEvent&) {
        // Cleared first, so the focus loss that moving the focus to the list may cause is not
        // taken for an open drop-down.
        droppedDown_ = false;
        list_.SetFocus();
        EndEdit();
    });
    // The open drop-down takes the focus from the box without ending the edit.
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        if (!droppedDown_) {
            EndEdit();
        }
        event.Skip();
    });
    SetFocus();
}

CInPlaceCombo::~CInPlaceCombo() {
    if (current == this) {
        current = nullptr;
    }
}

void CInPlaceCombo::EndEdit() {
    Finish(*this, std::string(GetValue().ToUTF8().data()));
}

void CInPlaceCombo::OnCharHook(wxKeyEvent& event) {
    // Without Skip, the end key goes no further.
    if (IsEndKey(event.GetKeyCode())) {
        EndEdit();
        return;
    }
    event.Skip();
}
