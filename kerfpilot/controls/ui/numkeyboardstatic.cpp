/*
 * Draws its label itself and opens a new keypad on each tap release, closing any earlier keypad
 * first. It takes the keypad's accepted value by message. The label is read and written under
 * textLock_. OnKeypadValue keeps that lock while the parent handles the resulting wxEVT_BUTTON, so
 * a SetTextLocked from another thread waits until the handler returns.
 */
#include "kerfpilot/controls/ui/numkeyboardstatic.h"

#include <wx/dcbuffer.h>

#include "kerfpilot/controls/keypadentry.h"
#include "kerfpilot/controls/ui/numkeyboarddlg.h"

CNumKeyBoardStatic::CNumKeyBoardStatic(wxWindow* parent, int id, const wxPoint& pos,
                                       const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_SUNKEN) {
    // wxBG_STYLE_PAINT is required by wxAutoBufferedPaintDC; OnPaint clears the whole background
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CNumKeyBoardStatic::OnPaint, this);
    // A tap opens the keypad on release only.
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) { OpenKeypad(event.GetPosition()); });
    win::BindMessage(*this, kKeypadValueMessage, &CNumKeyBoardStatic::OnKeypadValue, this);
}

// An open keypad is this field's child window and goes with it. A field that has opened a
// keypad, closed since or not, releases the keypad texts so that the next keypad reads them anew.
CNumKeyBoardStatic::~CNumKeyBoardStatic() {
    if (openedKeypad_) {
        CNumKeyboardDlg::FreeLanguageTexts();
    }
}

void CNumKeyBoardStatic::SetLimits(double lower, double upper) {
    lower_ = lower;
    upper_ = upper;
}

void CNumKeyBoardStatic::SetTextLocked(std::string_view text) {
    std::lock_guard lock(textLock_);
    // Uses an explicit length, so the view does not need to be null-terminated.
    SetLabel(wxString::FromUTF8(text.data(), text.size()));
    Refresh();
}

std::string CNumKeyBoardStatic::Text() const {
    std::lock_guard lock(textLock_);
    return std::string(GetLabel().ToUTF8().data());
}

void CNumKeyBoardStatic::CloseKeypad() {
    if (keypad_) {
        // keypad_ is a weak reference that becomes null once the keypad has destroyed itself, so
        // only a keypad that is still alive gets destroyed here.
        keypad_->Destroy();
        keypad_ = nullptr;
    }
}

void CNumKeyBoardStatic::OpenKeypad(const wxPoint& tapPoint) {
    CloseKeypad();
    // The field is the parent, so the keypad's Destroy raises this field's top-level window.
    auto* keypad = new CNumKeyboardDlg(this, lower_, upper_);
    keypad_ = keypad;
    openedKeypad_ = true;
    keypad->SetOwnerStatic(this);
    // The tap is converted to screen coordinates before placement on the work area.
    keypad->Move(CNumKeyboardDlg::PlaceOnWorkArea(ClientToScreen(tapPoint), keypad->GetSize()));
    // The text shown when the keypad opens, which OK compares the entry against.
    keypad->SetInitialText(Text());
    keypad->Show();
    // Called after Show, because a hidden window cannot take the focus.
    keypad->FocusValueEdit();
}

win::LResult CNumKeyBoardStatic::OnKeypadValue(win::WParam, win::LParam lParam) {
    std::lock_guard lock(textLock_);
    // lParam is narrowed to std::int32_t and formatted by FormatKeypadValue.
    SetLabel(wxString::FromUTF8(FormatKeypadValue(static_cast<std::int32_t>(lParam))));
    Refresh();
    wxCommandEvent changed(wxEVT_BUTTON, GetId());
    changed.SetEventObject(this);
    // Handled synchronously while textLock_ is held.
    HandleWindowEvent(changed);
    return 0;
}

void CNumKeyBoardStatic::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetTextForeground(*wxBLACK);
    wxRect rect = GetClientRect();
    // Leaves a 2-pixel margin on the left and right.
    rect.Deflate(2, 0);
    dc.DrawLabel(GetLabel(), rect, wxALIGN_LEFT | wxALIGN_CENTRE_VERTICAL);
}
