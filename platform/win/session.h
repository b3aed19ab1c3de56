#pragma once
// What a program of this system does about its session: wx's and GTK's own texts in Chinese, and
// the end of a session (SIGTERM, SIGINT, SIGHUP), which closes the main window as the program's
// own exit does, but without asking, whatever dialog or menu is open.

#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <memory>
#include <vector>

class wxLocale;

namespace win {

// wx's and GTK's own texts (stock buttons, file and print dialogs) in Simplified Chinese; numbers
// stay in the C locale. Null when the system lacks the locale; the dialogs then speak English.
std::unique_ptr<wxLocale> UseChineseLocale();

// The modal dialogs open at the moment, the innermost last.
class OpenModalDialogs : public wxModalDialogHook {
public:
    bool Empty() const { return dialogs_.empty(); }
    // Cancels them, innermost first: those in wx's modal loop by ending it, the toolkit's own
    // (message boxes, print and page set-up dialogs, which run GTK's loop) by their Cancel.
    void CancelAll();
    // From now on a dialog about to be shown is cancelled at once instead: its modal loop would
    // let the window it stands on be deleted under it.
    void RefuseNew() { refuseNew_ = true; }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    std::vector<wxDialog*> dialogs_;
    bool refuseNew_ = false;
};

// From its creation on, a session's end cancels the open dialogs and menus and the work that
// shows its progress and, once every one of them has returned to its caller, closes the other
// top-level windows (a print preview) and then the window, with a close event that cannot be vetoed
// (the window tells it by CanVeto()). One per program; before it a signal ends the process at once.
class SessionEnd {
public:
    SessionEnd();
    ~SessionEnd();
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

    // The window to close; when the session ended before, it closes as soon as the main loop
    // runs.
    void SetWindow(wxWindow* window);
    // A session's end came before the window was set: the dialogs open then were cancelled, and
    // a program with nothing to save yet may end instead of starting.
    bool EndedBeforeTheWindow() const { return endedEarly_; }
    // The session of this program is ending: a dialog that closes now was cancelled by the
    // session's end, and nobody confirmed what it shows.
    static bool Ending();

private:
    static void OnSignal(int signal);
    void End();
    // Cancels the shown menus, the work showing its progress and the open dialogs.
    void CancelAllOpen();
    // No dialog, menu or work is open any more and the main loop runs again.
    bool AllReturned() const;
    // A dialog still open lives on the stack of the command that opened it, maybe as a child of
    // the window, as does work that shows its progress, and a popup menu of wx waits in a loop of
    // its own on the stack of the window that showed it: the window may go only after them.
    void CloseOnceDialogsReturned();

    OpenModalDialogs openDialogs_;
    wxWeakRef<wxWindow> window_;  // gone once the window has closed
    wxTimer closing_;
    bool ended_ = false;
    bool endedEarly_ = false;
};

}  // namespace win
