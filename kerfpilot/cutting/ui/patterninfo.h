#pragma once
// The pattern's values along the top of the cutting and simulation screens: plan and pattern
// names, material, thickness, sheet and remnant sizes and kerf, in read-only fields 1208 to 1216.

#include <filesystem>

class PatternModel;
class wxWindow;

// The group of fields with their captions, first in the screen's tab order.
void CreatePatternInfo(wxWindow& screen);
// The screen's copy of the pattern; the names only when the copy came from a file. A copy
// without boards leaves the fields as they are.
void ShowPatternInfo(wxWindow& screen, const PatternModel& pattern,
                     const std::filesystem::path& patternPath);
