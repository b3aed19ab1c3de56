#pragma once
// What the station's settings dialogs share: the prompt for a field that does not read, in the
// station's own words.

#include <wx/window.h>

#include <string>
#include <string_view>

inline constexpr char kEnterNumber[] = "请输入一个数字。";
inline constexpr char kEnterInteger[] = "请输入一个整数。";
// For a number outside the range the field takes.
std::string EnterNumberBetween(double low, double high);

// The prompt in a box, then the field focused and selected for the correction.
void PromptField(wxWindow& dialog, int id, std::string_view prompt);
