#pragma once
// The toolkit's file dialog of this process as the user sees it: the filter it shows and its
// filter list.

#include <wx/gdicmn.h>

#include <optional>
#include <string>

// The name of the filter the shown file dialog applies; empty when none is shown.
std::string ShownFileFilterName();
// Whether the shown file dialog's filter lists a file of that name.
bool ShownFileFilterLists(const std::string& fileName);
// The filter list's button of the shown file dialog, in screen coordinates.
std::optional<wxRect> ShownFileFilterButton();
// Opens the shown file dialog's filter list with a click, expects the list whole on the screen
// (saved there as a PNG) and closes it again with Escape.
void ExpectFilterListWhole(const std::string& screenshot);
