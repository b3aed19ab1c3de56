#pragma once
// The open pattern's values along the top of the editor, cutting and simulation screens: a group
// box with the captions, the units and the read-only fields 1208 to 1216. One table for every
// screen, so that each shows the fields alike.

class wxWindow;

namespace pattern_header {
inline constexpr int kPlanNameId = 1208;
inline constexpr int kPatternNameId = 1209;
inline constexpr int kMaterialId = 1210;
inline constexpr int kThicknessId = 1211;
inline constexpr int kSheetLengthId = 1212;
inline constexpr int kRemnantLengthId = 1213;
inline constexpr int kSheetWidthId = 1214;
inline constexpr int kRemnantWidthId = 1215;
inline constexpr int kKerfId = 1216;
}  // namespace pattern_header

// The units of the editor screens have ids of their own (their language files name them); on
// the other screens those ids are other controls'.
enum class HeaderUnits { Numbered, Unnumbered };

// The group of fields with their captions, in the screen's tab order from here on.
void CreatePatternHeaderFields(wxWindow& screen, HeaderUnits units);
