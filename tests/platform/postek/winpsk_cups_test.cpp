// The label printer library on a real CUPS scheduler: labels sent to queues on CUPS's Zebra EPL2
// driver, read back from what the driver sent the network printer.

#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <set>
#include <thread>

#include "platform/postek/winpsk.h"
#include "platform/text/encoding.h"
#include "tests/platform/postek/labelpicture.h"
#include "tests/platform/postek/symbologycases.h"
#include "tests/support/cupsscheduler.h"
#include "tests/support/latecupsproxy.h"
#include "tests/support/runcommand.h"
#include "tests/support/tempappfolder.h"

namespace {

using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

const uint16_t kArial[] = {'A', 'r', 'i', 'a', 'l', 0};
constexpr double kMmPerLabelDot = 0.085;
constexpr int kLabelWidth = 941;   // 80 mm at 0.085 mm a dot
constexpr int kLabelHeight = 588;  // 50 mm
// A silent scheduler costs a load about 2 s, the library's own deadlines, which a loaded machine
// hardly stretches; ten times that is a hang. That the library gave up, not libcups (ten seconds
// a time), its reason says: "没有应答".
constexpr auto kHang = seconds(20);

// Millimetres as the programs lay them out in dots.
constexpr int LabelDots(double mm) {
    return static_cast<int>(mm / kMmPerLabelDot);
}

// On the open port: a label with a frame along its edges, a text, a line and an EAN-13.
bool DrawPartLabel(int width = kLabelWidth, int height = kLabelHeight) {
    const std::string text = text::Utf8ToCodePage("侧板 A-17");
    return PTK_ClearBuffer() == 0 && PTK_SetLabelHeight(height, 20) == 0 &&
           PTK_SetLabelWidth(width) == 0 && PTK_SetDarkness(20) == 0 && PTK_SetPrintSpeed(5) == 0 &&
           PTK_DrawLineOr(0, 0, width, 4) == 0 && PTK_DrawLineOr(0, height - 4, width, 4) == 0 &&
           PTK_DrawLineOr(0, 0, 4, height) == 0 && PTK_DrawLineOr(width - 4, 0, 4, height) == 0 &&
           PTK_DrawLineOr(300, 100, 260, 6) == 0 &&
           PTK_DrawTextTrueTypeW(60, 60, 60, 0, kArial, 1, 400, 0, 0, 0, "1", text.c_str()) == 0 &&
           PTK_DrawBarcode(60, 220, 0, "E30", 4, 8, 200, 'B', "6901234567892") == 0;
}

int PrintPartLabel(const char* printerName, int width = kLabelWidth, int height = kLabelHeight) {
    if (OpenPort(printerName) != 0) {
        return -1;
    }
    const int printed = DrawPartLabel(width, height) ? PTK_PrintLabel(1, 1) : -1;
    ClosePort();
    return printed;
}

std::string LastErrorText() {
    std::string text(static_cast<std::size_t>(PTK_LastErrorText(nullptr, 0)), '\0');
    PTK_LastErrorText(text.data(), static_cast<int>(text.size()) + 1);
    return text;
}

std::vector<std::string> Barcodes(const LabelPicture& picture, const std::filesystem::path& file) {
    EXPECT_TRUE(WriteLabelPicture(picture, file));
    return DecodeBarcodes(file);
}

class WinPskOnCups : public ::testing::Test {
protected:
    // Until the queue's history holds that many finished jobs. (A job CUPS sends again after a
    // failed try can be missing from its lists for a moment.)
    bool WaitForCompletedJobs(std::size_t count) {
        const auto until = Clock::now() + seconds(30);
        while (Clock::now() < until) {
            const std::string jobs = scheduler_.CompletedJobs("POSTEK_G3106");
            if (static_cast<std::size_t>(std::count(jobs.begin(), jobs.end(), '\n')) >= count) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    TestCupsScheduler scheduler_;
    TempAppFolder folder_;
};

// Measured on the driver's raster: the frame along the label's edges shows its size.
TEST_F(WinPskOnCups, ALabelPrintsAtItsSizeInMillimetresOnEveryQueue) {
    struct Size {
        double WidthMm;
        double LengthMm;
    };
    const Size sizes[] = {{60, 60}, {100, 100}, {100, 150}};
    for (const int dotsPerInch : {300, 203}) {
        const std::string queue = "Label" + std::to_string(dotsPerInch);
        scheduler_.AddLabelQueue(queue, {}, dotsPerInch);
        for (const Size& size : sizes) {
            ASSERT_EQ(
                PrintPartLabel(queue.c_str(), LabelDots(size.WidthMm), LabelDots(size.LengthMm)),
                0);
        }
        ASSERT_TRUE(scheduler_.WaitForJobsDone());
        const auto labels = EplLabels(scheduler_.PrinterOutput(queue));
        ASSERT_EQ(labels.size(), std::size(sizes)) << queue;
        const auto mm = [dotsPerInch](int dots) { return dots * 25.4 / dotsPerInch; };
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const LabelPicture& printed = labels[i].Picture;
            const auto frame = printed.InkedBox({0, 0, printed.Width, printed.Height});
            ASSERT_TRUE(frame) << queue << " label " << i;
            EXPECT_NEAR(mm(frame->Right - frame->Left), sizes[i].WidthMm, 0.5)
                << queue << " label " << i;
            EXPECT_NEAR(mm(frame->Bottom - frame->Top), sizes[i].LengthMm, 0.5)
                << queue << " label " << i;
            EXPECT_EQ(labels[i].Copies, 1);
        }
        EXPECT_EQ(Barcodes(labels[0].Picture, folder_.Path() / (queue + ".png")),
                  std::vector<std::string>{"6901234567892"})
            << queue;
    }

    // Darkness and speed reach the driver as its own settings.
    const std::string epl = scheduler_.PrinterOutput("Label203");
    EXPECT_NE(epl.find("\nD10\n"), std::string::npos);
    EXPECT_NE(epl.find("\nS5\n"), std::string::npos);
}

// Every symbology at the narrow widths labels use, on printers of 203 and 300 dpi: each module is
// whole dots of the printer (the nearest to the narrow width, at least two), every bar and space a
// whole number of modules, the wide ones of a two-width symbology all the same multiple; zbarimg
// reads every symbology it knows from the driver's raster.
TEST_F(WinPskOnCups, EveryBarcodePrintsInWholeModulesOfThePrintersDots) {
    constexpr int kRow = LabelDots(12.5);
    constexpr int kBarHeight = LabelDots(9);
    const int width = LabelDots(100);
    const int height = kRow * static_cast<int>(SymbologyCases().size()) + kRow;
    for (const int dotsPerInch : {203, 300}) {
        const std::string queue = "Label" + std::to_string(dotsPerInch);
        scheduler_.AddLabelQueue(queue, {}, dotsPerInch);
        for (const int narrow : {2, 3, 4}) {
            ASSERT_EQ(OpenPort(queue.c_str()), 0);
            ASSERT_TRUE(PTK_ClearBuffer() == 0 && PTK_SetLabelHeight(height, 20) == 0 &&
                        PTK_SetLabelWidth(width) == 0);
            for (std::size_t i = 0; i < SymbologyCases().size(); ++i) {
                const SymbologyCase& c = SymbologyCases()[i];
                ASSERT_EQ(PTK_DrawBarcode(LabelDots(5), kRow / 2 + kRow * static_cast<int>(i), 0,
                                          c.TypeCode, narrow, 2 * narrow, kBarHeight, 'N', c.Value),
                          0)
                    << c.TypeCode;
            }
            ASSERT_EQ(PTK_PrintLabel(1, 1), 0);
            ClosePort();
        }
        ASSERT_TRUE(scheduler_.WaitForJobsDone());
        const auto labels = EplLabels(scheduler_.PrinterOutput(queue));
        ASSERT_EQ(labels.size(), 3u) << queue;
        const double dotsPerLabelDot = kMmPerLabelDot / 25.4 * dotsPerInch;
        for (const int narrow : {2, 3, 4}) {
            const std::string where = queue + ", narrow " + std::to_string(narrow);
            const LabelPicture& printed = labels[narrow - 2].Picture;
            const int module = std::max(2, static_cast<int>(std::lround(narrow * dotsPerLabelDot)));
            std::vector<std::string> expected;
            for (std::size_t i = 0; i < SymbologyCases().size(); ++i) {
                const SymbologyCase& c = SymbologyCases()[i];
                const int top = static_cast<int>((kRow / 2 + kRow * int(i)) * dotsPerLabelDot);
                const auto box = printed.InkedBox(
                    {0, top, printed.Width, top + static_cast<int>(kBarHeight * dotsPerLabelDot)});
                ASSERT_TRUE(box) << where << ": " << c.TypeCode;
                const std::vector<int> widths =
                    ElementWidths(printed, (box->Top + box->Bottom) / 2, box->Left, box->Right);
                std::set<int> distinct;
                for (const int w : widths) {
                    EXPECT_EQ(w % module, 0) << where << ": " << c.TypeCode << " element of " << w
                                             << " dots, module " << module;
                    distinct.insert(w);
                }
                EXPECT_EQ(*distinct.begin(), module) << where << ": " << c.TypeCode;
                if (HasTwoWidths(c.TypeCode)) {
                    EXPECT_EQ(distinct.size(), 2u) << where << ": " << c.TypeCode;
                }
                if (*c.Read != '\0') {
                    expected.push_back(c.Read);
                }
            }
            std::sort(expected.begin(), expected.end());
            const auto file = folder_.Path() / (queue + "-" + std::to_string(narrow) + ".png");
            EXPECT_EQ(Barcodes(printed, file), expected) << where;
        }
    }
}

// An exact queue name wins over one that differs only in blanks, '-' and '_'; a description
// finds its queue.
TEST_F(WinPskOnCups, TheNameFindsItsQueueAnExactNameFirst) {
    for (const char* queue : {"POSTEK-G3106", "POSTEK_G3106"}) {
        scheduler_.AddLabelQueue(queue);
    }
    scheduler_.AddLabelQueue("Hall2", "Postek G-3106 Zuschnitt");
    ASSERT_EQ(PrintPartLabel("POSTEK_G3106"), 0);
    ASSERT_EQ(PrintPartLabel("postek_g3106"), 0);  // CUPS takes names without regard to case
    ASSERT_EQ(PrintPartLabel("POSTEK-G3106"), 0);
    ASSERT_EQ(PrintPartLabel("POSTEK G 3106 zuschnitt"), 0);
    ASSERT_TRUE(scheduler_.WaitForJobsDone());
    EXPECT_EQ(EplLabelCount(scheduler_.PrinterOutput("POSTEK_G3106")), 2);
    EXPECT_EQ(EplLabelCount(scheduler_.PrinterOutput("POSTEK-G3106")), 1);
    EXPECT_EQ(EplLabelCount(scheduler_.PrinterOutput("Hall2")), 1);
}

// A queue already resolved opens by its exact name alone: with it gone, its near twin and a
// queue so described never stand in for it, as they do for a typed name.
TEST_F(WinPskOnCups, AResolvedQueueOpensByItsExactNameOnly) {
    scheduler_.AddLabelQueue("LBL-A1");
    scheduler_.AddLabelQueue("LBL_A1");
    scheduler_.AddLabelQueue("Hall2", "LBL A1 Zuschnitt");
    RunCommand("lpadmin -x LBL-A1");
    const struct {
        const char* Name;
        int (*Open)(const char*);
        bool Opens;
    } cases[] = {
        {"LBL-A1", PTK_OpenQueue, false},     {"LBL-A1", OpenPort, true},
        {"lbl_a1", PTK_OpenQueue, true},      {"LBL A1 Zuschnitt", PTK_OpenQueue, false},
        {"LBL A1 Zuschnitt", OpenPort, true}, {"", PTK_OpenQueue, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.Open(c.Name) == 0, c.Opens) << c.Name;
        ClosePort();
    }
    ASSERT_NE(PTK_OpenQueue("LBL-A1"), 0);
    EXPECT_EQ(LastErrorText(), "打印队列 LBL-A1 不存在");
    EXPECT_NE(PTK_PrintLabel(1, 1), 0);
    ClosePort();
}

// A queue that takes a label while paused keeps it and says why; it prints, once, when the
// queue takes up again.
TEST_F(WinPskOnCups, APausedQueueHoldsTheLabelAndSaysWhy) {
    scheduler_.AddLabelQueue("POSTEK_G3106");
    const struct {
        const char* Pause;
        const char* Reason;
    } cases[] = {
        {"cupsdisable -r 卡纸了 POSTEK_G3106",
         "打印队列 POSTEK_G3106 已停止：卡纸了，标签留在队列里，队列恢复后打印"},
        {"cupsdisable POSTEK_G3106",
         "打印队列 POSTEK_G3106 已停止：Paused，标签留在队列里，队列恢复后打印"},
    };
    int printed = 0;
    for (const auto& c : cases) {
        RunCommand(c.Pause);
        ASSERT_EQ(PrintPartLabel("POSTEK_G3106"), PTK_QUEUE_STOPPED) << c.Pause;
        EXPECT_EQ(LastErrorText(), c.Reason);
        EXPECT_EQ(EplLabelCount(scheduler_.PrinterOutput("POSTEK_G3106")), printed);
        RunCommand("cupsenable POSTEK_G3106");
        ASSERT_TRUE(scheduler_.WaitForJobsDone());
        EXPECT_EQ(EplLabelCount(scheduler_.PrinterOutput("POSTEK_G3106")), ++printed);
        ASSERT_EQ(PrintPartLabel("POSTEK_G3106"), 0) << "after " << c.Pause;
        ASSERT_TRUE(scheduler_.WaitForJobsDone());
        EXPECT_EQ(EplLabelCount(scheduler_.PrinterOutput("POSTEK_G3106")), ++printed);
    }
}

TEST_F(WinPskOnCups, TheQueuesJobsTellWhichTitledLabelItTook) {
    scheduler_.AddLabelQueue("POSTEK_G3106");
    EXPECT_LT(PTK_JobTaken("before the port"), 0);
    ASSERT_EQ(OpenPort("POSTEK_G3106"), 0);
    const std::string title = "Kerfpilot 柜体A 2 1";
    EXPECT_EQ(PTK_SetJobTitle(title.c_str()), 0);
    ASSERT_TRUE(DrawPartLabel());
    ASSERT_EQ(PTK_PrintLabel(1, 1), 0);
    EXPECT_EQ(PTK_SetJobTitle(""), 0);  // back to the library's own title
    ASSERT_EQ(PTK_PrintLabel(1, 1), 0);
    ASSERT_TRUE(WaitForCompletedJobs(2));
    EXPECT_EQ(PTK_JobTaken(title.c_str()), 1);
    EXPECT_EQ(
        PTK_JobTaken((std::string(program_invocation_short_name) + " label 侧板 A-17").c_str()), 1);
    EXPECT_EQ(PTK_JobTaken("Kerfpilot 柜体A 2"), 0);

    // A job still waiting counts; a cancelled one does not.
    RunCommand("cupsdisable POSTEK_G3106");
    for (const char* waiting : {"waiting", "cancelled"}) {
        PTK_SetJobTitle(waiting);
        ASSERT_EQ(PTK_PrintLabel(1, 1), PTK_QUEUE_STOPPED);
    }
    RunCommand("cancel $(lpstat -o POSTEK_G3106 | awk 'NR == 2 { print $1 }')");
    EXPECT_EQ(PTK_JobTaken("waiting"), 1);
    EXPECT_EQ(PTK_JobTaken("cancelled"), 0);

    scheduler_.Freeze();
    const auto start = Clock::now();
    EXPECT_LT(PTK_JobTaken(title.c_str()), 0);
    EXPECT_LT(Clock::now() - start, kHang);
    EXPECT_NE(LastErrorText().find("没有应答"), std::string::npos) << LastErrorText();
    scheduler_.Thaw();
    ClosePort();
}

// The reason stays readable after ClosePort, until a call succeeds.
TEST_F(WinPskOnCups, AFailedCallSaysWhichQueueAndWhy) {
    scheduler_.AddLabelQueue("POSTEK_G3106");
    const auto refusal = [] {
        EXPECT_EQ(OpenPort("POSTEK_G3106"), 0);
        EXPECT_EQ(LastErrorText(), "");
        const int printed = DrawPartLabel() ? PTK_PrintLabel(1, 1) : 0;
        EXPECT_NE(printed, 0);
        EXPECT_NE(printed, PTK_FATE_UNKNOWN);
        ClosePort();
        return LastErrorText();
    };
    RunCommand("cupsreject -r '标签用完了' POSTEK_G3106");
    EXPECT_EQ(refusal(), "打印队列 POSTEK_G3106 不接受作业：标签用完了");
    RunCommand("cupsdisable -r '换色带' POSTEK_G3106");
    EXPECT_EQ(refusal(), "打印队列 POSTEK_G3106 已停止，不接受作业：换色带");

    // A first choice and its fallback both missing: both are named.
    EXPECT_NE(OpenPort("LBL-A1"), 0);
    EXPECT_NE(OpenPort("LBL-B2"), 0);
    ClosePort();
    EXPECT_EQ(LastErrorText(), "打印队列 LBL-A1 不存在；打印队列 LBL-B2 不存在");
    EXPECT_NE(OpenPort("LBL-A1"), 0);
    EXPECT_EQ(LastErrorText(), "打印队列 LBL-A1 不存在");
    char cut[8];
    EXPECT_EQ(PTK_LastErrorText(cut, sizeof cut), static_cast<int>(LastErrorText().size()));
    EXPECT_STREQ(cut, "打印");  // whole characters only
    ClosePort();

    // A queue removed while the port is open.
    ASSERT_EQ(OpenPort("POSTEK_G3106"), 0);
    RunCommand("lpadmin -x POSTEK_G3106");
    EXPECT_NE(DrawPartLabel() ? PTK_PrintLabel(1, 1) : 0, 0);
    EXPECT_EQ(LastErrorText(), "打印队列 POSTEK_G3106 不存在");
    ClosePort();
}

// A scheduler that answers a Print-Job later than the library waits: the queue's history says
// what became of the label, and a label the printer got is never said not printed.
TEST_F(WinPskOnCups, ALateAnswerIsCheckedInTheQueuesHistory) {
    using std::chrono::milliseconds;
    scheduler_.AddLabelQueue("POSTEK_G3106");
    const auto printOne = [](const char* title) {
        PTK_SetJobTitle(title);
        return DrawPartLabel() ? PTK_PrintLabel(1, 1) : -1;
    };
    const auto printedLabels = [this] {
        EXPECT_TRUE(scheduler_.WaitForJobsDone());
        return EplLabelCount(scheduler_.PrinterOutput("POSTEK_G3106"));
    };

    // Only the Print-Job late: the history, asked at once, shows the job, and the scheduler
    // counts as back for the next label of the load.
    ASSERT_EQ(OpenPort("POSTEK_G3106"), 0);
    {
        const LateCupsProxy proxy(scheduler_.Socket(), "POST /printers/", milliseconds(1500));
        const auto start = Clock::now();
        EXPECT_EQ(printOne("Kerfpilot 柜体A 1 1/2"), 0) << LastErrorText();
        EXPECT_LT(Clock::now() - start, kHang);
        EXPECT_EQ(proxy.LateAnswers(), 1);
    }
    EXPECT_EQ(printOne("Kerfpilot 柜体A 1 2/2"), 0) << LastErrorText();
    ClosePort();
    EXPECT_EQ(printedLabels(), 2);

    // Every answer late: the label's fate is open, and the next one is not sent at all.
    ASSERT_EQ(OpenPort("POSTEK_G3106"), 0);
    {
        const LateCupsProxy proxy(scheduler_.Socket(), "", milliseconds(1500));
        const auto start = Clock::now();
        EXPECT_EQ(printOne("Kerfpilot 柜体A 2 1/2"), PTK_FATE_UNKNOWN);
        EXPECT_NE(LastErrorText().find("不知道标签是否已打印"), std::string::npos)
            << LastErrorText();
        const int next = printOne("Kerfpilot 柜体A 2 2/2");
        EXPECT_NE(next, 0);
        EXPECT_NE(next, PTK_FATE_UNKNOWN);
        EXPECT_LT(Clock::now() - start, kHang);
    }
    ClosePort();
    EXPECT_EQ(printedLabels(), 3);

    // A late refusal: the history shows no such job, even though an earlier label of the same
    // title is there.
    ASSERT_EQ(OpenPort("POSTEK_G3106"), 0);
    ASSERT_EQ(printOne("Labelsmith 侧板"), 0);
    EXPECT_EQ(printedLabels(), 4);
    std::this_thread::sleep_for(seconds(5));  // the earlier label is older than any late answer
    scheduler_.RejectJobs("POSTEK_G3106");
    {
        const LateCupsProxy proxy(scheduler_.Socket(), "POST /printers/", milliseconds(1500));
        const int refused = printOne("Labelsmith 侧板");
        EXPECT_NE(refused, 0);
        EXPECT_NE(refused, PTK_FATE_UNKNOWN);
        EXPECT_NE(LastErrorText().find("队列里没有这张标签"), std::string::npos) << LastErrorText();
    }
    ClosePort();
    EXPECT_EQ(printedLabels(), 4);
}

// A printer name with no queue, then the fallback that finds one by its description: the port
// says the queue it prints on, and a label that queue refuses names both reasons.
TEST_F(WinPskOnCups, AFallbackAfterAMissingNameSaysItsQueueAndBothReasons) {
    scheduler_.AddLabelQueue("Hall2", "POSTEK G-3106");
    ASSERT_NE(OpenPort("LBL-A1"), 0);
    ASSERT_EQ(OpenPort("POSTEK G-3106"), 0);
    std::string queue(static_cast<std::size_t>(PTK_PortQueue(nullptr, 0)), '\0');
    PTK_PortQueue(queue.data(), static_cast<int>(queue.size()) + 1);
    EXPECT_EQ(queue, "Hall2");
    scheduler_.RejectJobs("Hall2");
    ASSERT_TRUE(DrawPartLabel());
    EXPECT_NE(PTK_PrintLabel(1, 1), 0);
    const std::string reason = LastErrorText();
    EXPECT_NE(reason.find("打印队列 LBL-A1 不存在"), std::string::npos) << reason;
    EXPECT_NE(reason.find("打印队列 Hall2 不接受作业"), std::string::npos) << reason;
    ClosePort();
    EXPECT_LT(PTK_PortQueue(nullptr, 0), 0);  // no port open
}

// Two labels on the open port, then the port closed; true when any was taken.
bool PrintTwoLabels() {
    bool taken = false;
    for (int label = 0; label < 2; ++label) {
        taken = (DrawPartLabel() && PTK_PrintLabel(1, 1) == 0) || taken;
    }
    ClosePort();
    return taken;
}

// A load as the programs print it: the printer's name, else the fallback name, then the labels.
bool PrintLoad() {
    if (OpenPort("POSTEK_G3106") != 0 && OpenPort("POSTEK G-3106") != 0) {
        ClosePort();
        return false;
    }
    return PrintTwoLabels();
}

// A queue or scheduler that cannot take the labels fails the load within about two seconds,
// and no training picture stands in for them: none was asked for.
TEST(WinPskOnAFailingScheduler, NoLabelIsSaidPrinted) {
    struct Failure {
        const char* Name;
        bool BeforeOpen;
        std::function<void(TestCupsScheduler&)> Apply;
        const char* Reason;
    };
    const Failure failures[] = {
        {"rejecting", true, [](TestCupsScheduler& s) { s.RejectJobs("POSTEK_G3106"); },
         " 不接受作业：Rejecting Jobs"},
        {"stopped", true, [](TestCupsScheduler& s) { s.Stop(); }, "：连不上打印服务 CUPS"},
        {"stopped after the port opened", false, [](TestCupsScheduler& s) { s.Stop(); },
         "：连不上打印服务 CUPS"},
        {"silent", true, [](TestCupsScheduler& s) { s.Freeze(); }, "没有应答"},
        {"silent after the port opened", false, [](TestCupsScheduler& s) { s.Freeze(); },
         "没有应答"},
    };
    for (const Failure& failure : failures) {
        TestCupsScheduler scheduler;
        scheduler.AddLabelQueue("POSTEK_G3106");
        const auto start = Clock::now();
        bool taken = false;
        if (failure.BeforeOpen) {
            failure.Apply(scheduler);
            taken = PrintLoad();
        } else {
            ASSERT_EQ(OpenPort("POSTEK_G3106"), 0) << failure.Name;
            failure.Apply(scheduler);
            taken = PrintTwoLabels();
        }
        EXPECT_FALSE(taken) << failure.Name;
        EXPECT_LT(Clock::now() - start, kHang) << failure.Name;
        EXPECT_TRUE(LastErrorText().starts_with("打印队列 POSTEK_G3106"))
            << failure.Name << ": " << LastErrorText();
        EXPECT_NE(LastErrorText().find(failure.Reason), std::string::npos)
            << failure.Name << ": " << LastErrorText();
        scheduler.Stop();
        EXPECT_EQ(scheduler.PrinterOutput("POSTEK_G3106"), "") << failure.Name;
    }
}

}  // namespace
