/*
 * Checks how status words become display lines, how a format read from a file is accepted only
 * when it holds a single integer conversion, how running time and the clock are formatted, and how
 * log lines are split and replayed into rows. StatusWords remembers the last word it reported, so
 * its change methods return a line on the first call and afterwards only when the word changes.
 * ReadLogReplay reports to a progress object, which can stop it early.
 */
#include "kerfpilot/controls/statustexts.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "kerfpilot/base/workprogress.h"
#include "kerfpilot/controls/logrow.h"
#include "platform/text/encoding.h"
#include "tests/support/tempappfolder.h"

namespace {

const std::vector<std::string> kErrorTexts{"", "急停", "气压低"};
const std::vector<std::string> kWorkStateTexts{"待机", "锯切"};

TEST(StatusWords, FaultLineIsWrittenFirstThenOnlyWhenItsWordChanges) {
    StatusWords words;
    // The first call reports even word 0, since nothing has been shown yet.
    const auto first = words.FaultChange(0, kErrorTexts, kBuiltInStatusFormats);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Text, "故障：无");
    EXPECT_FALSE(words.FaultChange(0, kErrorTexts, kBuiltInStatusFormats));
    const auto fault = words.FaultChange(2, kErrorTexts, kBuiltInStatusFormats);
    ASSERT_TRUE(fault);
    // The number fills at least four columns, left-aligned, before its text; the condition is the
    // line without its prefix.
    EXPECT_EQ(fault->Text, "故障：2   气压低");
    EXPECT_EQ(fault->Condition, "2   气压低");
    EXPECT_TRUE(fault->IsFault);
    EXPECT_FALSE(words.FaultChange(2, kErrorTexts, kBuiltInStatusFormats));
    const auto cleared = words.FaultChange(0, kErrorTexts, kBuiltInStatusFormats);
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->Text, "故障：无");
    EXPECT_FALSE(cleared->IsFault);
}

TEST(StatusWords, AFaultWithoutATextLineStillShowsItsNumber) {
    StatusWords words;
    for (const std::uint16_t word : {3, 65535}) {
        const auto fault = words.FaultChange(word, kErrorTexts, kBuiltInStatusFormats);
        ASSERT_TRUE(fault) << word;
        // Word 3 has no text line, so its padded number stands alone; 65535 already takes more
        // than four columns and gets no padding.
        EXPECT_EQ(fault->Text, word == 3 ? "故障：3   " : "故障：65535");
        EXPECT_TRUE(fault->IsFault);
    }
}

TEST(StatusWords, WorkStateLineAppendsItsTextWhenThereIsOne) {
    StatusWords words;
    EXPECT_EQ(words.WorkStateChange(1, kWorkStateTexts, kBuiltInStatusFormats),
              "当前工作状态：1   锯切");
    EXPECT_EQ(words.WorkStateChange(7, kWorkStateTexts, kBuiltInStatusFormats),
              "当前工作状态：7   ");
    EXPECT_FALSE(words.WorkStateChange(7, kWorkStateTexts, kBuiltInStatusFormats));
}

TEST(StatusWords, TheSecondStateWordsTextOrTheNormalTextEndsTheLine) {
    const std::vector<std::string> texts1994{"", "排料中"};
    // Word 1 has a text and gives the separator and that text; word 0, whose text is empty, and
    // word 2, beyond the list, give the normal text.
    EXPECT_EQ(SecondStateText({1, &texts1994, "正常"}), "  ||  排料中");
    for (const std::uint16_t word : {0, 2}) {
        EXPECT_EQ(SecondStateText({word, &texts1994, "正常"}), "正常") << word;
    }
}

TEST(StatusFormats, AFormatFromAFileMustHoldOneIntegerConversion) {
    EXPECT_EQ(FormatOneNumber("Fault: %-4d!", "F%d", 7), "Fault: 7   !");
    EXPECT_EQ(FormatOneNumber("100%% %05d", "F%d", 7), "100% 00007");
    // A width and a precision of 99 are accepted; every case below falls back to the built-in
    // format with the number.
    EXPECT_EQ(FormatOneNumber("%-99.99d", "F%d", 7).size(), 99u);
    for (const char* unsafe :
         {"%s", "%d %d", "no number", "%n", "%-4.2f", "%*d", "%", "%999999999d", "%.100d"}) {
        EXPECT_EQ(FormatOneNumber(unsafe, "F%d", 7), "F7") << unsafe;
    }
}

TEST(StatusClocks, RunningTimeShowsDaysThenTwoDigitFields) {
    // 86400 + 2 * 3600 + 3 * 60 + 4 seconds is one day, 2 hours, 3 minutes and 4 seconds; an end
    // before the start shows zero.
    EXPECT_EQ(FormatRunningTime(1000, 1000 + 86400 + 2 * 3600 + 3 * 60 + 4), "1:02:03:04");
    EXPECT_EQ(FormatRunningTime(1000, 1000), "0:00:00:00");
    EXPECT_EQ(FormatRunningTime(1000, 900), "0:00:00:00");
    // The clock formats local time, so the zone is pinned to UTC for the expected text to hold.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(FormatClock(1304431509), "2011/05/03 14:05:09");
}

TEST(LogRows, SplitIntoTimeCodeAndTheWholeText) {
    using Cells = std::vector<std::string>;
    EXPECT_EQ(SplitLogRow("2011/05/03_14:05:09 0 系统启动！"),
              (Cells{"2011/05/03_14:05:09", "0", "系统启动！"}));
    // Only the first two spaces split the line; the text keeps its inner and trailing spaces.
    EXPECT_EQ(SplitLogRow("t 1 a  b "), (Cells{"t", "1", "a  b "}));
    EXPECT_EQ(SplitLogRow("nospaces"), (Cells{"nospaces"}));
    EXPECT_EQ(SplitLogRow("t 1"), (Cells{"t", "1"}));
    EXPECT_EQ(SplitLogRow("   "), Cells{});
}

// Stops the work at its first update.
class StopAtOnce : public WorkProgress {
public:
    bool Update(long long done, long long total, std::string_view) override {
        ++updates;
        EXPECT_LE(done, total);
        return false;
    }
    int updates = 0;
};

TEST(LogReplay, ABinaryFileIsNoLogAndReadsNothing) {
    TempAppFolder folder;
    LogReplayRows rows;
    rows.Append("kept");
    UnwatchedWork unwatched;
    // Bytes that include a zero byte are not text, and a missing file is not opened; neither
    // touches the row appended before.
    EXPECT_EQ(
        ReadLogReplay(folder.WriteFile("a.log", std::string("ELF\0\x01\x02", 6)), rows, unwatched),
        LogReplayRead::NotText);
    EXPECT_EQ(ReadLogReplay(folder.Path() / "gone.log", rows, unwatched), LogReplayRead::NotOpened);
    EXPECT_EQ(rows.RowCount(), 1u);
}

// An older log holds an event's text over several lines: they read as the event's row again.
TEST(LogReplay, ALineWithoutATimeJoinsTheRowBeforeIt) {
    TempAppFolder folder;
    const std::string log =
        "note without a time\r\n"
        "2011/05/03_14:05:09 0 系统启动！\r\n"
        "2011/05/03_14:06:00 1 导入第三方图案文件完成！\r\n"
        "共选择导入2个第三方图案，1成功，1失败！\r\n"
        "\r\n"
        "/data/a.csv\r\n"
        "2011/05/03_14:06:00 1 /data/a.csv\r\n";
    LogReplayRows rows;
    UnwatchedWork unwatched;
    ASSERT_EQ(
        ReadLogReplay(folder.WriteFile("old.log", text::Utf8ToCodePage(log)), rows, unwatched),
        LogReplayRead::Read);
    // The first line has no row to join, so it becomes its own row; the blank line adds nothing,
    // and the two lines after the import join its text with single spaces.
    ASSERT_EQ(rows.RowCount(), 4u);
    // Column 1 holds the time and column 3 the text, so the lone first word lands in the time
    // column.
    EXPECT_EQ(rows.Cell(0, 1), "note");
    EXPECT_EQ(rows.Cell(2, 1), "2011/05/03_14:06:00");
    EXPECT_EQ(rows.Cell(2, 3),
              "导入第三方图案文件完成！ 共选择导入2个第三方图案，1成功，1失败！ /data/a.csv");
    EXPECT_EQ(rows.Cell(3, 3), "/data/a.csv");
}

// However many lines join it, a row stays within what its cells can address.
TEST(LogReplay, AJoinedRowEndsAtItsLongestLength) {
    LogReplayRows rows;
    rows.Append("2011/05/03_14:06:00 1 x");
    for (int i = 0; i < 100; ++i) {
        rows.Append(std::string(1000, 'y'));
    }
    rows.Append("2011/05/03_14:07:00 1 z");
    ASSERT_EQ(rows.RowCount(), 2u);
    // The joined text is cut so that it and the 22 characters of time, code and two spaces before
    // it come to 65535.
    EXPECT_EQ(rows.Cell(0, 3).size(), 65535u - 22u);
    EXPECT_EQ(rows.Cell(1, 3), "z");
}

TEST(LogReplay, StoppedItKeepsTheLinesReadSoFar) {
    TempAppFolder folder;
    std::string log;
    for (int i = 0; i < 5000; ++i) {
        log += "2011/05/03_14:05:09 0 line\r\n";
    }
    LogReplayRows rows;
    StopAtOnce stop;
    // Stopped at its first update, the read keeps some rows but not all, and the last kept row is
    // whole.
    EXPECT_EQ(ReadLogReplay(folder.WriteFile("big.log", log), rows, stop), LogReplayRead::Stopped);
    EXPECT_EQ(stop.updates, 1);
    EXPECT_GT(rows.RowCount(), 0u);
    EXPECT_LT(rows.RowCount(), 5000u);
    EXPECT_EQ(rows.Cell(rows.RowCount() - 1, 3), "line");
}

}  // namespace
