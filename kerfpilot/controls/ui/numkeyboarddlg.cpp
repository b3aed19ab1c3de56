/*
 * Builds the keypad dialog from a fixed control table and passes each key through the keypad
 * editing rules to the value edit. On OK the trimmed entry is checked against the limits. An
 * accepted entry that differs from the opening text goes to the field as a message carrying the
 * scaled value. A refused entry puts the offending text or the violated limit into the edit and
 * shows a hint. Cancel, Escape, closing, lost activation and a finished OK all end in the Destroy
 * override, which raises the parent's top-level window first. Language texts come from one table
 * shared by every keypad and replace the table's built-in texts.
 */
#include "kerfpilot/controls/ui/numkeyboarddlg.h"

#include <wx/display.h>
#include <wx/textctrl.h>

#include <array>

#include "kerfpilot/base/appfolder.h"
#include "kerfpilot/base/languagetable.h"
#include "kerfpilot/controls/keypadentry.h"
#include "kerfpilot/controls/ui/dialogerrorwarning.h"
#include "kerfpilot/controls/ui/numkeyboardstatic.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"
#include "platform/win/controltemplate.h"
#include "platform/win/dialogfit.h"
#include "platform/win/usermessage.h"

namespace {

using win::ControlKind;
using win::ControlTemplate;

constexpr int kWidth = 162;  // dialog units
constexpr int kHeight = 176;
constexpr int kKeyWidth = 34;
constexpr int kKeyHeight = 20;

// Column c starts at 7 + 38c; column 3 starts at 121 and ends at 155, the same right edge as the
// edits (50 + 105).
constexpr int KeyX(int column) {
    return 7 + column * (kKeyWidth + 4);
}
// Row r starts at 63 + 23r; row 3 spans 132 to 152, above the hint at 157.
constexpr int KeyY(int row) {
    return 63 + row * (kKeyHeight + 3);
}

// Three caption and edit pairs, a 4×4 key grid and the hint make the 23 entries. The digit ids run
// 1099 for "0" to 1108 for "9", so id minus kFirstDigitId gives the digit.
constexpr std::array<ControlTemplate, 23> kControls{{
    {1037, ControlKind::Static, 7, 9, 40, 10, "输入值："},
    {CNumKeyboardDlg::kValueEditId, ControlKind::Edit, 50, 7, 105, 14, ""},
    {1038, ControlKind::Static, 7, 27, 40, 10, "下限："},
    {CNumKeyboardDlg::kLowerLimitId, ControlKind::Edit, 50, 25, 105, 14, "", wxTE_READONLY},
    {1039, ControlKind::Static, 7, 45, 40, 10, "上限："},
    {CNumKeyboardDlg::kUpperLimitId, ControlKind::Edit, 50, 43, 105, 14, "", wxTE_READONLY},
    {1106, ControlKind::Button, KeyX(0), KeyY(0), kKeyWidth, kKeyHeight, "7"},
    {1107, ControlKind::Button, KeyX(1), KeyY(0), kKeyWidth, kKeyHeight, "8"},
    {1108, ControlKind::Button, KeyX(2), KeyY(0), kKeyWidth, kKeyHeight, "9"},
    {CNumKeyboardDlg::kBackspaceId, ControlKind::Button, KeyX(3), KeyY(0), kKeyWidth, kKeyHeight,
     "<—"},
    {1103, ControlKind::Button, KeyX(0), KeyY(1), kKeyWidth, kKeyHeight, "4"},
    {1104, ControlKind::Button, KeyX(1), KeyY(1), kKeyWidth, kKeyHeight, "5"},
    {1105, ControlKind::Button, KeyX(2), KeyY(1), kKeyWidth, kKeyHeight, "6"},
    {CNumKeyboardDlg::kClearId, ControlKind::Button, KeyX(3), KeyY(1), kKeyWidth, kKeyHeight, "C"},
    {1100, ControlKind::Button, KeyX(0), KeyY(2), kKeyWidth, kKeyHeight, "1"},
    {1101, ControlKind::Button, KeyX(1), KeyY(2), kKeyWidth, kKeyHeight, "2"},
    {1102, ControlKind::Button, KeyX(2), KeyY(2), kKeyWidth, kKeyHeight, "3"},
    {CNumKeyboardDlg::kMinusId, ControlKind::Button, KeyX(3), KeyY(2), kKeyWidth, kKeyHeight, "—"},
    {CNumKeyboardDlg::kFirstDigitId, ControlKind::Button, KeyX(0), KeyY(3), kKeyWidth, kKeyHeight,
     "0"},
    {CNumKeyboardDlg::kPointId, ControlKind::Button, KeyX(1), KeyY(3), kKeyWidth, kKeyHeight, "."},
    {CNumKeyboardDlg::kOkId, ControlKind::Button, KeyX(2), KeyY(3), kKeyWidth, kKeyHeight, "确定"},
    {CNumKeyboardDlg::kCancelId, ControlKind::Button, KeyX(3), KeyY(3), kKeyWidth, kKeyHeight,
     "取消"},
    {CNumKeyboardDlg::kHintId, ControlKind::Static, 7, 157, 148, 12, "提示："},
}};

// Passed with a message index to the language table's Message when a refusal is shown.
constexpr char kAboveUpper[] = "提示：输入值大于上限";
constexpr char kBelowLower[] = "提示：输入值小于下限";
constexpr char kNotNumber[] = "提示：存在非法字符";

// A function-local static, so every keypad in the process shares one table, which is created on
// first use.
SharedLanguageTable& KeypadTexts() {
    static SharedLanguageTable table;
    return table;
}

// One char32_t per wchar_t, so KeypadEdit indexes the text in the same units as the selection
// range passed with it.
std::u32string ToU32(const wxString& text) {
    const std::wstring wide = text.ToStdWstring();
    return std::u32string(wide.begin(), wide.end());
}

wxString FromU32(const std::u32string& text) {
    return wxString(std::wstring(text.begin(), text.end()));
}

std::string Utf8(const wxString& text) {
    return std::string(text.ToUTF8().data());
}

}  // namespace

CNumKeyboardDlg::CNumKeyboardDlg(wxWindow* parent, double lower, double upper)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSTAY_ON_TOP),
      lower_(lower),
      upper_(upper) {
    // The dialog is sized before the controls are created from the table.
    win::SizeTemplateDialogInUnits(*this, kWidth, kHeight);
    win::CreateControls(*this, kControls);
    // The table lists kValueEditId as an Edit, and this cast relies on that kind being created as
    // a wxTextCtrl.
    valueEdit_ = static_cast<wxTextCtrl*>(win::FindControl(*this, kValueEditId));
    // Two decimals are shown; for example, the default upper limit of 3000 is shown as "3000.00".
    win::SetControlText(*this, kLowerLimitId, text::FormatC("%.2lf", lower));
    win::SetControlText(*this, kUpperLimitId, text::FormatC("%.2lf", upper));
    // Escape emulates the Cancel button, so it reaches PressButton and Destroy.
    SetEscapeId(kCancelId);
    // Runs after CreateControls because it overwrites the text of controls that already exist.
    ApplyLanguageTexts();
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { PressButton(event.GetId()); });
    // A keyboard's Enter confirms, whichever key of the pad has the focus.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // The char hook sees the key before the focused pad button does, so Enter never clicks
        // that button; every other key goes on through Skip.
        const int key = event.GetKeyCode();
        if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
            OnOk();
        } else {
            event.Skip();
        }
    });
    // Routes closing through the Destroy override, so the owner is raised here too.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
    // Tapping elsewhere closes the keypad, as Cancel does. Where the keyboard follows the pointer
    // (an X server without a window manager, until a window takes the keyboard), the keypad
    // opened under the finger is activated by the pointer at once, and its edit taking the
    // keyboard then deactivates and activates it again: only a keypad still inactive once the
    // events at hand are handled closes.
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
        active_ = event.GetActive();
        // wasActive_ keeps a deactivation that comes before the first activation from closing the
        // keypad.
        if (active_) {
            wasActive_ = true;
        } else if (wasActive_) {
            // The check reads active_ after the queued activation events have run; an activation
            // in between cancels the close.
            CallAfter([this] {
                if (!active_) {
                    Close();
                }
            });
        }
        event.Skip();
    });
}

void CNumKeyboardDlg::ApplyLanguageTexts() {
    SharedLanguageTable& texts = KeypadTexts();
    texts.Load(AppFolder(), "NumKeyboard");
    // The keypad has no caption text: every control text up to id 6000 goes to its control.
    for (const LanguageEntry& entry : texts.Table().ControlEntries()) {
        // Empty texts are skipped, so the control keeps its text from the built-in table.
        if (entry.Id <= LanguageTable::kLastControlId && !entry.Text.empty()) {
            win::SetControlText(*this, entry.Id, entry.Text);
        }
    }
}

void CNumKeyboardDlg::FreeLanguageTexts() {
    KeypadTexts().Free();
}

wxPoint CNumKeyboardDlg::PlaceOnWorkArea(const wxPoint& tap, const wxSize& size) {
    const int display = wxDisplay::GetFromPoint(tap);
    // A tap that is on no display falls back to display 0.
    const wxRect workArea = wxDisplay(display == wxNOT_FOUND ? 0 : display).GetClientArea();
    wxPoint place = tap;
    // GetBottom is the last row inside the area. For a bottom of 767, a tap at y 700 and a height
    // of 300, 1000 > 768, so y becomes 468. The keypad is only ever moved up or left.
    if (place.y + size.y > workArea.GetBottom() + 1) {
        place.y = workArea.GetBottom() + 1 - size.y;
    }
    if (place.x + size.x > workArea.GetRight() + 1) {
        place.x = workArea.GetRight() + 1 - size.x;
    }
    return place;
}

bool CNumKeyboardDlg::Destroy() {
    // Without a parent, control goes straight to the base Destroy.
    if (wxWindow* owner = wxGetTopLevelParent(GetParent())) {
        owner->Raise();
        CDialogErrorWarning::KeepOver(*owner);
    }
    return wxDialog::Destroy();
}

void CNumKeyboardDlg::FocusValueEdit() {
    valueEdit_->SetFocus();
}

std::string CNumKeyboardDlg::HintText() const {
    return Utf8(win::FindControl(*this, kHintId)->GetLabel());
}

// OK and Cancel leave the edit alone. For every other key, the edit's text and selection are
// copied into a KeypadEdit, which PressDigit or PressKey update and report as changed or not. An
// id matching no branch still refocuses the edit and restores its selection.
void CNumKeyboardDlg::PressButton(int id) {
    if (id == kOkId) {
        OnOk();
        return;
    }
    if (id == kCancelId) {
        Destroy();
        return;
    }
    long from = 0;
    long to = 0;
    // from equals to when there is only a caret and no selection.
    valueEdit_->GetSelection(&from, &to);
    KeypadEdit edit{ToU32(valueEdit_->GetValue()), static_cast<std::size_t>(from),
                    static_cast<std::size_t>(to)};
    bool changed = false;
    // For example, id 1104 gives the digit 5.
    if (id >= kFirstDigitId && id < kFirstDigitId + 10) {
        changed = PressDigit(edit, id - kFirstDigitId);
    } else if (id == kMinusId) {
        changed = PressKey(edit, KeypadKey::Minus);
    } else if (id == kPointId) {
        changed = PressKey(edit, KeypadKey::Point);
    } else if (id == kBackspaceId) {
        changed = PressKey(edit, KeypadKey::Backspace);
    } else if (id == kClearId) {
        changed = PressKey(edit, KeypadKey::Clear);
    }
    // The edit selects all of its text when it takes the focus: focus first, caret after.
    valueEdit_->SetFocus();
    if (changed) {
        // ChangeValue does not emit a text-changed event; the edit is rewritten only when the key
        // changed the text.
        valueEdit_->ChangeValue(FromU32(edit.Text));
    }
    // Runs even when the text is unchanged, because SetFocus above has just selected everything.
    valueEdit_->SetSelection(static_cast<long>(edit.SelectionStart),
                             static_cast<long>(edit.SelectionEnd));
}

void CNumKeyboardDlg::OnOk() {
    // Trimmed before the check and before the comparison with the opening text.
    const std::string entry(text::Trim(Utf8(valueEdit_->GetValue())));
    const KeypadCheck check = CheckKeypadEntry(entry, lower_, upper_);
    switch (check.Verdict) {
        case KeypadVerdict::NotNumber:
            // A non-number leaves the untrimmed text in the edit; a limit verdict replaces it with
            // LimitText.
            ShowRefusal(Utf8(valueEdit_->GetValue()), 2, kNotNumber);
            return;
        case KeypadVerdict::AboveUpper:
            ShowRefusal(check.LimitText, 0, kAboveUpper);
            return;
        case KeypadVerdict::BelowLower:
            ShowRefusal(check.LimitText, 1, kBelowLower);
            return;
        case KeypadVerdict::Accepted:
            break;
    }
    // A field must have been set with SetOwnerStatic. The trimmed text is compared as a string, so
    // if the field shows "12.50", an entry of "12.5" counts as a change. An unchanged entry sends
    // nothing but still closes the keypad.
    if (field_ && entry != initialText_) {
        // ScaledValue travels in lParam, and the field reads it back as a std::int32_t.
        win::SendMessage(field_, kKeypadValueMessage, 0, check.ScaledValue);
    }
    Destroy();
}

void CNumKeyboardDlg::ShowRefusal(const std::string& editText, std::size_t message,
                                  const char* builtInHint) {
    // The keypad stays open with the new text in the edit and the focus on it, waiting for another
    // OK.
    valueEdit_->ChangeValue(wxString::FromUTF8(editText));
    valueEdit_->SetFocus();
    win::SetControlText(*this, kHintId, KeypadTexts().Table().Message(message, builtInHint));
}
