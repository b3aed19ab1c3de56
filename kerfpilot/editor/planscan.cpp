/*
 * Builds the plan tree's data. Each subfolder of the data root becomes a plan, sorted by name
 * without case, with its patterns from ListPatternFiles, and PatternItemColour maps a pattern's
 * counts to its text colour.
 */
#include "kerfpilot/editor/planscan.h"

#include <algorithm>
#include <system_error>

#include "platform/text/strings.h"

std::uint32_t PatternItemColour(const PatternCounts& counts) {
    // Checked first, so planned 0 with remaining 0 is grey, not all cut. With planned 5, remaining
    // 5 is none cut, 2 is partly cut and 0 is all cut; a remaining above planned also falls to
    // partly cut.
    if (counts.Planned <= 0) {
        return kPatternNoSheets;
    }
    if (counts.Remaining == 0) {
        return kPatternAllCut;
    }
    return counts.Remaining == counts.Planned ? kPatternNoneCut : kPatternPartlyCut;
}

std::vector<PlanEntry> ScanPlans(const std::filesystem::path& dataRoot) {
    std::vector<PlanEntry> plans;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dataRoot, error)) {
        // An entry whose type cannot be read makes is_directory false and is skipped.
        if (entry.is_directory(error)) {
            plans.push_back({entry.path().filename().string(), entry.path(), {}});
        }
    }
    std::sort(plans.begin(), plans.end(),
              [](const auto& a, const auto& b) { return text::LessWithoutCase(a.Name, b.Name); });
    for (PlanEntry& plan : plans) {
        plan.Patterns = ListPatternFiles(plan.Folder);
    }
    return plans;
}
