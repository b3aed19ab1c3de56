/*
 * Checks the readers of the PLC signal and marker lists. Each line's code gives an index of byte
 * times eight plus bit, and the text after the second word becomes the line's text. A bad code, a
 * code with the other file's letter, an out-of-range byte or bit, or a repeated code drops the
 * line. A missing file gives an empty list, and the marker reader also sets Hold from a trailing
 * mode word.
 */
#include "kerfpilot/plc/signallists.h"

#include <gtest/gtest.h>

#include "platform/text/encoding.h"
#include "tests/support/tempappfolder.h"

namespace {

TEST(SignalList, KeepsValidLinesInFileOrder) {
    TempAppFolder folder;
    // The site writes its lists in the ANSI code page.
    const auto file =
        folder.WriteFile("I.txt", text::Utf8ToCodePage("I157 I15.7 急停 按钮\r\n"
                                                       "\r\n"
                                                       "  I00 I0.0 启动  \r\n"
                                                       "I0.0 I0.0 code with a point\r\n"
                                                       "Q83 Q8.3 the other file's letter\r\n"
                                                       "I167 I16.7 no byte 16\r\n"
                                                       "I08 I0.8 no bit 8\r\n"
                                                       "I1 short\r\n"
                                                       "I00 I0.0 repeated\r\n"
                                                       "I12 I1.2\r\n"
                                                       "I13\r\n"
                                                       "I1471 I14.7 first three characters\r\n"
                                                       "I20\tI2.0 a tab is no separator\r\n"));
    const auto signals = ReadSignalList(file, 'I');
    // Six lines remain: the blank line, the pointed code, the Q line, byte 16, bit 8, the short
    // code and the repeated I00 are dropped, and the first I00 is kept.
    ASSERT_EQ(signals.size(), 6u);
    EXPECT_EQ(signals[0].Index, 15 * 8 + 7);
    EXPECT_EQ(signals[0].Text, "急停 按钮");  // inner spaces kept
    EXPECT_EQ(signals[1].Index, 0);
    EXPECT_EQ(signals[1].Text, "启动");
    // I12 gives 1 * 8 + 2 = 10.
    EXPECT_EQ(signals[2].Index, 10);
    EXPECT_EQ(signals[2].Text, "");  // nothing after the second word
    EXPECT_EQ(signals[3].Index, 11);
    EXPECT_EQ(signals[3].Text, "I13");  // the code alone shows itself
    EXPECT_EQ(signals[4].Index, 12);    // "I1471" is read as I14: I1.4
    EXPECT_EQ(signals[4].Text, "first three characters");
    // A tab does not end the code: "I20\tI2.0" is a long code read as I2.0, "a" its second word.
    EXPECT_EQ(signals[5].Index, 16);
    EXPECT_EQ(signals[5].Text, "tab is no separator");
}

TEST(SignalList, ReadsUtf16AndTheOutputLetter) {
    TempAppFolder folder;
    const auto file =
        folder.WriteFile("Q.txt", std::string("\xFF\xFEQ\0008\0003\0 \0x\0 \0y\0", 16));
    const auto signals = ReadSignalList(file, 'Q');
    ASSERT_EQ(signals.size(), 1u);
    // Output codes count their index the same way as inputs, byte times eight plus bit.
    EXPECT_EQ(signals[0].Index, 67);
    EXPECT_EQ(signals[0].Text, "y");
    EXPECT_TRUE(ReadSignalList(folder.Path() / "I.txt", 'I').empty());  // missing
}

TEST(MarkerList, TextRunsToTheLastSpaceBeforeTheModeWord) {
    TempAppFolder folder;
    const auto file =
        folder.WriteFile("M.txt", text::Utf8ToCodePage("M03 M0.3 调机 选择 TOGGLE\r\n"
                                                       "M317 M31.7 点动 crawl\r\n"
                                                       "M04 M0.4 TOGGLE\r\n"
                                                       "M05 M0.5\r\n"
                                                       "M06\r\n"
                                                       "M320 M32.0 no byte 32 TOGGLE\r\n"
                                                       "M03 M0.3 repeated TOGGLE\r\n"
                                                       "M10 M1.0 x CRAWLING\r\n"));
    const auto markers = ReadMarkerList(file);
    // Only M03, M317 and M10 remain: a mode word with no text before it, a line without a third
    // word, byte 32 and the repeated M03 drop their lines.
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_EQ(markers[0].Index, 3);
    EXPECT_EQ(markers[0].Text, "调机 选择");
    EXPECT_FALSE(markers[0].Hold);
    // M317 gives 31 * 8 + 7 = 255; byte 32 is already refused.
    EXPECT_EQ(markers[1].Index, 255);
    EXPECT_EQ(markers[1].Text, "点动");
    EXPECT_TRUE(markers[1].Hold);
    EXPECT_EQ(markers[2].Index, 8);
    // The line ending in CRAWLING keeps Hold false.
    EXPECT_FALSE(markers[2].Hold);
    EXPECT_TRUE(ReadMarkerList(folder.Path() / "none.txt").empty());
}

}  // namespace
