#include "platform/printer/defaultprinter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <vector>

#include "tests/support/cupsscheduler.h"
#include "tests/support/runcommand.h"
#include "tests/support/tempappfolder.h"

namespace {

// An environment variable set (or removed, for nullopt) for the test's length.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = getenv(name)) {
            previous_ = old;
        }
        Set(value);
    }
    ~ScopedVariable() { Set(previous_); }
    void Set(const std::optional<std::string>& value) {
        if (value) {
            setenv(name_, value->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> previous_;
};

class CupsDefault : public ::testing::Test {
protected:
    CupsDefault() {
        for (const char* queue : {"ServerDefault", "SystemChoice", "UserChoice"}) {
            scheduler_.AddLabelQueue(queue);
        }
    }

    TestCupsScheduler scheduler_;
    TempAppFolder home_;
    ScopedVariable homeVariable_{"HOME", home_.Path().string()};
    ScopedVariable serverRoot_{"CUPS_SERVERROOT", scheduler_.ServerRoot().string()};
    ScopedVariable printer_{"PRINTER", std::nullopt};
    ScopedVariable lpdest_{"LPDEST", std::nullopt};
};

// Each source, from the last asked to the first: every one set hides those after it.
TEST_F(CupsDefault, TheDefaultIsTakenAsLpTakesIt) {
    EXPECT_EQ(printer::CupsDefaultPrinter(), "");
    RunCommand("lpadmin -d ServerDefault");
    EXPECT_EQ(printer::CupsDefaultPrinter(), "ServerDefault");
    std::ofstream(scheduler_.ServerRoot() / "lpoptions")
        << "Dest ServerDefault media=Custom.60x40mm\nDefault SystemChoice/wide sides=one-sided\n";
    EXPECT_EQ(printer::CupsDefaultPrinter(), "SystemChoice");
    RunCommand("lpoptions -d UserChoice");
    ASSERT_EQ(printer::LpoptionsDefault(home_.Path() / ".cups/lpoptions"), "UserChoice");
    EXPECT_EQ(printer::CupsDefaultPrinter(), "UserChoice");
    printer_.Set("lp");  // CUPS's word for no choice
    EXPECT_EQ(printer::CupsDefaultPrinter(), "UserChoice");
    printer_.Set("POSTEK G-3106");
    EXPECT_EQ(printer::CupsDefaultPrinter(), "POSTEK G-3106");
    lpdest_.Set("Hall2");
    EXPECT_EQ(printer::CupsDefaultPrinter(), "Hall2");
}

// Asked on a thread of its own, as the programs ask: libcups keeps the scheduler a thread first
// reached, and this one would still ask an earlier test's. The scheduler is given up after
// about 2 s; ten times that is a hang.
TEST_F(CupsDefault, ASilentSchedulerGivesNoDefaultSoon) {
    RunCommand("lpadmin -d ServerDefault");
    scheduler_.Freeze();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(std::async(std::launch::async, printer::CupsDefaultPrinter).get(), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(LpoptionsDefault, OnlyADefaultLineNamesTheDefault) {
    const TempAppFolder folder;
    const auto file = folder.Path() / "lpoptions";
    const std::pair<const char*, const char*> cases[] = {
        {"Default POSTEK_G3106\n", "POSTEK_G3106"},
        {"dest A copies=2\ndefault\tB/instance copies=1\nDefault C\n", "B"},
        {"Dest A\nDefaultish B\n", ""},
        {"Default\n", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        std::ofstream(file) << text;
        EXPECT_EQ(printer::LpoptionsDefault(file), expected) << text;
    }
    EXPECT_EQ(printer::LpoptionsDefault(folder.Path() / "missing"), "");
    // Nothing but a plain file is read: a pipe with no writer would hold the print for good.
    ASSERT_EQ(mkfifo((folder.Path() / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(printer::LpoptionsDefault(folder.Path() / "pipe"), "");
}

// The scheduler describes a queue by its driver and media; a queue it does not hold, or a silent
// scheduler, gives no description.
TEST_F(CupsDefault, AQueueIsDescribedByItsDriverAndMedia) {
    const auto label = printer::DescribeQueue("UserChoice");
    ASSERT_TRUE(label);
    EXPECT_NE(label->MakeAndModel.find("EPL2"), std::string::npos) << label->MakeAndModel;
    EXPECT_TRUE(printer::IsLabelQueue(*label));
    EXPECT_FALSE(printer::DescribeQueue("NoSuchQueue"));
    scheduler_.Freeze();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(printer::DescribeQueue("UserChoice"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    scheduler_.Thaw();
}

// The scheduler's jobs, finished ones included, by title and by whether they printed; a silent
// scheduler tells none, soon.
TEST_F(CupsDefault, TheSchedulersJobsSayWhetherTheyPrinted) {
    const auto fateOf = [](const std::string& title) -> std::optional<printer::PrintJob::Fate> {
        const auto jobs = printer::SchedulerJobs();
        EXPECT_TRUE(jobs);
        for (const printer::PrintJob& job : jobs.value_or(std::vector<printer::PrintJob>{})) {
            if (job.Title == title) {
                return job.Outcome;
            }
        }
        return std::nullopt;
    };
    const auto file = home_.Path() / "label.epl";
    std::ofstream(file) << "N\nP1\n";
    const std::string print = "lp -d UserChoice -o raw -t ";
    RunCommand("cupsdisable UserChoice");
    RunCommand(print + "'Kept 1/1' " + file.string());
    EXPECT_EQ(fateOf("Kept 1/1"), printer::PrintJob::Fate::Waiting);
    RunCommand("cancel -a UserChoice");
    EXPECT_EQ(fateOf("Kept 1/1"), printer::PrintJob::Fate::NotPrinted);
    RunCommand("cupsenable UserChoice");
    RunCommand(print + "'Out 1/1' " + file.string());
    ASSERT_TRUE(scheduler_.WaitForJobsDone());
    EXPECT_EQ(fateOf("Out 1/1"), printer::PrintJob::Fate::Printed);
    scheduler_.Freeze();
    EXPECT_FALSE(std::async(std::launch::async, printer::SchedulerJobs).get());
    scheduler_.Thaw();
}

TEST(LabelQueues, TheDriverOrANarrowMediaTellsALabelPrinter) {
    struct Case {
        printer::QueueDescription Queue;
        bool Label;
    };
    const std::vector<Case> cases = {
        {{"Zebra EPL2 Label Printer", "om_w288h432_101.6x152.4mm"}, true},
        {{"Zebra ZPL Label Printer", ""}, true},
        {{"POSTEK G3106", "iso_a4_210x297mm"}, true},
        {{"Generic Thermal", "oe_4x6-label_4x6in"}, true},
        {{"Generic Thermal", "custom_60x40mm"}, true},
        {{"HP LaserJet 1020", "iso_a4_210x297mm"}, false},
        {{"Generic PostScript Printer", "na_letter_8.5x11in"}, false},
        {{"Generic PostScript Printer", "iso_a5_148x210mm"}, false},
        {{"", ""}, false},
        {{"Office", "garbage"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printer::IsLabelQueue(c.Queue), c.Label)
            << c.Queue.MakeAndModel << " / " << c.Queue.Media;
    }
}

}  // namespace
