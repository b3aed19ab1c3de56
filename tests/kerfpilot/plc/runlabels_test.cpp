// The run's labels through tables of events: the PLC's label request served once, labels owed
// while they cannot come out (on the fault line, tried again after the pause) and paid once they
// can, a queue that holds them, the run's printer, and the label text file of a load.

#include "kerfpilot/plc/runlabels.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "tests/kerfpilot/cutting/runjob.h"
#include "tests/support/tempappfolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The station as the run's labels see it: label text files are written for real, the label
// printer answers as the test says, one answer a print.
class FakeStation : public RunLabelStation {
public:
    struct Print {
        int Group = 0;
        LabelJobs Jobs;
        bool Logged = false;
    };

    CuttingJob& Job() override { return job; }
    fs::path ProgramFolder() const override { return folder.Path(); }
    void WriteLog(const std::string& text, int) override { log.push_back(text); }
    StationStatus& Status() override { return status; }
    PrintSettings& LabelPrintSettings() override { return settings; }
    int PrintLoadLabels(const LoadLabelSource& source, bool logFailures,
                        const LabelJobs& jobs) override {
        prints.push_back({source.Group, jobs, logFailures});
        if (settings.PrintMode == PrintSettings::kLabelTextFiles) {
            const CPrintTemplate layout;
            const std::vector<std::string> codes;
            const LabelOutputContext context{
                settings, layout, codes, 0, {0, job.sheetsPerLoad}, folder.Path(), {}, nullptr};
            return ::PrintLoadLabels(context, source);
        }
        const int answer = printer.empty() ? 1 : printer.front();
        if (!printer.empty()) {
            printer.pop_front();
        }
        return answer;
    }

    TempAppFolder folder;
    CuttingJob job = RunOverGroups(3, 6);
    std::vector<std::string> log;
    StationStatus status;
    PrintSettings settings;
    std::deque<int> printer;  // the label printer's next answers; 1 when none is left
    std::vector<Print> prints;
};

class RunLabelsTest : public ::testing::Test {
protected:
    RunLabelsTest() {
        labels.SetClock([this] { return now; });
        ledger.StartRun(pattern, station.job);
    }

    // The PLC asks for the labels of the group it cut: served as the run serves it.
    void Request(int group, bool requested = true) {
        if (labels.RequestDue(requested, false) && labels.PayCutGroup(group)) {
            labels.RequestServed();
        }
    }
    bool Shown(StatusCause cause) const { return station.status.IsRaised({cause, {}}); }
    std::optional<RunPosition> Kept() const { return ReadRunPosition(ledger.File()); }

    FakeStation station;
    fs::path pattern = station.folder.WriteFile("NCData/PLAN/P1.ncp", "pattern");
    PatternModel patternCopy;
    RunLedger ledger{[this] { return station.folder.Path(); }};
    std::vector<RunPosition> saved;
    RunLabels labels{station, ledger, pattern, patternCopy, [this](const RunPosition& position) {
                         saved.push_back(position);
                         ledger.Save(position);
                     }};
    std::chrono::steady_clock::time_point now{};
};

// Each event, then how many prints were made, whether labels are owed, and the fault line.
TEST_F(RunLabelsTest, ARequestIsServedOnceAndItsLabelsStayOwedUntilTheyComeOut) {
    struct Step {
        const char* event;
        std::function<void()> apply;
        std::size_t prints;
        bool owed;
        bool owedShown;
        bool heldShown;
    };
    const std::vector<Step> steps = {
        {"group 1 cut, the printer refuses",
         [&] {
             station.printer = {kLabelsNotOut};
             Request(0);
         },
         1, true, true, false},
        {"the PLC keeps asking within the pause", [&] { Request(0); }, 1, true, true, false},
        {"after the pause, still refused",
         [&] {
             now += RunLabels::kRetry;
             station.printer = {kLabelsNotOut};
             Request(0);
         },
         2, true, true, false},
        {"after the pause, printed",
         [&] {
             now += RunLabels::kRetry;
             Request(0);
         },
         3, false, false, false},
        {"the request not yet seen clear", [&] { Request(0); }, 3, false, false, false},
        {"the request seen clear", [&] { Request(0, false); }, 3, false, false, false},
        {"group 2 cut, a stopped queue holds its labels",
         [&] {
             station.printer = {kLabelsHeld};
             Request(1);
         },
         4, false, false, true},
        {"the request seen clear, group 3 printed: the queue took up again",
         [&] {
             Request(1, false);
             Request(2);
         },
         5, false, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.event);
        step.apply();
        EXPECT_EQ(station.prints.size(), step.prints);
        EXPECT_EQ(ledger.Owed().has_value(), step.owed);
        EXPECT_EQ(Shown(StatusCause::LabelsOwed), step.owedShown);
        EXPECT_EQ(Shown(StatusCause::LabelsHeld), step.heldShown);
    }
    // The first failure is logged, the retries of the same labels are not; labels tried again ask
    // the queue's history first.
    EXPECT_TRUE(station.prints[0].Logged);
    EXPECT_FALSE(station.prints[1].Logged);
    EXPECT_FALSE(station.prints[0].Jobs.SkipTaken);
    EXPECT_TRUE(station.prints[1].Jobs.SkipTaken);
    EXPECT_EQ(station.prints[1].Jobs.Title, station.prints[0].Jobs.Title);
    // The position said the labels owed before every attempt.
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(saved.front().LabelsOwed);
    EXPECT_EQ(saved.front().LastGroupCut, 0);
}

// Labels owed to a label file while the label folder is a plain file: the size their file had
// cannot be seen, and none is kept for it. With the folder back, holding an earlier load's rows,
// a restart writes them once, the fault line clearing only then; a kill right after that leaves
// a position that writes them no second time.
TEST_F(RunLabelsTest, LabelsOwedWhileTheLabelFolderIsAFileComeOutOnceItIsBack) {
    station.settings.PrintMode = PrintSettings::kLabelTextFiles;
    station.job.sizeTexts = {"SIZE: 600.00,400.00 300.00,400.00"};
    const fs::path folder = station.folder.Path() / "QLprint";
    const fs::path aside = station.folder.Path() / "QLprint.aside";
    const fs::path file = LabelTextFilePath(station.folder.Path(), "P1", 0);
    Request(0);  // the first load
    Request(0, false);
    const std::string firstLoad = ReadFileBytes(file);
    ASSERT_FALSE(firstLoad.empty());
    fs::rename(folder, aside);
    station.folder.WriteFile("QLprint", "a file");
    Request(0);  // the next load
    EXPECT_TRUE(ledger.Owed());
    EXPECT_TRUE(Shown(StatusCause::LabelsOwed));
    ASSERT_TRUE(Kept() && Kept()->LabelsOwed);
    EXPECT_EQ(Kept()->LabelFileSize, -1);

    fs::remove(folder);
    fs::rename(aside, folder);
    const std::string rows = "1\t600.00\t400.00\r\n2\t300.00\t400.00\r\n";
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "the restart" : "the start after a kill");
        RunLedger restartedLedger{[this] { return station.folder.Path(); }};
        restartedLedger.ReadInterrupted();
        ASSERT_TRUE(restartedLedger.Interrupted());
        RunLabels restarted{station, restartedLedger, pattern, patternCopy,
                            [&](const RunPosition& position) { restartedLedger.Save(position); }};
        restartedLedger.KeepPositions();
        restarted.OweAsRun(*restartedLedger.Interrupted());
        EXPECT_TRUE(restarted.PayCutGroup(0));
        EXPECT_EQ(ReadFileBytes(file), firstLoad + rows + rows);
        EXPECT_FALSE(Shown(StatusCause::LabelsOwed));
    }
}

// Owed labels go to the queue the run chose, and a run an earlier start left proposes its own.
TEST_F(RunLabelsTest, TheRunsPrinterTakesItsLabelsAndIsProposedWhenTheRunGoesOn) {
    struct Case {
        const char* what;
        std::int32_t mode;
        std::string runPrinter;  // kept by the ledger
        std::string settings;
        std::string owedTo;
    };
    const std::vector<Case> cases = {
        {"the queue the operator confirmed", PrintSettings::kLabelPrinter, "", "LBL-A1", "LBL-A1"},
        {"a run's kept queue over the settings", PrintSettings::kLabelPrinter, "LBL-A1",
         "POSTEK_G3106", "LBL-A1"},
        {"label text files name none", PrintSettings::kLabelTextFiles, "", "LBL-A1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        station.settings.PrintMode = c.mode;
        station.settings.PrinterName = c.settings;
        ledger.SetRunPrinter(c.runPrinter);
        EXPECT_EQ(labels.OwedPosition(1).LabelPrinter, c.owedTo);
    }
    station.settings = {};
    station.settings.PrinterName = "LBL-B2";
    labels.ChooseRunPrinter();
    EXPECT_EQ(ledger.RunPrinter(), "LBL-B2");
    station.settings.PrintMode = PrintSettings::kLabelTextFiles;
    labels.ChooseRunPrinter();
    EXPECT_EQ(ledger.RunPrinter(), "");

    RunPosition run = labels.OwedPosition(0);
    run.LabelPrinter = "LBL-A1";
    labels.Resumed(run);
    EXPECT_EQ(labels.TakeProposedPrinter(), "LBL-A1");
    EXPECT_EQ(labels.TakeProposedPrinter(), "");
}

}  // namespace
