#pragma once
// What the station's settings dialogs share: the prompt for a field that does not read.

#include <wx/window.h>

#include <string_view>

inline constexpr char kEnterInteger[] = "Please enter an integer.";

// The prompt in a box, then the field focused and selected for the correction.
void PromptField(wxWindow& dialog, int id, std::string_view prompt);
