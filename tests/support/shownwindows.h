#pragma once
// What the X server shows, read back from it: the top-level windows mapped on the screen with
// their titles and rectangles, as a user sees them (under a window manager, each with its frame).
// And a modal dialog opened as the user opens it, measured while it is shown, then closed.

#include <wx/image.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ShownWindow {
    std::string Title;  // UTF-8
    int X = 0, Y = 0, Width = 0, Height = 0;
    // Inside the 1024 x 768 screen.
    bool OnScreen() const;
};

std::vector<ShownWindow> ShownTopLevelWindows();

// The windows shown now that were not among those shown before: a menu or a list just come up.
std::vector<ShownWindow> NewlyShown(const std::vector<ShownWindow>& before);
// Waits a few seconds for such a window; false when none comes up.
bool WaitUntilNewlyShown(const std::vector<ShownWindow>& before);
// The pixels the X server shows in that rectangle of the screen.
wxImage ShownPixels(const wxRect& onScreen);

struct MeasuredDialog {
    ShownWindow Window;
    // Every shown control of a wx dialog lies inside its client area (true for the toolkit's
    // own dialogs, whose controls wx does not know).
    bool ContentInside = true;
    // Pairs of shown controls of a wx dialog that overlap (a group box and what it frames
    // aside), as "id/id"; empty when every control stands apart.
    std::string OverlappingControls;
};

// Runs open (clicks and keys that make the program show a modal dialog), waits until a window
// of that title is shown and has settled, measures it and cancels the dialog. None when no such
// window came up within a few seconds.
// With a screenshot path, the screen is saved there (PNG) while the dialog is shown.
// With whileShown, that runs first, with the dialog shown and settled.
std::optional<MeasuredDialog> MeasureModalDialog(const std::function<void()>& open,
                                                 const std::string& title,
                                                 const std::string& screenshot = {},
                                                 const std::function<void()>& whileShown = {});

// The text of the tool tip this program shows now; none when no tool tip is shown.
std::optional<std::string> ShownToolTip();
// Where that tool tip lies on the screen; none when no tool tip is shown.
std::optional<wxRect> ShownToolTipRect();

// The whole screen saved as a PNG; false when that failed.
bool SaveScreen(const std::string& path);

// The test's verdict on a measured dialog: it came up, whole inside the screen, larger than a
// sliver, its controls inside it.
void ExpectWholeOnScreen(const std::optional<MeasuredDialog>& dialog, const std::string& name);
// And every control of it apart from the others.
void ExpectWholeAndApart(const std::optional<MeasuredDialog>& dialog, const std::string& name);
