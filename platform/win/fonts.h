#pragma once
// Fonts named as the layouts name them ("宋体", "黑体", "Arial", ...) with a LOGFONT-style
// pixel height. The station is laid out for 96 dpi, where one point is 4/3 px.

#include <wx/font.h>

#include <string>
#include <string_view>

namespace win {

// Covers the Chinese texts; stands in for every face that is not installed.
inline constexpr char kFallbackFace[] = "WenQuanYi Micro Hei";

// The face itself when installed, else the fallback. Asking fontconfig for a missing face
// would give a Latin face without Chinese glyphs.
std::string ResolveFaceName(std::string_view faceName);

// height < 0: the character height (em) in px; height > 0: the cell height (ascent plus
// descent) in px; 0: the dialog font's size (9 points). weight: 1..1000, 0 for normal (400).
wxFont MakeFont(std::string_view faceName, int height, int weight = 0);

}  // namespace win
