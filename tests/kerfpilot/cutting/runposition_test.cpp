// The run's position file: what it keeps, what it refuses, and which group a station cut off
// goes on with.

#include "kerfpilot/cutting/runposition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>

#include "tests/kerfpilot/cutting/runjob.h"
#include "tests/support/readonlyfolder.h"
#include "tests/support/tempappfolder.h"

namespace {

namespace fs = std::filesystem;

// Six groups, 4 of 10 sheets left, two a load, the run over all groups.
CuttingJob SixGroups() {
    return RunOverGroups(6, 4);
}

TEST(RunPosition, WrittenAndReadBackWithAChinesePath) {
    const TempAppFolder folder;
    const auto file = RunPositionPath(folder.Path());
    const fs::path pattern = folder.Path() / "NCData" / "计划" / "P1.ncp";
    for (const RunPosition& position :
         {RunPosition{pattern, 4, 2, 6, 1, 3, 2},
          RunPosition{pattern, 4, 2, 6, 1, 3, 4, true, 1234},
          RunPosition{pattern, 4, 2, 6, 1, 3, 4, true, -1, "P1 第5组", "LBL-A1"},
          RunPosition{pattern, 4, 2, 6, 1, 3, 0, false, -1, "", "", 4}}) {
        ASSERT_TRUE(WriteRunPosition(file, position));
        EXPECT_EQ(ReadRunPosition(file), position);
    }
    EXPECT_EQ(ReadRunPosition(folder.Path() / "missing.txt"), std::nullopt);
    // A file of a station that kept no labels owes none.
    EXPECT_EQ(ReadRunPosition(folder.WriteFile("ini/runposition.txt",
                                               "pattern=/p.ncp\nremaining=4\nsheetsperload=2\n"
                                               "groups=6\nstart=0\ncontinuous=5\nlastcut=2\n")),
              (RunPosition{"/p.ncp", 4, 2, 6, 0, 5, 2}));
    // One that kept no printer owes its labels to the run's printer as it is now.
    EXPECT_EQ(ReadRunPosition(folder.WriteFile("ini/runposition.txt",
                                               "pattern=/p.ncp\nremaining=4\nsheetsperload=2\n"
                                               "groups=6\nstart=0\ncontinuous=5\nlastcut=2\n"
                                               "labelsowed=1\nlabelbytes=-1\nlabeljob=T\n")),
              (RunPosition{"/p.ncp", 4, 2, 6, 0, 5, 2, true, -1, "T"}));
}

// Texts with line breaks and backslashes (a printer's name, the job's title, the pattern's path)
// keep the file's lines and read back as they were.
TEST(RunPosition, TextsWithLineBreaksReadBackAsTheyWere) {
    const TempAppFolder folder;
    const auto file = RunPositionPath(folder.Path());
    const struct {
        std::string pattern, title, printer;
    } cases[] = {
        {"/NCData/计划/P1.ncp", "P1 第5组", "LBL\nlastcut=5"},
        {"/NCData/计划/P1.ncp", "P1\r\n第5组", "LBL\\n\\"},
        {"/NCData/计\n划/P\\1.ncp", "\\", "\n"},
    };
    for (const auto& c : cases) {
        const RunPosition position{c.pattern, 4, 2, 6, 1, 3, 4, true, -1, c.title, c.printer};
        ASSERT_TRUE(WriteRunPosition(file, position));
        EXPECT_EQ(ReadRunPosition(file), position) << c.printer;
        const std::string bytes = ReadFileBytes(file);
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 12) << bytes;
        EXPECT_EQ(bytes.find('\r'), std::string::npos) << bytes;
    }
    // A backslash of an earlier version's file before any other character is itself.
    EXPECT_EQ(ReadRunPosition(folder.WriteFile("ini/runposition.txt",
                                               "pattern=/a\\b.ncp\nremaining=4\nsheetsperload=2\n"
                                               "groups=6\nstart=0\ncontinuous=5\nlastcut=2\n")),
              (RunPosition{"/a\\b.ncp", 4, 2, 6, 0, 5, 2}));
}

TEST(RunPosition, ADamagedFileIsNoPosition) {
    const TempAppFolder folder;
    const std::string good =
        "pattern=/p.ncp\nremaining=4\nsheetsperload=2\ngroups=6\nstart=0\ncontinuous=5\n";
    for (const std::string& bytes : {
             good,                           // lastcut missing
             good + "lastcut=2x\n",          // not a number
             good + "lastcut=\n",            // empty number
             good + "lastcut=2\nstart=1\n",  // a key twice
             good + "lastcut=2\nspeed=3\n",  // an unknown key
             good + "lastcut=2\nno equals sign\n",
             good + "lastcut=2\nlabelsowed=2\n",      // owed is 0 or 1
             good + "lastcut=2\nlabelbytes=-2\n",     // a size or -1
             good + "lastcut=2\nservedrequest=-2\n",  // a group or -1
             good + "lastcut=2\nservedrequest=6\n",   // no group of the six
             good + "lastcut=99999999999\n",          // no int
             std::string("pattern=\nremaining=4\nsheetsperload=2\ngroups=6\nstart=0\n"
                         "continuous=5\nlastcut=2\n"),  // no pattern
             std::string(),
         }) {
        const auto file = folder.WriteFile("ini/runposition.txt", bytes);
        EXPECT_EQ(ReadRunPosition(file), std::nullopt) << bytes;
    }
    EXPECT_NE(ReadRunPosition(folder.WriteFile("ini/runposition.txt", good + "lastcut=2\n")),
              std::nullopt);
}

TEST(RunPosition, TheNextGroupIsTheFirstOfTheLoadNotYetCut) {
    const CuttingJob job = SixGroups();
    struct Case {
        const char* name;
        RunPosition position;
        std::optional<int> next;
    };
    const Case cases[] = {
        {"in the middle of the load", {"p", 4, 2, 6, 0, 5, 2}, 3},
        {"none of the load cut", {"p", 4, 2, 6, 0, 5, -1}, 0},
        {"a run begun at group 3", {"p", 4, 2, 6, 2, 3, 1}, 2},
        {"the load's last group cut", {"p", 4, 2, 6, 0, 5, 5}, std::nullopt},
        {"another load", {"p", 6, 2, 6, 0, 5, 2}, std::nullopt},
        {"other groups", {"p", 4, 2, 7, 0, 5, 2}, std::nullopt},
        {"a run past the groups", {"p", 4, 2, 6, 2, 4, 3}, std::nullopt},
        {"a group before the run", {"p", 4, 2, 6, 2, 3, 0}, std::nullopt},
        {"no sheets a load", {"p", 4, 0, 6, 0, 5, 2}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextGroupToCut(c.position, job), c.next) << c.name;
    }
    CuttingJob done = job;
    done.remainingSheets = 0;
    EXPECT_EQ(NextGroupToCut({"p", 0, 2, 6, 0, 5, 2}, done), std::nullopt);
}

// Every number of a damaged or hostile file is checked against the job before any sum of them:
// none of these names a group, and none overflows.
TEST(RunPosition, NumbersOutOfTheJobsRangeAreNoPosition) {
    const CuttingJob job = SixGroups();
    const RunPosition good{"p", 4, 2, 6, 1, 3, 2};
    ASSERT_EQ(NextGroupToCut(good, job), 3);
    int RunPosition::*const fields[] = {
        &RunPosition::RemainingSheets, &RunPosition::SheetsPerLoad,   &RunPosition::GroupCount,
        &RunPosition::StartGroup,      &RunPosition::ContinuousCount, &RunPosition::LastGroupCut,
    };
    for (int RunPosition::*field : fields) {
        for (const int value : {INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1}) {
            RunPosition position = good;
            position.*field = value;
            for (const bool owed : {false, true}) {
                position.LabelsOwed = owed;
                EXPECT_EQ(NextGroupToCut(position, job), std::nullopt) << value << " " << owed;
                CuttingJob untouched = job;
                EXPECT_FALSE(ResumeRun(position, untouched));
            }
        }
    }
    // More sheets a load than the pattern has.
    EXPECT_EQ(NextGroupToCut({"p", 4, 11, 6, 1, 3, 2}, job), std::nullopt);
}

TEST(RunPosition, LabelsOwedForTheLoadsLastGroupGoOnWithTheNextLoad) {
    CuttingJob job = SixGroups();
    const RunPosition owed{"p", 4, 2, 6, 1, 4, 5, true, 0};
    ASSERT_TRUE(ResumeRun(owed, job));
    EXPECT_EQ(job.currentGroup, 1);
    EXPECT_EQ(job.remainingSheets, 4);  // counted off once the labels are out
    EXPECT_EQ(InterruptedRunText(owed, job, "P"),
              "上次加工停在：图案 P，第 7-8 块板已加工完第 6 组，本次从第 2 组开始。");
    CuttingJob middle = SixGroups();
    ASSERT_TRUE(ResumeRun({"p", 4, 2, 6, 1, 4, 2, true, 0}, middle));
    EXPECT_EQ(middle.currentGroup, 3);
}

// A pattern's cutting information cleared: the file goes when it keeps that pattern's position
// or one of that plan's; another pattern's stays.
TEST(RunPosition, ForgottenForItsPatternOrItsPlan) {
    const TempAppFolder folder;
    const auto file = RunPositionPath(folder.Path());
    const fs::path plan = folder.Path() / "NCData" / "PLAN1";
    fs::create_directories(plan);
    folder.WriteFile("NCData/PLAN1/P1.ncp", "x");
    folder.WriteFile("NCData/PLAN1/P2.ncp", "x");
    const RunPosition position{plan / "P1.ncp", 4, 2, 6, 1, 3, 2};
    for (const fs::path& cleared : {plan / "P1.ncp", plan}) {
        ASSERT_TRUE(WriteRunPosition(file, position));
        ForgetRunPosition(file, plan / "P2.ncp");
        ForgetRunPosition(file, folder.Path() / "NCData" / "PLAN2");
        EXPECT_TRUE(fs::exists(file));
        ForgetRunPosition(file, cleared);
        EXPECT_FALSE(fs::exists(file)) << cleared;
    }
}

// A position in a folder the station cannot write may be stale: it is not proposed. One that
// could not be written is removed where the folder allows it; a folder in its place stays.
TEST(RunPosition, OnlyAPositionTheStationCouldKeepIsRead) {
    const TempAppFolder folder;
    const auto file = RunPositionPath(folder.Path());
    ASSERT_TRUE(WriteRunPosition(file, {"p", 4, 2, 6, 1, 3, 2}));
    EXPECT_NE(ReadKeptRunPosition(file), std::nullopt);
    fs::permissions(folder.Path(), fs::perms::group_exec, fs::perm_options::add);
    fs::permissions(file, fs::perms::group_read, fs::perm_options::add);
    {
        const ReadOnlyFolder readOnly(file.parent_path());
        EXPECT_NE(ReadRunPosition(file), std::nullopt);
        EXPECT_EQ(ReadKeptRunPosition(file), std::nullopt);
    }
    RemoveStaleRunPosition(file);
    EXPECT_FALSE(fs::exists(file));
    fs::create_directories(file / "inside");
    RemoveStaleRunPosition(file);
    EXPECT_TRUE(fs::is_directory(file / "inside"));
    EXPECT_EQ(ReadKeptRunPosition(file), std::nullopt);
}

TEST(RunPosition, AResumedRunGoesOnWithItsLoadAndSaysWhereItStopped) {
    CuttingJob job = SixGroups();
    job.remainingSheets = 3;
    const RunPosition position{"p", 3, 2, 6, 1, 4, 2};
    ASSERT_TRUE(ResumeRun(position, job));
    EXPECT_EQ(job.startGroup, 1);
    EXPECT_EQ(job.continuousCount, 4);
    EXPECT_EQ(job.currentGroup, 3);
    EXPECT_EQ(job.sheetsPerLoad, 2);
    EXPECT_EQ(InterruptedRunText(position, job, "PLAN1_P1"),
              "上次加工停在：图案 PLAN1_P1，第 8-9 块板已加工完第 3 组，本次从第 4 组开始。");
    job.remainingSheets = 1;
    EXPECT_EQ(InterruptedRunText({"p", 1, 2, 6, 1, 4, 0}, job, "P"),
              "上次加工停在：图案 P，第 10 块板尚未加工完任何一组，本次从第 2 组开始。");

    CuttingJob untouched = SixGroups();
    EXPECT_FALSE(ResumeRun({"p", 4, 2, 6, 0, 5, 5}, untouched));
    EXPECT_EQ(untouched.currentGroup, 0);
}

}  // namespace
