/*
 * Keeps a wxTextCtrl showing exactly what a ConsoleBuffer holds. Each key, character, cut and
 * paste becomes a buffer operation, and ShowBuffer writes the buffer's text and selection back
 * into the control. Edits the control makes itself arrive as text events and go to the buffer in
 * Reconcile, one call later, to be kept or undone. keepInputSelection_ lets the selection SetInput
 * made stand until a click, a caret move, a shortcut or a typed character. showing_ keeps
 * ShowBuffer's own writes from counting as edits. SubmitLine sends the input to the target set by
 * SetTarget.
 */
#include "kerfpilot/editor/ui/consolebox.h"

#include <wx/clipbrd.h>

#include "kerfpilot/base/stationmessages.h"

namespace {

std::u32string ToU32(const wxString& text) {
    // Each wide character becomes one char32_t.
    const std::wstring wide = text.ToStdWstring();
    return std::u32string(wide.begin(), wide.end());
}

wxString FromU32(const std::u32string& text) {
    return wxString(std::wstring(text.begin(), text.end()));
}

// These keys only move the caret. The control moves it, and AfterCaretMove checks the result.
bool IsNavigationKey(int key) {
    switch (key) {
        case WXK_LEFT:
        case WXK_RIGHT:
        case WXK_HOME:
        case WXK_END:
        case WXK_PAGEUP:
        case WXK_PAGEDOWN:
            return true;
        default:
            return false;
    }
}

// A modifier pressed alone does not count as a shortcut, so it keeps the SetInput selection.
bool IsModifierKey(int key) {
    switch (key) {
        case WXK_SHIFT:
        case WXK_CONTROL:
        case WXK_ALT:
        case WXK_WINDOWS_LEFT:
        case WXK_WINDOWS_RIGHT:
        case WXK_CAPITAL:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Long answers wrap: a horizontal scroll bar in a box of three lines lies over the prompt.
CConsoleBox::CConsoleBox(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxTextCtrl(parent, id, wxString(), pos, size,
                 wxTE_MULTILINE | wxTE_NOHIDESEL | wxTE_BESTWRAP | wxTE_PROCESS_ENTER) {
    Bind(wxEVT_KEY_DOWN, &CConsoleBox::OnKeyDown, this);
    Bind(wxEVT_CHAR, &CConsoleBox::OnChar, this);
    Bind(wxEVT_TEXT_PASTE, &CConsoleBox::OnPaste, this);
    Bind(wxEVT_TEXT_CUT, &CConsoleBox::OnCut, this);
    Bind(wxEVT_TEXT, &CConsoleBox::OnTextChanged, this);
    Bind(wxEVT_LEFT_UP, &CConsoleBox::OnLeftUp, this);
    // Any mouse press drops the SetInput selection, so the click's own selection counts. Skip lets
    // the control still handle the press.
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_MIDDLE_DOWN, wxEVT_RIGHT_DOWN}) {
        Bind(type, [this](wxMouseEvent& event) {
            keepInputSelection_ = false;
            event.Skip();
        });
    }
}

void CConsoleBox::SetTarget(wxEvtHandler* target, win::MessageId message) {
    target_ = target;
    message_ = message;
}

void CConsoleBox::SetPrompt(std::string_view prompt) {
    buffer_.SetPrompt(prompt);
    ShowBuffer();
}

void CConsoleBox::SetHistorySize(int n) {
    buffer_.SetHistorySize(n);
}

int CConsoleBox::PrintMessage(std::string_view format, std::string_view builtInFormat,
                              const std::vector<FormatArg>& args) {
    const int length = buffer_.PrintMessage(format, builtInFormat, args);
    ShowBuffer();
    return length;
}

int CConsoleBox::PrintMessage(std::string_view formatted) {
    const int length = buffer_.PrintMessage(formatted);
    ShowBuffer();
    return length;
}

void CConsoleBox::PrintLine(std::string_view line) {
    buffer_.PrintLine(line);
    ShowBuffer();
}

void CConsoleBox::SetInput(std::string_view input) {
    buffer_.SetInput(input);
    ShowBuffer();
    // The flag is set after ShowBuffer because ShowBuffer does not touch it. It makes the buffer's
    // selection stand for the next key.
    keepInputSelection_ = true;
}

void CConsoleBox::SubmitLine() {
    // With no target, Enter does nothing and the input stays.
    if (target_ == nullptr) {
        return;
    }
    // The control is updated before the command runs, and an empty result sends nothing.
    const auto input = buffer_.TakeSubmission();
    ShowBuffer();
    if (!input) {
        return;
    }
    // The command runs, and usually prints here, before the line goes into the history.
    const std::size_t answers = buffer_.AnswerCount();
    win::SendMessage(target_, message_, 0, station::TextParam(*input));
    buffer_.EndSubmission(*input, answers);
    buffer_.StoreHistory(*input);
    ShowBuffer();
}

void CConsoleBox::ReadSelection() {
    long from = 0;
    long to = 0;
    GetSelection(&from, &to);
    const long caret = GetInsertionPoint();
    // A wx selection always has from before to; a caret at from means the selection was made
    // backwards. For example, dragging left from 10 to 4 gives Select(10, 4).
    if (caret == from && from != to) {
        buffer_.Select(static_cast<std::size_t>(to), static_cast<std::size_t>(from));
    } else {
        buffer_.Select(static_cast<std::size_t>(from), static_cast<std::size_t>(to));
    }
}

void CConsoleBox::TakeSelectionForKey() {
    if (!keepInputSelection_) {
        ReadSelection();
    }
}

void CConsoleBox::ShowBuffer() {
    // While this is set, OnTextChanged ignores the text events the writes below may cause.
    showing_ = true;
    const wxString text = FromU32(buffer_.Text());
    // The text is replaced only when it differs, and ChangeValue sends no wxEVT_TEXT.
    if (GetValue() != text) {
        ChangeValue(text);
    }
    const auto selection = buffer_.GetSelection();
    SetSelection(static_cast<long>(selection.From), static_cast<long>(selection.To));
    // This scrolls so the To end of the selection is in view.
    ShowPosition(static_cast<long>(selection.To));
    showing_ = false;
}

void CConsoleBox::OnKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    TakeSelectionForKey();
    // These keys are not skipped, so the control never acts on them; only the buffer does.
    switch (key) {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            SubmitLine();
            return;
        case WXK_UP:
            if (buffer_.HistoryUp()) {
                ShowBuffer();
            }
            return;
        case WXK_DOWN:
            if (buffer_.HistoryDown()) {
                ShowBuffer();
            }
            return;
        case WXK_DELETE:
            if (buffer_.DeleteForward()) {
                ShowBuffer();
            }
            return;
        case WXK_BACK:
            if (buffer_.Backspace()) {
                ShowBuffer();
            }
            return;
        default:
            break;
    }
    if (IsNavigationKey(key)) {
        CallAfter(&CConsoleBox::AfterCaretMove);
    }
    // GTK acts on shortcuts itself (select all, paste): its selection counts after them.
    if ((event.ControlDown() || event.AltDown()) && !IsModifierKey(key)) {
        keepInputSelection_ = false;
    }
    // Every other key reaches the control, and printable ones come back through OnChar.
    event.Skip();
}

void CConsoleBox::OnChar(wxKeyEvent& event) {
    const wxChar character = event.GetUnicodeKey();
    // Control characters, keys with no Unicode value and Ctrl or Alt combinations go on to the
    // control as shortcuts.
    if (character == WXK_NONE || character < ' ' || event.ControlDown() || event.AltDown()) {
        event.Skip();
        return;
    }
    TakeSelectionForKey();
    // The character is not skipped, so only the buffer inserts it.
    buffer_.TypeCharacter(static_cast<char32_t>(character));
    keepInputSelection_ = false;
    ShowBuffer();
}

void CConsoleBox::OnPaste(wxClipboardTextEvent&) {
    wxString pasted;
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        // Only Unicode text is taken; otherwise nothing is typed and only the control is
        // refreshed.
        if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data)) {
            pasted = data.GetText();
        }
        wxTheClipboard->Close();
    }
    // CRLF becomes CR before lone LFs do, so "a\r\nb\nc" becomes "a\rb\rc". In the other order a
    // CRLF would turn into two CRs and submit twice.
    pasted.Replace(wxASCII_STR("\r\n"), wxASCII_STR("\r"));
    pasted.Replace(wxASCII_STR("\n"), wxASCII_STR("\r"));
    // Paste always uses the control's current selection, even while the SetInput selection is
    // kept.
    ReadSelection();
    // As if typed: each line end submits a line.
    for (const wxUniChar character : pasted) {
        if (character == '\r') {
            SubmitLine();
        } else {
            buffer_.TypeCharacter(static_cast<char32_t>(character.GetValue()));
        }
    }
    ShowBuffer();
}

void CConsoleBox::OnCut(wxClipboardTextEvent&) {
    ReadSelection();
    // Nothing is written to the clipboard when the buffer cut nothing.
    const auto cut = buffer_.Cut();
    if (!cut) {
        return;
    }
    if (wxTheClipboard->Open()) {
        // The clipboard takes ownership of the data object.
        wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(*cut)));
        wxTheClipboard->Close();
    }
    ShowBuffer();
}

void CConsoleBox::OnTextChanged(wxCommandEvent&) {
    // Writes from ShowBuffer, and any further events while a reconcile is queued, are passed over.
    if (showing_ || reconcilePending_) {
        return;
    }
    // GTK may delete and insert in two steps; judge the edit once it is complete.
    reconcilePending_ = true;
    CallAfter(&CConsoleBox::Reconcile);
}

void CConsoleBox::Reconcile() {
    reconcilePending_ = false;
    ReadSelection();
    // The buffer gets the control's whole text, and ShowBuffer then puts back whatever the buffer
    // kept.
    buffer_.AcceptEdit(ToU32(GetValue()));
    ShowBuffer();
}

void CConsoleBox::OnLeftUp(wxMouseEvent& event) {
    // The control sets the caret first, and the queued call reads it afterwards.
    event.Skip();
    CallAfter(&CConsoleBox::AfterCaretMove);
}

void CConsoleBox::AfterCaretMove() {
    keepInputSelection_ = false;
    ReadSelection();
    // A caret moved into the prompt is pushed back out of it.
    buffer_.KeepCaretOutOfPrompt();
    ShowBuffer();
}
