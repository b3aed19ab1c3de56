// The label printer library on a real CUPS scheduler: labels sent to a queue on CUPS's Zebra
// EPL2 driver, read back from what the driver wrote for the printer.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "platform/postek/winpsk.h"
#include "platform/text/encoding.h"
#include "tests/platform/postek/labelpicture.h"
#include "tests/support/cupsscheduler.h"
#include "tests/support/tempappfolder.h"

namespace {

const uint16_t kArial[] = {'A', 'r', 'i', 'a', 'l', 0};
// 0.085 mm dots of the library to the 203 dpi dots of the EPL2 printer.
constexpr double kToPrinterDots = 203.0 * 0.085 / 25.4;

class WinPskOnCups : public ::testing::Test {
protected:
    WinPskOnCups() { scheduler_.AddLabelQueue("POSTEK_G3106"); }

    // An 80 x 50 mm label (941 x 588 dots): a frame along its edges, a text, a line and an
    // EAN-13.
    static int PrintPartLabel(const char* printerName) {
        if (OpenPort(printerName) != 0) {
            return -1;
        }
        const std::string text = text::Utf8ToCodePage("侧板 A-17");
        const bool drawn =
            PTK_ClearBuffer() == 0 && PTK_SetLabelHeight(588, 20) == 0 &&
            PTK_SetLabelWidth(941) == 0 && PTK_SetDarkness(20) == 0 && PTK_SetPrintSpeed(5) == 0 &&
            PTK_DrawLineOr(0, 0, 941, 4) == 0 && PTK_DrawLineOr(0, 584, 941, 4) == 0 &&
            PTK_DrawLineOr(0, 0, 4, 588) == 0 && PTK_DrawLineOr(937, 0, 4, 588) == 0 &&
            PTK_DrawLineOr(520, 100, 360, 6) == 0 &&
            PTK_DrawTextTrueTypeW(60, 60, 60, 0, kArial, 1, 400, 0, 0, 0, "1", text.c_str()) == 0 &&
            PTK_DrawBarcode(60, 220, 0, "E30", 4, 8, 200, 'B', "6901234567892") == 0;
        const int printed = drawn ? PTK_PrintLabel(1, 1) : -1;
        ClosePort();
        return printed;
    }

    TestCupsScheduler scheduler_;
    TempAppFolder folder_;
    PrinterOutput pictures_{folder_.Path() / "postek"};
};

// The ink of an area of the library's picture, and of the same area on the printed label.
void ExpectSameInk(const LabelPicture& drawn, const LabelPicture& printed, const DotBox& area) {
    const auto scaled = [](int dots) {
        return static_cast<int>(std::lround(dots * kToPrinterDots));
    };
    const auto ink = drawn.InkedBox(area);
    const auto printedInk = printed.InkedBox({scaled(area.Left) - 3, scaled(area.Top) - 3,
                                              scaled(area.Right) + 3, scaled(area.Bottom) + 3});
    ASSERT_TRUE(ink && printedInk) << "area at " << area.Left << ", " << area.Top;
    EXPECT_NEAR(printedInk->Left, scaled(ink->Left), 2)
        << "area at " << area.Left << ", " << area.Top;
    EXPECT_NEAR(printedInk->Top, scaled(ink->Top), 2)
        << "area at " << area.Left << ", " << area.Top;
    EXPECT_NEAR(printedInk->Right, scaled(ink->Right), 2)
        << "area at " << area.Left << ", " << area.Top;
    EXPECT_NEAR(printedInk->Bottom, scaled(ink->Bottom), 2)
        << "area at " << area.Left << ", " << area.Top;
}

TEST_F(WinPskOnCups, ALabelPrintsOnTheQueueAtItsSizeAsTheLibraryDrawsIt) {
    ASSERT_EQ(PrintPartLabel("POSTEK G-3106"), 0);
    ASSERT_TRUE(scheduler_.WaitForJobsDone());
    EXPECT_NE(scheduler_.CompletedJobs("POSTEK_G3106"), "");
    EXPECT_TRUE(pictures_.Pictures().empty()) << "a queue takes the label, not the folder";
    const std::string epl = scheduler_.PrinterOutput("POSTEK_G3106");
    const auto labels = EplLabels(epl);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].Copies, 1);
    // 80 mm at 203 dpi is 639.4 dots, which the driver rounds up to whole bytes; 50 mm is 399.6.
    // The driver sends no blank rows: the frame along the label's edges shows its length.
    EXPECT_NEAR(labels[0].WidthDots, 639.4, 3);
    const auto frame = labels[0].Picture.InkedBox({0, 0, 700, 450});
    ASSERT_TRUE(frame);
    EXPECT_NEAR(frame->Right, 639.4, 2);
    EXPECT_NEAR(frame->Bottom, 399.6, 2);
    // Darkness and speed reach the driver as its own settings.
    EXPECT_NE(epl.find("\nD10\n"), std::string::npos);
    EXPECT_NE(epl.find("\nS5\n"), std::string::npos);

    // The same label where CUPS has no such printer: the library's own picture.
    ASSERT_EQ(PrintPartLabel("Training"), 0);
    const auto drawnFiles = pictures_.Pictures();
    ASSERT_EQ(drawnFiles.size(), 1u);
    const LabelPicture drawn = ReadLabelPicture(drawnFiles[0]);
    const LabelPicture& printed = labels[0].Picture;
    ExpectSameInk(drawn, printed, {0, 0, 941, 588});     // the frame
    ExpectSameInk(drawn, printed, {40, 40, 500, 180});   // the text
    ExpectSameInk(drawn, printed, {500, 80, 900, 140});  // the line
    ExpectSameInk(drawn, printed, {40, 200, 900, 540});  // the barcode
    const auto printedFile = folder_.Path() / "printed.png";
    ASSERT_TRUE(WriteLabelPicture(printed, printedFile));
    EXPECT_EQ(DecodeBarcodes(printedFile), std::vector<std::string>{"6901234567892"});
}

TEST_F(WinPskOnCups, TheNameFindsAQueueByItsNameOrDescription) {
    scheduler_.AddLabelQueue("Hall2", "Postek G-3106 Zuschnitt");
    ASSERT_EQ(PrintPartLabel("postek_g3106"), 0);
    ASSERT_EQ(PrintPartLabel("POSTEK G 3106 zuschnitt"), 0);
    ASSERT_TRUE(scheduler_.WaitForJobsDone());
    EXPECT_EQ(EplLabelCount(scheduler_.PrinterOutput("POSTEK_G3106")), 1);
    EXPECT_EQ(EplLabelCount(scheduler_.PrinterOutput("Hall2")), 1);
    EXPECT_TRUE(pictures_.Pictures().empty());
}

TEST_F(WinPskOnCups, ALabelTheSchedulerDoesNotTakeFailsAtOnce) {
    scheduler_.RejectJobs("POSTEK_G3106");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(PrintPartLabel("POSTEK G-3106"), 0);
    // Once the port is open, a scheduler that has gone refuses the label too.
    ASSERT_EQ(OpenPort("POSTEK G-3106"), 0);
    scheduler_.Stop();
    EXPECT_EQ(PTK_ClearBuffer(), 0);
    EXPECT_EQ(PTK_SetLabelHeight(588, 20), 0);
    EXPECT_EQ(PTK_SetLabelWidth(941), 0);
    EXPECT_NE(PTK_PrintLabel(1, 1), 0);
    ClosePort();
    // Bounded, never a hang: each exchange gives up after a few seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_EQ(scheduler_.PrinterOutput("POSTEK_G3106"), "");
    EXPECT_TRUE(pictures_.Pictures().empty());
}

}  // namespace
