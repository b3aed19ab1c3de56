// The run's position file: what it keeps, what it refuses, and which group a station cut off
// goes on with.

#include "kerfpilot/cutting/runposition.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/tempappfolder.h"

namespace {

// Six groups, 4 of 10 sheets left, two a load, the run over all groups.
CuttingJob SixGroups() {
    CuttingJob job(4.8);
    job.ready = 1;
    job.groups.resize(6);
    job.groupCount = 6;
    job.continuousCount = 5;
    job.totalSheets = 10;
    job.remainingSheets = 4;
    job.sheetsPerLoad = 2;
    return job;
}

TEST(RunPosition, WrittenAndReadBackWithAChinesePath) {
    const TempAppFolder folder;
    const RunPosition position{folder.Path() / "NCData" / "计划" / "P1.ncp", 4, 2, 6, 1, 3, 2};
    const auto file = RunPositionPath(folder.Path());
    ASSERT_TRUE(WriteRunPosition(file, position));
    EXPECT_EQ(ReadRunPosition(file), position);
    EXPECT_EQ(ReadRunPosition(folder.Path() / "missing.txt"), std::nullopt);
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
