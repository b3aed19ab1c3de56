/*
 * Tests the label printer library's training output: each printed label becomes a PNG picture, and
 * each call a trace line, in a folder the fixture asks for. PrinterOutput points the library at
 * "out" under a temporary app folder for as long as the test runs. StartLabel opens a port and
 * sets the label size. PrintAndRead or PrintAndKeep then print, close the port and take the newest
 * picture. The tests count its black dots, decode its barcodes or compare the trace.
 */
#include "platform/postek/winpsk.h"

#include <gtest/gtest.h>

#include "platform/text/encoding.h"
#include "tests/platform/postek/labelpicture.h"
#include "tests/support/tempappfolder.h"

namespace {

const uint16_t kArial[] = {'A', 'r', 'i', 'a', 'l', 0};

class WinPsk : public ::testing::Test {
protected:
    TempAppFolder folder_;
    // Members are built in declaration order, so folder_ exists before output_ takes a path inside
    // it; swapping the two would build output_ from a folder not yet made.
    PrinterOutput output_{folder_.Path() / "out"};

    // Opens a port with a label of the given size in dots.
    void StartLabel(int width, int height) {
        ASSERT_EQ(OpenPort("POSTEK G-3106"), 0);
        ASSERT_EQ(PTK_ClearBuffer(), 0);
        ASSERT_EQ(PTK_SetLabelHeight(height, 20), 0);
        ASSERT_EQ(PTK_SetLabelWidth(width), 0);
    }

    LabelPicture PrintAndRead() {
        EXPECT_EQ(PTK_PrintLabel(1, 1), 0);
        ClosePort();
        const auto pictures = output_.Pictures();
        // A print that wrote no picture gives an empty picture, so the callers' size checks fail
        // instead of calling back() on an empty list.
        return pictures.empty() ? LabelPicture{} : ReadLabelPicture(pictures.back());
    }

    std::filesystem::path PrintAndKeep() {
        EXPECT_EQ(PTK_PrintLabel(1, 1), 0);
        ClosePort();
        const auto pictures = output_.Pictures();
        return pictures.empty() ? std::filesystem::path{} : pictures.back();
    }
};

TEST_F(WinPsk, LinesAreFilledOnALabelOfTheSetSize) {
    StartLabel(705, 470);
    ASSERT_EQ(PTK_DrawLineOr(10, 20, 100, 3), 0);
    ASSERT_EQ(PTK_DrawLineOr(700, 460, 50, 50), 0);  // clipped at the label's edge
    const LabelPicture picture = PrintAndRead();
    ASSERT_EQ(picture.Width, 705);
    ASSERT_EQ(picture.Height, 470);
    // The first line gives 100 × 3 = 300 dots. The second, 50 × 50 from (700, 460), is clipped to
    // 705 − 700 = 5 dots wide by 470 − 460 = 10 tall, which adds 50.
    EXPECT_EQ(picture.BlackDotsIn(0, 0, 705, 470), 100 * 3 + 5 * 10);
    EXPECT_TRUE(picture.IsBlack(10, 20));
    EXPECT_FALSE(picture.IsBlack(110, 20));
}

TEST_F(WinPsk, ChineseTextIsDrawnInItsBoxAndDirection) {
    const std::string text = text::Utf8ToCodePage("板材编号");
    StartLabel(600, 400);
    ASSERT_EQ(PTK_DrawTextTrueTypeW(20, 30, 40, 0, kArial, 1, 400, 0, 0, 0, "1", text.c_str()), 0);
    ASSERT_EQ(PTK_DrawTextTrueTypeW(300, 100, 40, 0, kArial, 2, 400, 0, 0, 0, "2", text.c_str()),
              0);
    const LabelPicture picture = PrintAndRead();
    ASSERT_EQ(picture.Width, 600);
    // The height is the cell, ascent and descent, as on the screen: four characters of an em of
    // 34 dots run about 136 dots to the right of (20, 30), and nothing leaves the cell...
    EXPECT_GT(picture.BlackDotsIn(20, 30, 160, 70), 400);
    // These three areas border the upright text's cell on its left, below and to its right, so ink
    // there means the text left its cell.
    EXPECT_EQ(picture.BlackDotsIn(0, 0, 20, 400), 0);
    EXPECT_EQ(picture.BlackDotsIn(0, 70, 300, 100), 0);
    EXPECT_EQ(picture.BlackDotsIn(160, 0, 300, 100), 0);
    // ...and, turned a quarter counter-clockwise, about 136 dots down from (300, 100).
    EXPECT_GT(picture.BlackDotsIn(300, 100, 340, 240), 400);
    EXPECT_EQ(picture.BlackDotsIn(340, 100, 600, 400), 0);
    EXPECT_EQ(picture.BlackDotsIn(300, 240, 600, 400), 0);
}

TEST_F(WinPsk, BarcodesReadBackAsTheirData) {
    StartLabel(900, 600);
    ASSERT_EQ(PTK_DrawBarcode(40, 40, 0, "E30", 4, 8, 120, 'B', "0123456789128"), 0);
    ASSERT_EQ(PTK_DrawBarcode(600, 60, 1, "1", 4, 8, 120, 'N', "KP-2440"), 0);
    const auto picture = PrintAndKeep();
    EXPECT_EQ(DecodeBarcodes(picture), (std::vector<std::string>{"0123456789128", "KP-2440"}));
}

TEST_F(WinPsk, EverySymbologyOfTheTableDrawsDigitData) {
    // The table's type codes without "P", which takes its own five-digit data below, plus "ZZ",
    // which no symbology has; the next test shows such a code printing as Code 128.
    const std::vector<std::string> codes = {"2U",  "2M", "3",  "3E",  "1A",  "1B",  "1C",  "1",
                                            "0",   "9",  "K",  "E80", "E30", "UA0", "UE0", "E32",
                                            "E35", "1F", "1G", "1H",  "1E",  "ZZ"};
    StartLabel(900, 600);
    for (const std::string& code : codes) {
        EXPECT_EQ(PTK_DrawBarcode(10, 10, 0, code.c_str(), 4, 8, 80, 'B', "0123456789128"), 0)
            << code;
    }
    EXPECT_EQ(PTK_DrawBarcode(10, 10, 0, "P", 4, 8, 80, 'N', "12345"), 0);
    // Data the symbology cannot hold is refused.
    EXPECT_NE(PTK_DrawBarcode(10, 10, 0, "3", 4, 8, 80, 'N', "a;b"), 0);
    ClosePort();
}

TEST_F(WinPsk, AnUnknownTypeCodePrintsAsCode128) {
    StartLabel(900, 300);
    ASSERT_EQ(PTK_DrawBarcode(40, 40, 0, "??", 4, 8, 120, 'N', "A-17"), 0);
    const auto picture = PrintAndKeep();
    EXPECT_EQ(DecodeBarcodes(picture), std::vector<std::string>{"A-17"});
}

TEST_F(WinPsk, FailCallFailsTheNamedCallOrItsNthTime) {
    // A rule with no count fails every call of that name, as the two failures below show.
    output_.FailCall("PTK_SetDarkness");
    StartLabel(100, 100);
    EXPECT_NE(PTK_SetDarkness(20), 0);
    EXPECT_NE(PTK_SetDarkness(20), 0);
    ClosePort();

    // With ":2", only the second call of the session fails; the first and the third succeed.
    output_.FailCall("PTK_DrawLineOr:2");
    StartLabel(100, 100);
    EXPECT_EQ(PTK_DrawLineOr(0, 0, 5, 5), 0);
    EXPECT_NE(PTK_DrawLineOr(0, 0, 5, 5), 0);
    EXPECT_EQ(PTK_DrawLineOr(0, 0, 5, 5), 0);
    ClosePort();
    // The count starts again with each port session.
    StartLabel(100, 100);
    EXPECT_EQ(PTK_DrawLineOr(0, 0, 5, 5), 0);
    EXPECT_NE(PTK_DrawLineOr(0, 0, 5, 5), 0);
    ClosePort();
}

// The buffer holds 256 bytes, enough for the short reasons these tests compare.
std::string LastErrorText() {
    char text[256];
    PTK_LastErrorText(text, sizeof text);
    return text;
}

// Each says why; a call that succeeds clears the reason.
TEST_F(WinPsk, CallsWithoutAPortOrWithBadSizesFail) {
    EXPECT_NE(PTK_ClearBuffer(), 0);
    const int printed = PTK_PrintLabel(1, 1);
    EXPECT_NE(printed, 0);
    EXPECT_NE(printed, PTK_FATE_UNKNOWN);  // not printed, for sure
    EXPECT_EQ(LastErrorText(), "打印机端口没有打开");
    ASSERT_EQ(OpenPort("POSTEK"), 0);
    EXPECT_EQ(LastErrorText(), "");
    EXPECT_NE(PTK_SetLabelWidth(0), 0);
    EXPECT_EQ(LastErrorText(), "标签尺寸不对：0 点");
    // The refused height leaves the label without a size, so the print below fails for that reason
    // rather than for the height.
    EXPECT_NE(PTK_SetLabelHeight(1000000, 20), 0);
    EXPECT_NE(PTK_PrintLabel(1, 1), 0);
    EXPECT_EQ(LastErrorText(), "标签尺寸没有设定");
    ClosePort();
    // No failed print of this test may leave a picture behind.
    EXPECT_TRUE(output_.Pictures().empty());
}

TEST_F(WinPsk, TheTraceListsEveryCallWithItsResult) {
    StartLabel(100, 80);
    PTK_DrawTextTrueTypeW(0, 0, 20, 0, kArial, 1, 400, 0, 0, 0, "1",
                          text::Utf8ToCodePage("侧板").c_str());
    PTK_PrintLabel(1, 1);
    ClosePort();
    // The trace shows the font and the text as strings, the text back in UTF-8, and names the
    // picture file a print wrote.
    EXPECT_EQ(
        TraceLines(folder_.Path() / "out"),
        (std::vector<std::string>{
            "OpenPort(\"POSTEK G-3106\") = 0", "PTK_ClearBuffer() = 0",
            "PTK_SetLabelHeight(80, 20) = 0", "PTK_SetLabelWidth(100) = 0",
            "PTK_DrawTextTrueTypeW(0, 0, 20, 0, \"Arial\", 1, 400, 0, 0, 0, \"1\", \"侧板\") = 0",
            "PTK_PrintLabel(1, 1) = 0 -> label-0001.png", "ClosePort() = 0"}));
}

}  // namespace
