/*
 * A text box placed over a list cell as its editor, filtering what is typed or pasted against
 * validChars_ through TypedCharAllowed and PasteAllowed. As with the combo, a file-scope pointer
 * keeps one editor at a time: ShowEditCtrl returns null while one exists, and the destructor
 * clears it. An end key or losing the focus calls EndEdit, which passes the UTF-8 value to Finish.
 */
#include "kerfpilot/controls/ui/inplaceedit.h"

#include <wx/clipbrd.h>
#include <wx/utils.h>

#include "kerfpilot/controls/listcellrules.h"
#include "kerfpilot/controls/ui/combolistctrl.h"

namespace {

constexpr long kEditStyle = wxTE_PROCESS_ENTER | wxBORDER_SIMPLE;

CInPlaceEdit* current = nullptr;

std::u32string ToU32(const wxString& text) {
    const std::wstring wide = text.ToStdWstring();
    // Each wide character unit becomes one char32_t.
    return std::u32string(wide.begin(), wide.end());
}

}  // namespace

CInPlaceEdit* CInPlaceEdit::ShowEditCtrl(CComboListCtrl& list, const wxRect& rect, long row,
                                         int column, const std::u32string& validChars,
                                         const std::string& text) {
    if (current) {
        return nullptr;
    }
    current = new CInPlaceEdit(list, rect, row, column, validChars, text);
    return current;
}

CInPlaceEdit* CInPlaceEdit::Current() {
    return current;
}

CInPlaceEdit::CInPlaceEdit(CComboListCtrl& list, const wxRect& rect, long row, int column,
                           const std::u32string& validChars, const std::string& text)
    : wxTextCtrl(list.ItemArea(), wxID_ANY, wxString::FromUTF8(text), rect.GetPosition(),
                 rect.GetSize(), kEditStyle),
      InPlaceEditor(list, row, column, text),
      validChars_(validChars) {
    SetFont(list.GetFont());
    Bind(wxEVT_CHAR_HOOK, &CInPlaceEdit::OnCharHook, this);
    Bind(wxEVT_CHAR, &CInPlaceEdit::OnChar, this);
    Bind(wxEVT_TEXT_PASTE, &CInPlaceEdit::OnPaste, this);
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        EndEdit();
        event.Skip();
    });
    // The cell text starts selected, so the first typed character replaces it.
    SelectAll();
    SetFocus();
}

CInPlaceEdit::~CInPlaceEdit() {
    if (current == this) {
        current = nullptr;
    }
}

void CInPlaceEdit::EndEdit() {
    Finish(*this, std::string(GetValue().ToUTF8().data()));
}

void CInPlaceEdit::OnCharHook(wxKeyEvent& event) {
    if (IsEndKey(event.GetKeyCode())) {
        EndEdit();
        return;
    }
    event.Skip();
}

bool CInPlaceEdit::AcceptsChar(char32_t c) const {
    return TypedCharAllowed(validChars_, c);
}

bool CInPlaceEdit::AcceptsPaste(const std::u32string& pasted) const {
    return PasteAllowed(validChars_, pasted);
}

void CInPlaceEdit::OnChar(wxKeyEvent& event) {
    const auto c = static_cast<char32_t>(event.GetUnicodeKey() != WXK_NONE ? event.GetUnicodeKey()
                                                                           : event.GetKeyCode());
    // Keys with no Unicode value and a code at or above WXK_START are navigation keys and skip the
    // filter.
    if (event.GetUnicodeKey() == WXK_NONE && event.GetKeyCode() >= WXK_START) {
        event.Skip();  // arrows and the like move the caret
        return;
    }
    if (!AcceptsChar(c)) {
        // Not skipping drops the character, so the box keeps its text.
        wxBell();
        return;
    }
    event.Skip();
}

void CInPlaceEdit::OnPaste(wxClipboardTextEvent& event) {
    std::u32string pasted;
    // The clipboard is read here because the paste event carries no text; if it cannot be read,
    // the empty string is checked.
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data)) {
            pasted = ToU32(data.GetText());
        }
        wxTheClipboard->Close();
    }
    if (AcceptsPaste(pasted)) {
        // Only an allowed paste goes on to the control's default handling.
        event.Skip();
    }
}
