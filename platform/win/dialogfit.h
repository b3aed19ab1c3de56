#pragma once
// Every dialog of the programs comes out whole on the screen, with or without a window manager
// (a station often runs alone on its X server, where a dialog sized after its creation can come
// out 1 x 1 and GTK's own dialogs take sizes larger than the screen).

#include <wx/dialog.h>
#include <wx/gdicmn.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

class wxTopLevelWindow;

namespace win {

// The part of the screen a dialog may take: the display's work area.
wxRect ScreenArea();

// Where the window lies on the screen as the user sees it, under a window manager with its
// caption and borders; before it is first shown, where wx will place it.
wxRect ShownFrameRect(const wxTopLevelWindow& window);

// Whether a window manager has put its frame (caption, borders) around the shown window.
bool HasWindowManagerFrame(const wxTopLevelWindow& window);
// Gives the shown window the keyboard, as a click on it does.
void TakeKeyboardFocus(const wxTopLevelWindow& window);
// Makes the window's X window before its first show. A window first shown unmade waits for the
// window manager's frame size and then lays out its menu bar in a width of nothing, which GTK
// complains of (the program's first window only; wx keeps the size for the later ones).
void MakeBeforeShow(wxTopLevelWindow& window);

// Puts a shown window over its siblings without taking the keyboard's focus, as wx's Raise does
// where no window manager decides it: the frame's menus keep their keys.
void RaiseWithoutFocus(wxTopLevelWindow& window);

// A dialog built from a template, at construction: its client size in pixels, kept as its least
// size, and its place centred on its parent inside the screen.
void SizeTemplateDialog(wxDialog& dialog, const wxSize& clientSize);
// The same from dialog units.
void SizeTemplateDialogInUnits(wxDialog& dialog, int width, int height);

// Brings every shown top-level window but the main one inside the screen: a template dialog that
// came out smaller than its least size gets that size, a toolkit dialog larger than the screen is
// shrunk, and each is moved inside.
void FitShownDialogsInScreen();

// Registered once by each program: while a modal dialog runs, its windows (and those the toolkit
// opens for it, such as the print dialog) are kept inside the screen.
class KeepDialogsInScreen : public wxModalDialogHook {
public:
    KeepDialogsInScreen();

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    wxTimer timer_;
    int open_ = 0;
};

}  // namespace win
