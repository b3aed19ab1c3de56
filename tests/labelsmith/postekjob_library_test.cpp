// The label job through the real printer library: what comes out on the label.

#include <gtest/gtest.h>

#include <functional>

#include "labelsmith/labeleditor.h"
#include "labelsmith/postekprinting.h"
#include "tests/labelsmith/itemfixture.h"
#include "tests/platform/postek/labelpicture.h"
#include "tests/support/cupsscheduler.h"
#include "tests/support/runcommand.h"
#include "tests/support/tempappfolder.h"

namespace {

// A 60 x 40 mm label shown at 600 x 400 pixels: an EAN-13 of a field, a Code 128 of its own
// value and a Chinese text.
CPrintTemplate PartLabel() {
    // The 600 by 400 label rect at the origin stands for 60 by 40 mm, so each pixel is 705 / 600
    // dots across and 470 / 400 down.
    CPrintTemplate layout;
    layout.LabelRectangle = {0, 0, 600, 400};
    CLabelItem ean = Item(ItemKind::Barcode, {30, 20, 500, 120});
    ean.FieldIndex = 0;
    ean.Symbology = 13;
    ean.DigitsFlag = kBarcodeDigitsShown;
    layout.AddItem(ean);
    CLabelItem code128 = Item(ItemKind::Barcode, {30, 160, 500, 240});
    code128.Text = "2440-1220";
    code128.Symbology = 7;
    code128.DigitsFlag = kBarcodeDigitsHidden;
    layout.AddItem(code128);
    CLabelItem text = Item(ItemKind::StaticText, {30, 300, 330, 340});
    text.Text = "侧板 A01";
    text.TextFormat = kTextSingleLine;
    layout.AddItem(text);
    return layout;
}

// Field 0 holds 12 digits for the EAN-13, which prints them with check digit 2 added.
const std::vector<std::string> kValues = {"690123456789"};

class PostekJobOnTheLibrary : public ::testing::Test {
protected:
    // Members are built in declaration order: out_ lies inside folder_ and output_ reads out_, so
    // folder_ must be declared first.
    TempAppFolder folder_;
    std::filesystem::path out_ = folder_.Path() / "postek";
    PrinterOutput output_{out_};
};

TEST_F(PostekJobOnTheLibrary, BarcodesReadBackAndTheTextIsDrawn) {
    // The job runs through the real library; each label it prints lands in out_ as a picture.
    ASSERT_EQ(PrintToPostek(PrinterLibrary(), "POSTEK C168", PartLabel(), kValues),
              PostekJobResult::Printed);
    const auto pictures = output_.Pictures();
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(DecodeBarcodes(pictures[0]),
              (std::vector<std::string>{"2440-1220", "6901234567892"}));
    const LabelPicture picture = ReadLabelPicture(pictures[0]);
    // 60 and 40 mm at 11.75 dots a millimetre. The text rect (30, 300) to (330, 340), times 1.175,
    // gives 35.25, 352.5, 387.75 and 399.5, kept as the dots below.
    EXPECT_EQ(picture.Width, 705);
    EXPECT_EQ(picture.Height, 470);
    // The text's box is (35, 352) to (387, 399) in dots.
    EXPECT_GT(picture.BlackDotsIn(35, 352, 387, 400), 300);
}

TEST_F(PostekJobOnTheLibrary, AFailedPortFallsBackToTheG3106) {
    // A rule names a library call and, after a colon, which occurrence fails; here the first
    // OpenPort fails and the job opens the fallback printer.
    output_.FailCall("OpenPort:1");
    ASSERT_EQ(PrintToPostek(PrinterLibrary(), "Office", PartLabel(), kValues),
              PostekJobResult::Printed);
    // Each trace line gives a call, its argument and what it returned.
    const auto trace = TraceLines(out_);
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[0], "OpenPort(\"Office\") = 1");
    EXPECT_EQ(trace[1], "OpenPort(\"POSTEK G-3106\") = 0");
    EXPECT_EQ(output_.Pictures().size(), 1u);
}

TEST_F(PostekJobOnTheLibrary, FailingCallsFollowTheRules) {
    struct Case {
        std::string rule;
        PostekJobResult result;
        std::size_t pictures;
        std::string lastButOne;  // the trace line before ClosePort
    };
    const std::vector<Case> cases = {
        {"OpenPort", PostekJobResult::NoPort, 0, "OpenPort(\"POSTEK G-3106\") = 1"},
        {"PTK_SetLabelWidth", PostekJobResult::SetupFailed, 0, "PTK_SetLabelWidth(705) = 1"},
        {"PTK_PrintLabel", PostekJobResult::NotTaken, 0, "PTK_PrintLabel(1, 1) = 1"},
        {"PTK_DrawBarcode:2", PostekJobResult::Printed, 1, ""},
    };
    for (const Case& c : cases) {
        // Clearing out_ keeps one case's trace and pictures out of the next.
        std::filesystem::remove_all(out_);
        // A rule with no occurrence fails every call of that name, so both opens fail in the first
        // case.
        output_.FailCall(c.rule);
        EXPECT_EQ(PrintToPostek(PrinterLibrary(), "POSTEK", PartLabel(), kValues), c.result)
            << c.rule;
        EXPECT_EQ(output_.Pictures().size(), c.pictures) << c.rule;
        const auto trace = TraceLines(out_);
        ASSERT_GE(trace.size(), 2u);
        // ClosePort is called whatever failed, even when no port opened.
        EXPECT_EQ(trace.back(), "ClosePort() = 0");
        if (!c.lastButOne.empty()) {
            EXPECT_EQ(trace[trace.size() - 2], c.lastButOne) << c.rule;
        }
    }
    // A failing barcode leaves the text after it unsent, but the label is printed.
    const auto trace = TraceLines(out_);
    EXPECT_EQ(
        std::count_if(trace.begin(), trace.end(),
                      [](const std::string& line) { return line.starts_with("PTK_DrawText"); }),
        0);
    EXPECT_TRUE(trace[trace.size() - 2].starts_with("PTK_PrintLabel(1, 1) = 0"));
}

TEST_F(PostekJobOnTheLibrary, ACupsQueuePrintsTheLabelOrRefusesIt) {
    TestCupsScheduler scheduler;
    // The job names the printer "POSTEK C168"; its output is read back from the queue POSTEK_C168.
    scheduler.AddLabelQueue("POSTEK_C168", "POSTEK C168");
    ASSERT_EQ(PrintToPostek(PrinterLibrary(), "POSTEK C168", PartLabel(), kValues),
              PostekJobResult::Printed);
    // Printed means the queue took the job; the test waits for the scheduler before reading the
    // EPL it produced, then renders it and reads the barcodes back.
    ASSERT_TRUE(scheduler.WaitForJobsDone());
    const auto labels = EplLabels(scheduler.PrinterOutput("POSTEK_C168"));
    ASSERT_EQ(labels.size(), 1u);
    const auto printed = folder_.Path() / "printed.png";
    ASSERT_TRUE(WriteLabelPicture(labels[0].Picture, printed));
    EXPECT_EQ(DecodeBarcodes(printed), (std::vector<std::string>{"2440-1220", "6901234567892"}));

    scheduler.RejectJobs("POSTEK_C168");
    // A queue that rejects jobs ends the job as NotTaken.
    EXPECT_EQ(PrintToPostek(PrinterLibrary(), "POSTEK C168", PartLabel(), kValues),
              PostekJobResult::NotTaken);
    // Jobs sent to a scheduler queue leave nothing in the library's picture folder.
    EXPECT_TRUE(output_.Pictures().empty());
}

// What the user is told of a queue that holds or cannot take the label: the queue, and each
// reason once.
TEST_F(PostekJobOnTheLibrary, AStoppedPrinterOrSchedulerIsSaidWithItsReasonOnce) {
    struct Case {
        const char* Name;
        std::function<void(TestCupsScheduler&)> Apply;
        PostekJobResult Result;
        std::vector<std::string> Reasons;  // each once, in this order, on the one reason line
    };
    // The first case pauses the queue with a reason and the job waits there; the second stops the
    // scheduler, so neither the named printer nor the G-3106 fallback is reached, each with its
    // own reason.
    const Case cases[] = {
        {"paused with a reason",
         [](TestCupsScheduler&) { RunCommand("cupsdisable -r 卡纸了 POSTEK_C168"); },
         PostekJobResult::QueueStopped,
         {"打印队列 POSTEK_C168 已停止：卡纸了，标签留在队列里，队列恢复后打印"}},
        {"scheduler stopped",
         [](TestCupsScheduler& s) { s.Stop(); },
         PostekJobResult::NoPort,
         {"打印队列 POSTEK C168：连不上打印服务 CUPS",
          "打印队列 POSTEK G-3106：连不上打印服务 CUPS"}},
    };
    for (const Case& c : cases) {
        TestCupsScheduler scheduler;
        scheduler.AddLabelQueue("POSTEK_C168", "POSTEK C168");
        c.Apply(scheduler);
        std::string reason;
        ASSERT_EQ(PrintToPostek(PrinterLibrary(), "POSTEK C168", PartLabel(), kValues, &reason),
                  c.Result)
            << c.Name;
        const std::string text = PrintFailureText(c.Result, reason).value_or("");
        // The reasons must follow a single reason line at the end of the message, with no newline
        // after it.
        const std::size_t line = text.find("\n原因：");
        ASSERT_NE(line, std::string::npos) << c.Name << ": " << text;
        EXPECT_EQ(text.find('\n', line + 1), std::string::npos) << c.Name << ": " << text;
        // Each expected reason is searched for after the previous one and must not appear a second
        // time.
        std::size_t at = line;
        for (const std::string& one : c.Reasons) {
            at = text.find(one, at);
            ASSERT_NE(at, std::string::npos) << c.Name << ": " << text;
            EXPECT_EQ(text.find(one, at + one.size()), std::string::npos) << c.Name << ": " << text;
        }
        if (c.Result == PostekJobResult::QueueStopped) {
            // The queue keeps the label and prints it, once, when it takes up again.
            EXPECT_EQ(EplLabelCount(scheduler.PrinterOutput("POSTEK_C168")), 0);
            RunCommand("cupsenable POSTEK_C168");
            ASSERT_TRUE(scheduler.WaitForJobsDone());
            EXPECT_EQ(EplLabelCount(scheduler.PrinterOutput("POSTEK_C168")), 1);
        }
    }
    EXPECT_TRUE(output_.Pictures().empty());
}

TEST_F(PostekJobOnTheLibrary, AMissingLibraryOrCallPrintsNothing) {
    // A library path that does not exist, and a real library lacking the printer calls, both end
    // as NoLibrary before any output folder is made.
    EXPECT_EQ(PrintToPostek(folder_.Path() / "libwinPSK.so", "POSTEK", PartLabel(), kValues),
              PostekJobResult::NoLibrary);
    EXPECT_EQ(PrintToPostek("libm.so.6", "POSTEK", PartLabel(), kValues),
              PostekJobResult::NoLibrary);
    EXPECT_FALSE(std::filesystem::exists(out_));
}

}  // namespace
