#pragma once
// A value field of the machine screens: tapping it opens the on-screen keypad, which checks the
// entry against the field's limits and hands an accepted value back; the field then shows it with
// two decimals and sends its parent a wxEVT_BUTTON with its id, synchronously.

#include <wx/control.h>
#include <wx/weakref.h>

#include <mutex>
#include <string>
#include <string_view>

#include "platform/win/usermessage.h"

class CNumKeyboardDlg;

// From the keypad to its field: lParam is the accepted value times 1000.
inline constexpr win::MessageId kKeypadValueMessage = 0x784;

class CNumKeyBoardStatic : public wxControl {
public:
    static constexpr double kDefaultLower = 0.0;
    static constexpr double kDefaultUpper = 3000.0;

    CNumKeyBoardStatic(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size);
    ~CNumKeyBoardStatic() override;

    // For the next keypad.
    void SetLimits(double lower, double upper);
    double Lower() const { return lower_; }
    double Upper() const { return upper_; }

    // The screens refresh the field from the PLC through this; it waits while an entered value
    // is being handed to the parent.
    void SetTextLocked(std::string_view text);
    std::string Text() const;

    // The tap's release: opens a new keypad at the point (in this field's coordinates).
    void OpenKeypad(const wxPoint& tapPoint);
    CNumKeyboardDlg* Keypad() const { return keypad_.get(); }

private:
    win::LResult OnKeypadValue(win::WParam wParam, win::LParam lParam);
    void OnPaint(wxPaintEvent& event);
    void CloseKeypad();

    wxWeakRef<CNumKeyboardDlg> keypad_;
    bool openedKeypad_ = false;
    double lower_ = kDefaultLower;
    double upper_ = kDefaultUpper;
    // Re-entrant: the parent's command handler may refresh the field itself.
    mutable std::recursive_mutex textLock_;
};
