// The header and status line of the open pattern and the pattern settings on the document.

#include "kerfpilot/editor/patternheader.h"
#include "kerfpilot/editor/planscan.h"

#include <gtest/gtest.h>

#include "kerfpilot/editor/planscan.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "tests/support/tempappfolder.h"

namespace {

// The status-line texts used throughout. The middle entry is a printf-style board format whose
// code field is padded to 16 and each size to 7 with one decimal, each followed by the format's
// own space. So "000001" gets ten pad spaces plus one, and "2440.0" one plus one. The last entry
// is returned unchanged once no pattern is open.
const StatusLineTexts kLineTexts{
    "", "编码:%-16s 长度:%-7.1f 横向余料:%-7.1f 宽度:%-7.1f 纵向余料:%-7.1f", "图案      "};

class Header : public testing::Test {
protected:
    // The pattern path sits under an existing PLAN1 folder, which FillPatternHeader reads the plan
    // and pattern names from. The .ncp file itself is not written here: the tests check whether
    // ApplyPatternSettings saved it.
    void SetUp() override {
        document.AppFolder = folder.Path();
        document.NCDataRoot = folder.Path() / "NCData";
        std::filesystem::create_directories(document.NCDataRoot / "PLAN1");
        document.PatternPath = document.NCDataRoot / "PLAN1" / "P1.ncp";
        document.Pattern.Init(2440, 1220, 4.8, 18, 0, "白橡", 1, 1);
        document.Pattern.Trim = 10;
        document.Pattern.PlannedCount = 5;
        document.Pattern.RemainingCount = 5;
        document.PatternOpen = 1;
    }
    // A sheet with one length cut.
    void CutSheet() {
        // Writes the cut straight into the first board's array and count, so ApplyPatternSettings
        // sees a sheet that already has cuts.
        PatternBoard& sheet = document.Pattern.Boards.front();
        sheet.Cuts[0] = {LengthCut, 1, 800.0};
        sheet.CutCount = 1;
    }
    // Settings that repeat every current pattern value, so a test changes only the fields it is
    // about.
    PatternSettings Settings() const {
        PatternSettings settings(defaults);
        const PatternModel& p = document.Pattern;
        settings.SetValues(p.SheetLength, p.SheetWidth, p.Kerf, p.Thickness, p.KeepGrain,
                           p.Material, p.Trim, p.Utilisation, p.RemainingCount, p.PlannedCount);
        return settings;
    }
    // The question callback counts each call and gives the fixed answer, so asked shows whether
    // ApplyPatternSettings asked at all.
    SettingsApplied Apply(const PatternSettings& settings, bool answer, int& asked) {
        return ApplyPatternSettings(document, settings, [&] {
            ++asked;
            return answer;
        });
    }

    TempAppFolder folder;
    // Members are built in declaration order, so defaults exists before document is constructed
    // from it.
    DefaultSettings defaults;
    CKerfpilotDoc document{defaults};
};

TEST_F(Header, ShowsThePlanAndPatternFromThePathAndTheSheetValues) {
    PatternHeader header;
    ASSERT_TRUE(FillPatternHeader(document, header));
    EXPECT_EQ(header.PlanName, "PLAN1");
    EXPECT_EQ(header.PatternName, "P1");
    EXPECT_EQ(header.SheetLength, "2440.0");
    EXPECT_EQ(header.RemnantWidth, "1220.0");
    EXPECT_EQ(header.Kerf, "4.8");
    EXPECT_EQ(header.Material, "白橡");
    // With no path, the names that cannot be derived keep their old values, as "kept" shows.
    document.PatternPath.clear();
    header.PlanName = "kept";
    FillPatternHeader(document, header);
    EXPECT_EQ(header.PlanName, "kept");
    document.PatternOpen = 0;
    // A closed pattern fills nothing and reports false.
    EXPECT_FALSE(FillPatternHeader(document, header));
}

TEST_F(Header, StatusLineOfABoard) {
    document.Pattern.CurrentBoard = 0;
    // Board -1 stands for the current board, here the uncut sheet, so both remnants equal the
    // sheet's length and width.
    EXPECT_EQ(PatternStatusLine(document, -1, kLineTexts),
              "编码:000001           长度:2440.0  横向余料:2440.0  宽度:1220.0  纵向余料:1220.0 ");
    document.Pattern.Boards.front().Code = "板材一";
    // Three characters padded to sixteen, then the format's own space.
    EXPECT_TRUE(PatternStatusLine(document, 0, kLineTexts)
                    ->starts_with("编码:板材一" + std::string(13 + 1, ' ') + "长度:"));
    document.Pattern.CurrentBoard = -1;
    // Without a current board, -1 gives no line, and so does index 7, which is past the only
    // board.
    EXPECT_FALSE(PatternStatusLine(document, -1, kLineTexts));
    EXPECT_FALSE(PatternStatusLine(document, 7, kLineTexts));
    document.PatternOpen = 0;
    EXPECT_EQ(PatternStatusLine(document, -1, kLineTexts), "图案      ");
}

TEST_F(Header, OnlyTheMaterialChangedKeepsTheCutsWithoutAsking) {
    CutSheet();
    PatternSettings settings = Settings();
    settings.Material = "胡桃";
    // A kerf change of 0.005 is not taken as a change: the kerf stays 4.8 and no question is
    // asked.
    settings.Kerf += 0.005;
    settings.Quantity = 0;
    int asked = 0;
    EXPECT_EQ(Apply(settings, false, asked), SettingsApplied::KeptCuts);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(document.Pattern.Boards.front().CutCount, 1);
    EXPECT_EQ(document.Pattern.Material, "胡桃");
    EXPECT_DOUBLE_EQ(document.Pattern.Kerf, 4.8);
    // Quantity 0 becomes the remaining count, so 5 planned and 0 left show as all cut.
    EXPECT_EQ(document.Pattern.RemainingCount, 0);
    EXPECT_EQ(PatternItemColour({document.Pattern.PlannedCount, 0}), kPatternAllCut);
    EXPECT_TRUE(std::filesystem::exists(document.PatternPath));
}

// Even without cuts, a material change asks the question; "no" leaves the material as it was and
// saves no file.
TEST_F(Header, ABareSheetAsksAndNoChangesNothing) {
    PatternSettings settings = Settings();
    settings.Material = "胡桃";
    int asked = 0;
    EXPECT_EQ(Apply(settings, false, asked), SettingsApplied::None);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(document.Pattern.Material, "白橡");
    EXPECT_FALSE(std::filesystem::exists(document.PatternPath));
}

// Answering yes on a cut sheet replaces it with a single bare board of the new length and trim.
// The counts reset to 1, and the length is stored as the default board length and as the
// document's pattern length.
TEST_F(Header, YesMakesABareSheetOfTheNewSize) {
    CutSheet();
    document.SetCanvasAspect(1.78);
    PatternSettings settings = Settings();
    settings.Length = 2800;
    settings.Trim = 15;
    int asked = 0;
    EXPECT_EQ(Apply(settings, true, asked), SettingsApplied::BareSheet);
    const PatternModel& pattern = document.Pattern;
    ASSERT_EQ(pattern.Boards.size(), 1u);
    EXPECT_EQ(pattern.Boards.front().Code, "000001");
    EXPECT_EQ(pattern.Boards.front().CutCount, 0);
    EXPECT_DOUBLE_EQ(pattern.SheetLength, 2800);
    EXPECT_EQ(pattern.PlannedCount, 1);
    EXPECT_EQ(pattern.RemainingCount, 1);
    EXPECT_DOUBLE_EQ(pattern.Trim, 15);
    EXPECT_FLOAT_EQ(defaults.DefaultBoardLength, 2800.0f);
    EXPECT_DOUBLE_EQ(document.PatternLength, 2800);
    EXPECT_TRUE(std::filesystem::exists(document.PatternPath));
}

}  // namespace
