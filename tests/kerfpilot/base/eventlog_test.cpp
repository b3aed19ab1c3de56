/*
 * Tests the event-log helpers. FormatLogLine builds "date_time number text" lines, LogFileName
 * names a log by its start time, and StartsWithLogTime recognises a line by its timestamp prefix.
 * AppendLogLine adds one CRLF-ended line in the ANSI code page, creating the file and its folder
 * when missing. The fixture sets TZ to UTC so local-time output is the same on every machine.
 */
#include "kerfpilot/base/eventlog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/support/tempappfolder.h"

namespace {

// 2011-05-03 14:05:09 in the time zone the tests set.
constexpr std::time_t kStart = 1304431509;

class EventLog : public ::testing::Test {
protected:
    void SetUp() override {
        // The change to TZ takes effect only after tzset, so it has to run before any formatting.
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

TEST_F(EventLog, FormatsTheLineAndTheFileName) {
    EXPECT_EQ(FormatLogLine(kStart, 0, "系统启动！"), "2011/05/03_14:05:09 0 系统启动！");
    EXPECT_EQ(FormatLogLine(kStart, 1, "a  b "), "2011/05/03_14:05:09 1 a  b ");
    EXPECT_EQ(LogFileName(kStart), "2011_05_03_14_05_09.log");
}

TEST_F(EventLog, AnEventIsOneLineWhateverItsTextHolds) {
    // A "\r\n" pair becomes one space, and a lone "\r" or "\n" one space each: "共3个\r\n失败" gives
    // "共3个 失败".
    EXPECT_EQ(FormatLogLine(kStart, 1, "完成！\n共3个\r\n失败：\r/a.csv\n"),
              "2011/05/03_14:05:09 1 完成！ 共3个 失败： /a.csv ");
}

TEST_F(EventLog, KnowsALineByItsTime) {
    EXPECT_TRUE(StartsWithLogTime("2011/05/03_14:05:09 0 系统启动！"));
    EXPECT_TRUE(StartsWithLogTime(FormatLogLine(kStart, 1, "")));
    EXPECT_TRUE(StartsWithLogTime("2011/05/03_14:05:09"));
    // Rejected lines include a cut-off time, a space in place of the underscore, an unpadded
    // month, and a time followed by anything other than a space or the end.
    for (const char* line :
         {"", "共选择导入3个第三方图案", "2011/05/03_14:05:0", "2011/05/03 14:05:09 0 x",
          "2011/5/03_14:05:09 0 x", "2011/05/03_14:05:09x", "NCData/PLAN1/a.csv"}) {
        EXPECT_FALSE(StartsWithLogTime(line)) << line;
    }
}

TEST_F(EventLog, AppendsInTheAnsiCodePageWithCrLf) {
    TempAppFolder folder;
    const auto logFile = folder.WriteFile("log/run.log", "first\r\n");
    EXPECT_TRUE(AppendLogLine(logFile, "板材 1"));
    EXPECT_TRUE(AppendLogLine(logFile, "ก"));  // no GBK mapping
    // A character with no GBK mapping is written as '#'; the existing content stays ahead of the
    // new lines.
    EXPECT_EQ(ReadFileBytes(logFile), "first\r\n\xB0\xE5\xB2\xC4 1\r\n#\r\n");
}

TEST_F(EventLog, StartsAMissingFileAndFolder) {
    TempAppFolder folder;
    const auto logFile = folder.Path() / "log" / "run.log";
    EXPECT_TRUE(AppendLogLine(logFile, "x"));
    EXPECT_EQ(ReadFileBytes(logFile), "x\r\n");

    folder.WriteFile("blocked", "a file where the log folder should be");
    // A file standing where the log folder belongs makes the append return false.
    EXPECT_FALSE(AppendLogLine(folder.Path() / "blocked" / "run.log", "x"));
}

}  // namespace
