#pragma once
// The drop-down list that a CComboListCtrl opens over a cell of a choice column. Enter, Escape
// (cancelled) and closing the drop-down end the edit; losing the focus reports the end to the
// list, and the combo then closes itself. One exists at a time in the process.

#include <wx/combobox.h>

#include <string>
#include <vector>

#include "kerfpilot/controls/ui/inplaceeditor.h"

class CComboListCtrl;

class CInPlaceCombo : public wxComboBox, private InPlaceEditor {
public:
    static CInPlaceCombo* ShowComboCtrl(CComboListCtrl& list, const wxRect& rect, long row,
                                        int column, const std::vector<std::string>& choices,
                                        const std::string& text, int selection);
    static CInPlaceCombo* Current();

    ~CInPlaceCombo() override;

    // Ends the edit once: the list writes the cell and tells its parent.
    void EndEdit();

private:
    CInPlaceCombo(CComboListCtrl& list, const wxRect& rect, long row, int column,
                  const std::vector<std::string>& choices, const std::string& text, int selection);
    void OnCharHook(wxKeyEvent& event);

    bool droppedDown_ = false;
};
