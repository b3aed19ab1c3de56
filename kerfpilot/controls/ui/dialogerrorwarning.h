#pragma once
// The frame's modeless fault window "故障警告": shown over any screen with the
// fault text, which flashes between green and red every half second until the
// operator confirms it or the fault recovery hides it. A fault that clears
// meanwhile stays shown, steady, saying so. Confirming or closing only hides
// it; the frame shows it again with the next fault.

#include <wx/dialog.h>
#include <wx/timer.h>

#include <string>
#include <string_view>

// The wParam of the fault-text message to the frame.
namespace fault_window {
inline constexpr int kHide = 0;
inline constexpr int kShow = 1;     // lParam the text
inline constexpr int kCleared = 2;  // lParam the fault's number and text, as shown
}  // namespace fault_window

class CColorStatic;
class wxStaticBitmap;

class CDialogErrorWarning : public wxDialog {
public:
    static constexpr int kBlinkTimerId = 0;
    static constexpr int kBlinkPeriodMs = 500;

    explicit CDialogErrorWarning(wxWindow* parent);

    // The texts of UI_Language/ErrorWarning.txt beside the program.
    void LoadLanguageTexts();

    void SetMessageText(const std::string& text) { messageText_ = text; }
    const std::string& MessageText() const { return messageText_; }
    // True shows the window with the message text, over the frame, and
    // (re)starts the flashing; false hides it.
    void ShowWarning(bool show);
    // The fault ending in the text (its number and text) has cleared: a window
    // showing it stops flashing and says so under it.
    void ShowFaultCleared(std::string_view fault);
    bool ShowsFaultCleared() const { return cleared_; }
    // Raising the frame buries a shown fault window when no window manager
    // keeps it on top: it comes over the frame again.
    static void KeepOver(wxWindow& frame);

    CColorStatic& TextLine() const { return *textLine_; }
    bool IsFlashing() const { return blinkTimer_.IsRunning(); }
    // One flash: green after red and red after green, for every fault window of
    // the process.
    void OnBlinkTick();

private:
    // The window grows downward until the whole text fits.
    void FitToText();

    std::string messageText_;
    bool cleared_ = false;
    wxWindow* okButton_ = nullptr;
    wxStaticBitmap* icon_ = nullptr;
    CColorStatic* textLine_ = nullptr;
    wxTimer blinkTimer_;
};
