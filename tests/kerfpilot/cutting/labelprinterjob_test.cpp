// Label records on a printer library that answers as told: what the station says and owes when
// the printing system refuses a label, answers too late to tell, or the run's queue is gone.

#include "kerfpilot/cutting/labelprinterjob.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "labelsmith/postekprinting.h"
#include "platform/postek/winpsk.h"
#include "tests/kerfpilot/cutting/labelfixture.h"

namespace {

// Opens only the queues it has; PrintLabel answers each job's title with its result (0 when not
// given); the history holds the titles taken.
class FakePrinter : public LabelPrinterSdk {
public:
    int OpenPort(const std::string& printerName) override {
        Opened.push_back(printerName);
        if (Queues.count(printerName) == 0) {
            lastError_ = printerName + "：没有这个打印队列";
            return 3;
        }
        return 0;
    }
    int OpenQueue(const std::string& queue) override { return OpenPort(queue); }
    int ClosePort() override { return 0; }
    int ClearBuffer() override { return 0; }
    int SetLabelHeight(int, int) override { return 0; }
    int SetLabelWidth(int) override { return 0; }
    int SetDarkness(int) override { return 0; }
    int SetPrintSpeed(int) override { return 0; }
    int DrawLineOr(int, int, int, int) override { return 0; }
    int DrawTextTrueTypeW(int, int, int, int, const std::u16string&, int, int, int, int, int,
                          const std::string&, const std::string&) override {
        return 0;
    }
    int DrawBarcode(int, int, int, const std::string&, int, int, int, char,
                    const std::string&) override {
        return 0;
    }
    int PrintLabel(int, int) override {
        Printed.push_back(title_);
        const auto result = Results.find(title_);
        const int answer = result == Results.end() ? 0 : result->second;
        if (answer != 0) {
            lastError_ = "LBL-A1：调度程序未及时回答";
        }
        return answer;
    }
    int SetJobTitle(const std::string& title) override {
        title_ = title;
        return 0;
    }
    int JobTaken(const std::string& title) override { return Taken.count(title) > 0 ? 1 : 0; }
    std::string LastErrorText() override { return lastError_; }

    std::set<std::string> Queues = {"LBL-A1", kFallbackPrinterName};
    std::map<std::string, int> Results;
    std::set<std::string> Taken;
    std::vector<std::string> Opened;
    std::vector<std::string> Printed;

private:
    std::string title_;
    std::string lastError_;
};

class LabelPrinterJob : public ::testing::Test {
protected:
    int Print() {
        const LabelOutputContext context{
            settings_, template_, codes_, 0,
            {0, 1},    {},        {},     [this](const std::string& line) { log_.push_back(line); },
            jobs_};
        return PrintLabelRecords(printer_, context, {"S0,a", "S1,b"});
    }

    PrintSettings settings_;
    CPrintTemplate template_ = PartLabel();
    std::vector<std::string> codes_ = BuildPrinterCodeTable();
    LabelJobs jobs_{"P1 第1组", false, "LBL-A1"};
    FakePrinter printer_;
    std::vector<std::string> log_;
};

// A label whose fate a late scheduler leaves open is said so, not said unprinted; it stays owed
// and at the next try is printed again only where the queue's history shows it was not taken.
TEST_F(LabelPrinterJob, ALabelOfUnknownFateIsPrintedAgainOnlyWhereTheHistoryShowsItNotTaken) {
    printer_.Results["P1 第1组 1/2"] = PTK_FATE_UNKNOWN;
    EXPECT_EQ(Print(), kLabelsNotOut);
    EXPECT_EQ(log_, std::vector<std::string>{"标签打印结果不明：打印队列回答过迟，无法得知 1 "
                                             "张标签是否已打印：LBL-A1：调度程序未及时回答"});

    printer_.Results.clear();
    printer_.Printed.clear();
    jobs_.SkipTaken = true;
    for (const bool taken : {true, false}) {
        printer_.Taken = {"P1 第1组 2/2"};
        if (taken) {
            printer_.Taken.insert("P1 第1组 1/2");
        }
        printer_.Printed.clear();
        EXPECT_EQ(Print(), 1);
        EXPECT_EQ(printer_.Printed,
                  taken ? std::vector<std::string>{} : std::vector<std::string>{"P1 第1组 1/2"});
    }
}

// Without a title the history cannot tell: the label is never printed again on a guess.
TEST_F(LabelPrinterJob, AnUntitledLabelOfUnknownFateCountsAsOut) {
    jobs_.Title.clear();
    printer_.Results[""] = PTK_FATE_UNKNOWN;
    EXPECT_EQ(Print(), 1);
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_TRUE(log_[0].starts_with("标签打印结果不明")) << log_[0];
}

TEST_F(LabelPrinterJob, ARefusedLabelIsLoggedWithTheQueueAndTheReason) {
    printer_.Results["P1 第1组 2/2"] = 1;
    EXPECT_EQ(Print(), kLabelsNotOut);
    EXPECT_EQ(log_, std::vector<std::string>{"标签打印失败：打印机没有接受标签，1 张标签未打印："
                                             "LBL-A1：调度程序未及时回答"});
}

// Owed labels go to their run's queue alone: while it is gone no other queue stands in for it.
TEST_F(LabelPrinterJob, LabelsOwedToAQueueThatIsGoneStayOwedAndNameIt) {
    printer_.Queues.erase("LBL-A1");
    EXPECT_EQ(Print(), kLabelsNotOut);
    EXPECT_EQ(printer_.Opened, std::vector<std::string>{"LBL-A1"});
    EXPECT_TRUE(printer_.Printed.empty());
    EXPECT_EQ(log_,
              std::vector<std::string>{"标签打印失败：打印机 LBL-A1 无法打开，标签留待该打印机"
                                       "打印：LBL-A1：没有这个打印队列"});

    // Labels of no kept queue take the settings' printer, else the fallback (alone where the
    // settings name none).
    log_.clear();
    jobs_.Printer.clear();
    EXPECT_EQ(Print(), 1);
    EXPECT_EQ(printer_.Opened, (std::vector<std::string>{"LBL-A1", kFallbackPrinterName}));
}

}  // namespace
