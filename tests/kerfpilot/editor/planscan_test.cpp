/*
 * Tests ScanPlans and PatternItemColour. ScanPlans lists each folder under the data root as a
 * plan, with its pattern files, and PatternItemColour picks a tree colour from planned and
 * remaining counts. Plans and patterns sort by name without regard to case. A pattern's name is
 * its file name without the last extension. A file is listed only if that extension holds NCP in
 * any case, it is a regular file, and its bytes read as a pattern. Files directly under the root
 * belong to no plan, and a missing root gives an empty list.
 */
#include "kerfpilot/editor/planscan.h"

#include <gtest/gtest.h>

#include "tests/kerfpilot/editor/planfolders.h"

namespace {

namespace fs = std::filesystem;

class PlanScan : public PlanFolders {};

// Gathers the pattern names in scan order, so a whole listing can be compared at once.
std::vector<std::string> PatternNames(const PlanEntry& plan) {
    std::vector<std::string> names;
    for (const auto& pattern : plan.Patterns) {
        names.push_back(pattern.Name);
    }
    return names;
}

TEST_F(PlanScan, ListsPlansAndPatternFilesInNameOrderWithoutCase) {
    const std::string good = PatternBytes(5, 2);
    Write("Zeta/c.ncp", good);
    Write("Zeta/B.NCP", PatternBytes(3, 3));
    Write("Zeta/a.b.Ncpx", good);  // the extension holds NCP
    Write("Zeta/A.ncp", "not a pattern file, though long enough to hold the counts");
    Write("Zeta/d.txt", good);
    Write("Zeta/e.ncp.bak", good);            // the extension is ".bak"
    Write("Zeta/f.ncp", good.substr(0, 43));  // ends inside the counts
    Write("Zeta/NCP", good);                  // no extension at all
    Write("Zeta/.kp-save-4242-0", good);      // what a killed save left
    fs::create_directories(Root() / "Zeta/g.ncp");
    fs::create_directories(Root() / "alpha");
    Write("Beta/计划.ncp", good);
    Write("loose.ncp", good);  // not in a plan

    const std::vector<PlanEntry> plans = ScanPlans(Root());
    ASSERT_EQ(plans.size(), 3u);
    EXPECT_EQ(plans[0].Name, "alpha");
    EXPECT_TRUE(plans[0].Patterns.empty());
    EXPECT_EQ(plans[1].Name, "Beta");
    EXPECT_EQ(PatternNames(plans[1]), std::vector<std::string>{"计划"});
    EXPECT_EQ(plans[2].Name, "Zeta");
    EXPECT_EQ(plans[2].Folder, Root() / "Zeta");
    // "a.b" comes from a.b.Ncpx. A.ncp is missing because its bytes are not a pattern, and f.ncp
    // because it stops inside the counts.
    ASSERT_EQ(PatternNames(plans[2]), (std::vector<std::string>{"a.b", "B", "c"}));
    EXPECT_EQ(plans[2].Patterns[1].Path, Root() / "Zeta/B.NCP");
    EXPECT_EQ(plans[2].Patterns[1].Counts.Planned, 3);
    EXPECT_EQ(plans[2].Patterns[2].Counts.Remaining, 2);

    EXPECT_TRUE(ScanPlans(folder_.Path() / "missing").empty());
}

TEST_F(PlanScan, ColourFollowsTheCutProgress) {
    const struct {
        PatternCounts counts;
        std::uint32_t colour;
    } cases[] = {
        {{5, 5}, kPatternNoneCut},  {{5, 2}, kPatternPartlyCut}, {{5, 0}, kPatternAllCut},
        {{0, 3}, kPatternNoSheets}, {{-1, 0}, kPatternNoSheets}, {{5, 7}, kPatternPartlyCut},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PatternItemColour(c.counts), c.colour)
            << c.counts.Planned << "/" << c.counts.Remaining;
    }
}

}  // namespace
