#include "kerfpilot/shell/ui/stationscreen.h"

#include <wx/toplevel.h>

#include <array>
#include <optional>
#include <utility>

#include "kerfpilot/controls/statustexts.h"
#include "kerfpilot/controls/ui/dialogerrorwarning.h"
#include "kerfpilot/controls/ui/numkeyboarddlg.h"
#include "platform/win/controltemplate.h"

using station::ScreenId;

namespace {

constexpr int kLayoutWidth = 674;  // dialog units
constexpr int kLayoutHeight = 436;

constexpr std::array<std::pair<int, ScreenId>, 9> kScreenKeys{{
    {WXK_F2, ScreenId::F2},
    {WXK_F3, ScreenId::F3},
    {WXK_F4, ScreenId::F4},
    {WXK_F5, ScreenId::F5},
    {WXK_F6, ScreenId::F6},
    {WXK_F7, ScreenId::F7},
    {WXK_F8, ScreenId::F8},
    {WXK_F9, ScreenId::F9},
    {WXK_F10, ScreenId::F10},
}};

std::optional<ScreenId> ScreenOfKey(int keyCode) {
    for (const auto& [key, screen] : kScreenKeys) {
        if (key == keyCode) {
            return screen;
        }
    }
    return std::nullopt;
}

}  // namespace

wxSize CStationScreen::ScreenSize() {
    return win::DialogUnitsToPixels(kLayoutWidth, kLayoutHeight);
}

CStationScreen::CStationScreen(wxWindow* parent, CKerfpilotDoc& document, ScreenId id)
    : wxPanel(parent, static_cast<int>(id), wxDefaultPosition, ScreenSize(), wxBORDER_SIMPLE),
      document_(document),
      id_(id) {
    win::BindMessage(*this, station::kClockTick,
                     [this](win::WParam, win::LParam) { return OnClockTick(); });
    for (const auto message :
         {station::kPlcUpdate, station::kPlcSpare, station::kPlcLinkLost, station::kDownloadState,
          station::kGroupSent, station::kDownloadFinished, station::kGroupWrap}) {
        win::BindMessage(*this, message, [this, message](win::WParam wParam, win::LParam lParam) {
            return OnPlcMessage(message, wParam, lParam);
        });
    }
    win::BindMessage(*this, station::kLogLine, [this](win::WParam, win::LParam lParam) {
        return OnLogLine(station::ParamText(lParam));
    });
    // Like a dialog's message filter, it sees the keys of every control on the screen and in
    // its frame.
    wxEvtHandler::AddFilter(this);
    Bind(wxEVT_IDLE, &CStationScreen::OnIdle, this);
}

CStationScreen::~CStationScreen() {
    wxEvtHandler::RemoveFilter(this);
}

std::string CStationScreen::FaultRecoveryLogLine(bool started) const {
    const StatusRowTexts builtIn;
    return started ? builtIn.RecoveryStarted : builtIn.RecoveryStopped;
}

int CStationScreen::FilterEvent(wxEvent& event) {
    const auto type = event.GetEventType();
    const bool wheel = type == wxEVT_MOUSEWHEEL;
    if ((type != wxEVT_KEY_DOWN && type != wxEVT_KEY_UP && !wheel) || !IsShown()) {
        return Event_Skip;
    }
    if (wheel) {
        if (!ContainsWindow(event.GetEventObject())) {
            return Event_Skip;
        }
        const auto& mouse = static_cast<const wxMouseEvent&>(event);
        const auto* window = static_cast<const wxWindow*>(event.GetEventObject());
        return OnWheel(mouse.GetWheelRotation(), window->ClientToScreen(mouse.GetPosition()))
                   ? Event_Processed
                   : Event_Skip;
    }
    const auto& key = static_cast<const wxKeyEvent&>(event);
    if (CNumKeyboardDlg* keypad = KeypadOf(event.GetEventObject())) {
        return HandleKeyOnKeypad(*keypad, key) ? Event_Processed : Event_Skip;
    }
    if (!TakesKeysOf(event.GetEventObject())) {
        return Event_Skip;
    }
    return HandleFunctionKey(key) ? Event_Processed : Event_Skip;
}

bool CStationScreen::HandleFunctionKey(const wxKeyEvent& key) {
    const bool pressed = key.GetEventType() == wxEVT_KEY_DOWN;
    if (key.GetKeyCode() == WXK_F12) {
        // Every press and release goes to the frame, which makes one hold of the key's
        // auto-repeat: GTK does not tell a repeated press from a new one.
        AskFrame(station::MakeLParam(station::kF12Hold, pressed ? 1 : 0));
        return true;
    }
    if (const auto screen = ScreenAskedFor(key)) {
        AskFrame(static_cast<win::LParam>(*screen));
        return true;
    }
    // The screen's own key is its own, but F10 would open GTK's menu bar.
    return pressed && id_ == ScreenId::F10 && key.GetKeyCode() == WXK_F10 && !IsMenuKey(key);
}

// Shift+F10 is the toolkit's key for a control's menu, not the F10 screen.
bool CStationScreen::IsMenuKey(const wxKeyEvent& key) {
    return key.GetKeyCode() == WXK_F10 && key.GetModifiers() == wxMOD_SHIFT;
}

std::optional<ScreenId> CStationScreen::ScreenAskedFor(const wxKeyEvent& key) const {
    const auto screen = ScreenOfKey(key.GetKeyCode());
    if (key.GetEventType() != wxEVT_KEY_DOWN || !screen || *screen == id_ || IsMenuKey(key)) {
        return std::nullopt;
    }
    return screen;
}

// An F-key that asks for another screen, and F12, close the keypad, its entry not taken, and do
// what they do on the screen; every other key is the keypad's.
bool CStationScreen::HandleKeyOnKeypad(CNumKeyboardDlg& keypad, const wxKeyEvent& key) {
    if (key.GetKeyCode() != WXK_F12 && !ScreenAskedFor(key)) {
        return false;
    }
    keypad.Close();
    return HandleFunctionKey(key);
}

// A keypad opened on a control of the frame's screens.
CNumKeyboardDlg* CStationScreen::KeypadOf(wxObject* object) const {
    auto* window = dynamic_cast<wxWindow*>(object);
    auto* keypad = window ? dynamic_cast<CNumKeyboardDlg*>(wxGetTopLevelParent(window)) : nullptr;
    if (!keypad || !keypad->GetParent() ||
        wxGetTopLevelParent(keypad->GetParent()) !=
            wxGetTopLevelParent(const_cast<CStationScreen*>(this))) {
        return nullptr;
    }
    return keypad;
}

bool CStationScreen::ContainsWindow(const wxObject* object) const {
    for (auto* window = dynamic_cast<const wxWindow*>(object); window;
         window = window->GetParent()) {
        if (window == this) {
            return true;
        }
        if (window->IsTopLevel()) {
            return false;
        }
    }
    return false;
}

// GTK gives the keys to the control that has the focus, and none at all while that control is
// disabled: the shown screen takes the focus back from a control disabled or hidden under it.
void CStationScreen::OnIdle(wxIdleEvent& event) {
    event.Skip();
    auto* frame = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(this));
    if (!IsShown() || !frame || !frame->IsActive()) {
        return;
    }
    const wxWindow* focus = wxWindow::FindFocus();
    if (!focus || (wxGetTopLevelParent(const_cast<wxWindow*>(focus)) == frame &&
                   (!focus->IsEnabled() || !focus->IsShownOnScreen()))) {
        SetFocusIgnoringChildren();
    }
}

// The keys of every window of the frame, whichever of them has the focus (a control of a hidden
// screen, or one disabled while it had it), and of the frame's fault window, which stays over the
// screen. Dialogs and the keypad keep their keys.
bool CStationScreen::TakesKeysOf(const wxObject* object) const {
    const auto* window = dynamic_cast<const wxWindow*>(object);
    if (!window) {
        return false;
    }
    const wxWindow* frame = wxGetTopLevelParent(const_cast<CStationScreen*>(this));
    const wxWindow* top = wxGetTopLevelParent(const_cast<wxWindow*>(window));
    return top == frame ||
           (dynamic_cast<const CDialogErrorWarning*>(top) && top->GetParent() == frame);
}

void CStationScreen::AskFrame(win::LParam switchViewParam) {
    win::PostMessage(wxGetTopLevelParent(this), station::kCommand, station::kSwitchViewCommand,
                     switchViewParam);
}
