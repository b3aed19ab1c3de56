#pragma once
// The edit box that a CComboListCtrl opens over a cell. Enter ends the edit, Escape ends it
// cancelled (both before the dialog's own keys see them); losing the focus reports the end to the
// list, and the box then closes itself. One exists at a time in the process.

#include <wx/textctrl.h>

#include <string>

#include "kerfpilot/controls/ui/inplaceeditor.h"

class CComboListCtrl;

class CInPlaceEdit : public wxTextCtrl, private InPlaceEditor {
public:
    // None while the box of an earlier edit is still open.
    static CInPlaceEdit* ShowEditCtrl(CComboListCtrl& list, const wxRect& rect, long row,
                                      int column, const std::u32string& validChars,
                                      const std::string& text);
    // The box of the edit in progress, if any.
    static CInPlaceEdit* Current();

    ~CInPlaceEdit() override;

    // Ends the edit once: the list writes the cell and tells its parent.
    void EndEdit();

    // Typing and pasting through the valid-character set.
    bool AcceptsChar(char32_t c) const;
    bool AcceptsPaste(const std::u32string& pasted) const;

private:
    CInPlaceEdit(CComboListCtrl& list, const wxRect& rect, long row, int column,
                 const std::u32string& validChars, const std::string& text);
    void OnCharHook(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnPaste(wxClipboardTextEvent& event);

    std::u32string validChars_;
};
