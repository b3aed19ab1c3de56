/*
 * Fills the pattern header fields of a cutting screen: CreatePatternInfo makes them and shows the
 * empty state, and ShowPatternInfo writes a loaded pattern's plan and pattern names, sizes and
 * material. Sizes come from the pattern and its first board, each with one decimal.
 */
#include "kerfpilot/cutting/ui/patterninfo.h"

#include <wx/window.h>

#include <array>
#include <utility>

#include "kerfpilot/controls/ui/patternheaderfields.h"
#include "kerfpilot/pattern/patternfile.h"
#include "kerfpilot/pattern/patternmodel.h"
#include "platform/text/numbers.h"
#include "platform/win/controltemplate.h"

using namespace pattern_header;

void CreatePatternInfo(wxWindow& screen) {
    CreatePatternHeaderFields(screen, HeaderUnits::Unnumbered);
    // Nothing cut yet: no names, and naught for every size.
    for (const int id : {kPlanNameId, kPatternNameId}) {
        win::SetControlText(screen, id, " ");
    }
    for (const int id : {kThicknessId, kSheetLengthId, kRemnantLengthId, kSheetWidthId,
                         kRemnantWidthId, kKerfId}) {
        win::SetControlText(screen, id, "0");
    }
}

void ShowPatternInfo(wxWindow& screen, const PatternModel& pattern,
                     const std::filesystem::path& patternPath) {
    // A pattern with no boards leaves every field as it was.
    if (pattern.Boards.empty()) {
        return;
    }
    // With no path the names keep their old text, while sizes and material are still written.
    if (!patternPath.empty()) {
        const PatternNames names = NamesFromPatternPath(patternPath);
        win::SetControlText(screen, kPlanNameId, names.PlanName);
        win::SetControlText(screen, kPatternNameId, names.PatternName);
    }
    // The remnant sizes are the first board's usable length and width.
    const PatternBoard& sheet = pattern.Boards.front();
    const std::array<std::pair<int, double>, 6> values{{
        {kThicknessId, pattern.Thickness},
        {kSheetLengthId, pattern.SheetLength},
        {kRemnantLengthId, sheet.UsableLength},
        {kSheetWidthId, pattern.SheetWidth},
        {kRemnantWidthId, sheet.UsableWidth},
        {kKerfId, pattern.Kerf},
    }};
    for (const auto& [id, value] : values) {
        // One decimal each: 2800 shows as "2800.0", 4.4 as "4.4".
        win::SetControlText(screen, id, text::FormatC("%.1f", value));
    }
    win::SetControlText(screen, kMaterialId, pattern.Material);
}
