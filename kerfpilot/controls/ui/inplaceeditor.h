#pragma once
// What the in-place edit box and drop-down of CComboListCtrl share: the cell they edit, Enter and
// Escape as their ending keys, and the one report of the end to the list.

#include <string>

class CComboListCtrl;
class wxWindow;

class InPlaceEditor {
protected:
    InPlaceEditor(CComboListCtrl& list, long row, int column, std::string openingText);

    // Enter ends the edit, Escape ends it cancelled; either gives the list the focus (the focus
    // change arrives later, so the caller ends the edit at once). False for every other key.
    bool IsEndKey(int keyCode);
    // Once: the cell gets the current text (the opening text when cancelled), the list's parent
    // is told, and the editor closes itself afterwards.
    void Finish(wxWindow& editor, const std::string& currentText);

    CComboListCtrl& list_;
    long row_;
    int column_;
    std::string openingText_;
    bool cancelled_ = false;

private:
    bool ended_ = false;
};
