#pragma once
// A push button that, in press-and-hold mode, reports the press and the release to its parent,
// so that a screen holds a PLC signal exactly as long as the operator holds the button. Each
// report is a posted wxEVT_BUTTON with the button's id whose GetInt() is 1 at the press and 0 at
// the release. In ordinary mode a click sends one wxEVT_BUTTON.

#include <wx/control.h>

#include <string_view>

class CContinueButton : public wxControl {
public:
    static constexpr int kOrdinary = 0;
    static constexpr int kPressAndHold = 1;

    CContinueButton(wxWindow* parent, int id, std::string_view label, const wxPoint& pos,
                    const wxSize& size);

    // A new caption is painted at once, whatever the mouse does.
    void SetLabel(const wxString& label) override;
    void SetMode(int mode) { mode_ = mode; }
    int GetMode() const { return mode_; }
    bool IsPressed() const { return pressed_; }
    bool IsReady() const { return ready_; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void Release();
    void Notify(bool pressed);

    wxRect pressRect_;
    bool ready_ = true;
    int mode_ = kOrdinary;
    bool pressed_ = false;
    bool holding_ = false;
};
