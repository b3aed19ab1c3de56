// The label output of a load: label text files and labels printed through the real printer
// library, read back from its trace.

#include "kerfpilot/cutting/loadlabels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "kerfpilot/cutting/labelprinterjob.h"
#include "kerfpilot/cutting/simulationrun.h"
#include "labelsmith/postekprinting.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "tests/kerfpilot/cutting/labelfixture.h"
#include "tests/platform/postek/labelpicture.h"
#include "tests/support/cupsscheduler.h"
#include "tests/support/latecupsproxy.h"
#include "tests/support/runcommand.h"
#include "tests/support/tempappfolder.h"

namespace {

namespace fs = std::filesystem;

std::string TextCall(int x, int y, int height, const std::string& id, const std::string& text) {
    return "PTK_DrawTextTrueTypeW(" + std::to_string(x) + ", " + std::to_string(y) + ", " +
           std::to_string(height) + ", 0, \"Arial\", 1, 400, 0, 0, 0, \"" + id + "\", \"" + text +
           "\") = 0";
}

std::string BarcodeCall(const std::string& data) {
    return "PTK_DrawBarcode(58, 117, 0, \"1\", 4, 8, 118, B, \"" + data + "\") = 0";
}

std::vector<std::string> CallsOf(const std::vector<std::string>& trace, const std::string& name) {
    std::vector<std::string> calls;
    std::copy_if(trace.begin(), trace.end(), std::back_inserter(calls),
                 [&name](const std::string& line) { return line.starts_with(name + "("); });
    return calls;
}

class LoadLabels : public ::testing::Test {
protected:
    LoadLabels() {
        job_.codeTexts = {"CODE: 000101 NONE 000102"};
        job_.sizeTexts = {"SIZE: 600.00,400.00 300.00,400.00"};
        job_.sheetLayers = {0, 1};
        job_.totalSheets = 2;
        job_.remainingSheets = 2;
        job_.sheetsPerLoad = 2;
        layers_.resize(2);
        layers_[0].Entries = {"000101,A1,111", "0001011,X,999", "000102,B2,222"};
        layers_[1].Entries = {"000102,D4,444", "000101,C3,333"};
    }

    LabelOutputContext Context() {
        return {settings_,     template_,
                printerCodes_, downloadActive_,
                cuttingLoad_,  folder_.Path(),
                library_,      [this](const std::string& line) { log_.push_back(line); },
                jobs_};
    }

    LoadLabelSource Source(LabelScreen screen = LabelScreen::Simulation) {
        return {screen, job_, 0, layers_, "计划一", "P1", 10, 4};
    }

    int Print(LabelScreen screen = LabelScreen::Simulation) {
        return PrintLoadLabels(Context(), Source(screen));
    }

    std::vector<std::string> Trace() const { return TraceLines(out_); }

    std::string LabelFile() const {
        return ReadFileBytes(LabelTextFilePath(folder_.Path(), "P1", 0));
    }

    TempAppFolder folder_;
    fs::path out_ = folder_.Path() / "postek";
    PrinterOutput output_{out_};
    PrintSettings settings_;
    CPrintTemplate template_ = PartLabel();
    std::vector<std::string> printerCodes_ = BuildPrinterCodeTable();
    std::int32_t downloadActive_ = 0;
    LoadSheets cuttingLoad_;
    fs::path library_ = PrinterLibrary();
    std::vector<std::string> log_;
    LabelJobs jobs_;
    CuttingJob job_;
    std::vector<LayerRecord> layers_;
};

TEST_F(LoadLabels, TextFileHasTheHeaderAndOneRowPerSizeAndSheet) {
    settings_.PrintMode = PrintSettings::kLabelTextFiles;
    settings_.Collate = 0;
    ASSERT_EQ(Print(), 1);
    const std::string header =
        "Plan name\t计划一\r\n"
        "Partern\t\tP1\r\n"
        "Total number\t\t10\r\n"
        "Singel\t\t\t2\r\n"
        "Finished\t\t6\r\n"
        "Unfinished\t\t4\r\n"
        "Cutting size\t\t\r\n"
        "NO.\tLength\tWidth\t\r\n";
    const std::string separateRows =
        "1\t600.00\t400.00\r\n1\t600.00\t400.00\r\n2\t300.00\t400.00\r\n2\t300.00\t400.00\r\n";
    EXPECT_EQ(LabelFile(), text::Utf8ToCodePage(header + separateRows));

    // The next call for the pattern and group adds its rows below, without a header.
    settings_.Collate = 1;
    ASSERT_EQ(Print(), 1);
    const std::string collatedRows =
        "1\t600.00\t400.00\r\n2\t300.00\t400.00\r\n1\t600.00\t400.00\r\n2\t300.00\t400.00\r\n";
    EXPECT_EQ(LabelFile(), text::Utf8ToCodePage(header + separateRows + collatedRows));
    EXPECT_FALSE(fs::exists(out_));
}

TEST_F(LoadLabels, ATextFileWriteThatFailsPartWayLeavesThePreviousFile) {
    settings_.PrintMode = PrintSettings::kLabelTextFiles;
    ASSERT_EQ(Print(), 1);
    const std::string before = LabelFile();
    {
        const FileSizeLimit limit(before.size() + 20);
        EXPECT_EQ(Print(), kLabelsNotOut);
    }
    EXPECT_EQ(LabelFile(), before);
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_TRUE(log_[0].starts_with("标签打印失败：标签文件未能写入：" +
                                    (folder_.Path() / "QLprint" / "P1_Prn1.txt").string() +
                                    "，原因："))
        << log_[0];
    EXPECT_EQ(
        std::distance(fs::directory_iterator(folder_.Path() / "QLprint"), fs::directory_iterator()),
        1);
}

TEST_F(LoadLabels, NothingToWriteOrPrint) {
    const struct {
        int mode;
        std::string sizes;
        std::string codes;
    } cases[] = {
        {PrintSettings::kNoLabels, job_.sizeTexts[0], job_.codeTexts[0]},
        {PrintSettings::kLabelTextFiles, "SIZE:", job_.codeTexts[0]},
        {PrintSettings::kLabelTextFiles, " SIZE:  ", job_.codeTexts[0]},
        {PrintSettings::kLabelPrinter, job_.sizeTexts[0], "CODE: NONE"},
        {PrintSettings::kLabelPrinter, job_.sizeTexts[0], "CODE:"},
        // Parts without a label text, or with one that carries no value: no label, no port.
        {PrintSettings::kLabelPrinter, job_.sizeTexts[0], "CODE: 000109"},
        {PrintSettings::kLabelPrinter, job_.sizeTexts[0], "CODE: 000103"},
    };
    layers_[0].Entries.push_back("000103,");
    for (const auto& c : cases) {
        settings_.PrintMode = c.mode;
        job_.sizeTexts = {c.sizes};
        job_.codeTexts = {c.codes};
        EXPECT_EQ(Print(), 0) << c.sizes << c.codes;
    }
    // A group the job does not hold has nothing either.
    job_.sizeTexts.clear();
    job_.codeTexts.clear();
    for (int mode : {PrintSettings::kLabelTextFiles, PrintSettings::kLabelPrinter}) {
        settings_.PrintMode = mode;
        EXPECT_EQ(Print(), 0);
    }
    EXPECT_FALSE(fs::exists(folder_.Path() / "QLprint" / "P1_Prn1.txt"));
    EXPECT_FALSE(fs::exists(out_));
    EXPECT_TRUE(log_.empty());
}

// Labelled parts with no template item to take their values: the labels cannot come out.
TEST_F(LoadLabels, TemplateWithoutBoundItemPrintsNothingAndSaysSo) {
    for (CLabelItem& item : template_.Items) {
        item.FieldIndex = -1;
    }
    EXPECT_EQ(Print(), kLabelsNotOut);
    EXPECT_EQ(log_, std::vector<std::string>{"标签打印失败：标签模板没有填入标签数据的文本或条码"});
    EXPECT_FALSE(fs::exists(out_));
}

// The size a label text file has before a load's labels: none that is not known passes for one.
TEST_F(LoadLabels, TheLabelFileSizeIsKnownOnlyInALabelFolder) {
    const fs::path labels = folder_.Path() / "QLprint";
    EXPECT_EQ(LabelTextFileSize(folder_.Path(), "P1", 0), 0);  // the folder made
    EXPECT_TRUE(fs::is_directory(labels));
    folder_.WriteFile("QLprint/P1_Prn1.txt", "12345");
    EXPECT_EQ(LabelTextFileSize(folder_.Path(), "P1", 0), 5);
    fs::create_directory(labels / "P1_Prn2.txt");
    EXPECT_EQ(LabelTextFileSize(folder_.Path(), "P1", 1), -1);  // no file
    fs::rename(labels, folder_.Path() / "QLprint.aside");
    folder_.WriteFile("QLprint", "a file");
    EXPECT_EQ(LabelTextFileSize(folder_.Path(), "P1", 0), -1);
}

TEST_F(LoadLabels, APatternNameCannotLeadOutOfTheLabelFolder) {
    settings_.PrintMode = PrintSettings::kLabelTextFiles;
    LoadLabelSource source = Source();
    source.PatternName = "../P1";
    EXPECT_EQ(PrintLoadLabels(Context(), source), 0);
    EXPECT_FALSE(fs::exists(folder_.Path() / "P1_Prn1.txt"));
}

TEST_F(LoadLabels, PrintsOneLabelPerPartAndSheetOfTheLoad) {
    ASSERT_EQ(Print(), 1);
    const std::vector<std::string> firstLabel = {
        "OpenPort(\"POSTEK G-3106\") = 0",  // no printer named: the fallback alone
        "PTK_ClearBuffer() = 0",
        "PTK_SetLabelHeight(470, 20) = 0",
        "PTK_SetLabelWidth(705) = 0",
        "PTK_SetDarkness(20) = 0",
        "PTK_SetPrintSpeed(5) = 0",
        TextCall(58, 23, 47, "1", "A1"),
        BarcodeCall("111"),
        TextCall(58, 294, 47, "2", "件号"),
        "PTK_DrawLineOr(0, 376, 705, 2) = 0",
    };
    const auto trace = Trace();
    ASSERT_GT(trace.size(), firstLabel.size());
    EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + firstLabel.size()),
              firstLabel);
    EXPECT_TRUE(trace[firstLabel.size()].starts_with("PTK_PrintLabel(1, 1) = 0"));
    EXPECT_EQ(trace.back(), "ClosePort() = 0");
    // Collated: sheet by sheet, the parts in the group's order; 0001011 is another part.
    EXPECT_EQ(CallsOf(trace, "PTK_DrawBarcode"),
              (std::vector<std::string>{BarcodeCall("111"), BarcodeCall("222"), BarcodeCall("333"),
                                        BarcodeCall("444")}));
    EXPECT_EQ(output_.Pictures().size(), 4u);
    EXPECT_TRUE(log_.empty());
}

// A titled load: each label a job of the load's title and its number in the load.
TEST_F(LoadLabels, EachLabelsJobCarriesTheLoadsTitleAndItsNumber) {
    jobs_.Title = "P1 第1组";
    ASSERT_EQ(Print(), 1);
    std::vector<std::string> titles;
    for (int label = 1; label <= 4; ++label) {
        titles.push_back(text::FormatC("PTK_SetJobTitle(\"P1 第1组 %d/4\") = 0", label));
    }
    EXPECT_EQ(CallsOf(Trace(), "PTK_SetJobTitle"), titles);
}

TEST_F(LoadLabels, UncollatedLabelsComePartByPart) {
    settings_.Collate = 0;
    ASSERT_EQ(Print(), 1);
    EXPECT_EQ(CallsOf(Trace(), "PTK_DrawBarcode"),
              (std::vector<std::string>{BarcodeCall("111"), BarcodeCall("333"), BarcodeCall("222"),
                                        BarcodeCall("444")}));
}

TEST_F(LoadLabels, TheCuttingScreenPrintsTheLoadTheDocumentHolds) {
    job_.remainingSheets = 1;  // would make the simulation's load sheet 1 alone
    cuttingLoad_ = {0, 1};
    ASSERT_EQ(Print(LabelScreen::Cutting), 1);
    EXPECT_EQ(CallsOf(Trace(), "PTK_DrawBarcode"),
              (std::vector<std::string>{BarcodeCall("111"), BarcodeCall("222")}));
}

TEST_F(LoadLabels, WhileDownloadingOnlyTheCuttingScreenPrints) {
    downloadActive_ = 1;
    for (int mode : {PrintSettings::kLabelPrinter, PrintSettings::kLabelTextFiles}) {
        settings_.PrintMode = mode;
        EXPECT_EQ(Print(LabelScreen::Simulation), 0);
    }
    EXPECT_FALSE(fs::exists(out_));
    EXPECT_TRUE(LabelFile().empty());

    settings_.PrintMode = PrintSettings::kLabelPrinter;
    cuttingLoad_ = {0, 2};
    EXPECT_EQ(Print(LabelScreen::Cutting), 1);
    EXPECT_EQ(output_.Pictures().size(), 4u);
}

TEST_F(LoadLabels, ValuesGoToTheBoundItemsInTemplateOrder) {
    struct Case {
        std::string record;
        bool digitsOnly;
        std::vector<std::string> texts;     // texts with the id "1"
        std::vector<std::string> barcodes;  // data sent
    };
    const Case cases[] = {
        // An empty value uses up the text's id; the next value goes to the barcode.
        {"000101,,AB-12", true, {}, {"12"}},
        {"000101,,AB-12", false, {}, {"AB-12"}},
        {"000101,Z9,AB", true, {TextCall(58, 23, 47, "1", "Z9")}, {}},
        // A record without values gives no label (and the group nothing to print: no port is
        // opened); one value leaves the barcode without data.
        {"000101,", true, {}, {}},
        {"000101,Z9", true, {TextCall(58, 23, 47, "1", "Z9")}, {}},
    };
    job_.sheetLayers = {0};
    job_.totalSheets = job_.remainingSheets = job_.sheetsPerLoad = 1;
    for (const Case& c : cases) {
        fs::remove_all(out_);
        layers_[0].Entries = {c.record};
        settings_.DigitsOnly = c.digitsOnly ? 1 : 0;
        ASSERT_EQ(Print(), c.record.ends_with(",") ? 0 : 1) << c.record;
        const auto trace = Trace();
        std::vector<std::string> barcodeData;
        for (const std::string& call : CallsOf(trace, "PTK_DrawBarcode")) {
            barcodeData.push_back(
                call.substr(call.rfind(", \"") + 3, call.rfind("\")") - call.rfind(", \"") - 3));
        }
        auto texts = CallsOf(trace, "PTK_DrawTextTrueTypeW");
        std::erase_if(texts,
                      [](const std::string& call) { return call.find("件号") != call.npos; });
        EXPECT_EQ(texts, c.texts) << c.record;
        EXPECT_EQ(barcodeData, c.barcodes) << c.record;
        const bool labelled = c.record != "000101,";
        EXPECT_EQ(CallsOf(trace, "PTK_PrintLabel").size(), labelled ? 1u : 0u) << c.record;
    }
}

TEST_F(LoadLabels, TruncationCutsWholeCharactersToTheBox) {
    // A box of 312 x 41 dots keeps 2 x 312 / 41 = 15 bytes; a box without height is not cut.
    template_.Items.clear();
    CLabelItem box = Item(ItemKind::DynamicText, {100, 50, 366, 85});
    box.FieldIndex = 0;
    template_.AddItem(box);
    CLabelItem flat = Item(ItemKind::DynamicText, {100, 50, 366, 50});
    flat.FieldIndex = 1;
    template_.AddItem(flat);
    job_.sheetLayers = {0};
    job_.totalSheets = job_.remainingSheets = job_.sheetsPerLoad = 1;
    const std::string digits = "123456789012345678";
    const std::string chinese = "一二三四五六七八";  // 16 bytes in the code page
    layers_[0].Entries = {"000101," + digits + "," + digits, "000102," + chinese + ",x"};

    ASSERT_EQ(Print(), 1);
    EXPECT_EQ(CallsOf(Trace(), "PTK_DrawTextTrueTypeW"),
              (std::vector<std::string>{
                  TextCall(0, 0, 41, "1", "123456789012345"), TextCall(0, 0, 0, "2", digits),
                  TextCall(0, 0, 41, "1", "一二三四五六七"), TextCall(0, 0, 0, "2", "x")}));

    fs::remove_all(out_);
    settings_.TruncateText = 0;
    ASSERT_EQ(Print(), 1);
    const auto texts = CallsOf(Trace(), "PTK_DrawTextTrueTypeW");
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], TextCall(0, 0, 41, "1", digits));
    EXPECT_EQ(texts[2], TextCall(0, 0, 41, "1", chinese));
}

TEST_F(LoadLabels, PrintingThatCannotHappenIsLogged) {
    // No library: nothing printed, the labels not out.
    library_ = folder_.Path() / kLabelPrinterLibraryName;
    EXPECT_EQ(Print(), kLabelsNotOut);
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_TRUE(log_[0].starts_with("标签打印失败")) << log_[0];
    EXPECT_FALSE(fs::exists(out_));

    // Neither port opens.
    library_ = PrinterLibrary();
    log_.clear();
    output_.FailCall("OpenPort");
    EXPECT_EQ(Print(), kLabelsNotOut);
    EXPECT_EQ(log_.size(), 1u);
    EXPECT_TRUE(output_.Pictures().empty());
    EXPECT_EQ(Trace().back(), "ClosePort() = 0");

    // A failing set-up skips its label only.
    fs::remove_all(out_);
    log_.clear();
    output_.FailCall("PTK_SetDarkness:2");
    EXPECT_EQ(Print(), kLabelsNotOut);
    EXPECT_EQ(output_.Pictures().size(), 3u);
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find("1 张"), std::string::npos) << log_[0];

    // A label the printer does not take is not printed, and says so.
    fs::remove_all(out_);
    log_.clear();
    output_.FailCall("PTK_PrintLabel:3");
    EXPECT_EQ(Print(), kLabelsNotOut);
    EXPECT_EQ(output_.Pictures().size(), 3u);
    EXPECT_EQ(log_, std::vector<std::string>{
                        "标签打印失败：打印机没有接受标签，1 张标签未打印：PTK_PrintLabel "
                        "失败（WINPSK_FAIL_CALL）"});
}

// A window's runner takes the printer's job to another thread: the labels print there, and the
// job's log lines are said on the caller's thread once it has ended.
TEST_F(LoadLabels, ARunnersJobPrintsOnItsThreadAndItsLogLinesComeBackAfterIt) {
    std::thread::id jobThread;
    const auto onAThreadOfItsOwn = [&jobThread](const std::function<int()>& job) {
        int printed = 0;
        std::thread([&] {
            jobThread = std::this_thread::get_id();
            printed = job();
        }).join();
        return printed;
    };
    std::vector<std::thread::id> logThreads;
    LabelOutputContext context = Context();
    context.Log = [&](const std::string& line) {
        log_.push_back(line);
        logThreads.push_back(std::this_thread::get_id());
    };
    context.RunPrinterJob = onAThreadOfItsOwn;
    EXPECT_EQ(PrintLoadLabels(context, Source()), 1);
    EXPECT_EQ(output_.Pictures().size(), 4u);
    EXPECT_NE(jobThread, std::thread::id());

    output_.FailCall("OpenPort");
    EXPECT_EQ(PrintLoadLabels(context, Source()), kLabelsNotOut);
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(logThreads, std::vector{std::this_thread::get_id()});
}

// The label printer as a CUPS queue (found by the fallback name): every label of the load comes
// out of its driver; a queue that takes no jobs prints none and logs them all.
TEST_F(LoadLabels, OnACupsQueueTheLoadsLabelsComeOutOfThePrinter) {
    TestCupsScheduler scheduler;
    scheduler.AddLabelQueue("POSTEK_G3106");
    ASSERT_EQ(Print(), 1);
    ASSERT_TRUE(scheduler.WaitForJobsDone());
    EXPECT_EQ(EplLabelCount(scheduler.PrinterOutput("POSTEK_G3106")), 4);
    EXPECT_TRUE(output_.Pictures().empty());
    EXPECT_TRUE(log_.empty());

    scheduler.RejectJobs("POSTEK_G3106");
    ASSERT_EQ(Print(), kLabelsNotOut);
    // The queue and the scheduler's reason end the line.
    EXPECT_EQ(log_,
              std::vector<std::string>{"标签打印失败：打印机没有接受标签，4 张标签未打印：打印队列 "
                                       "POSTEK_G3106 不接受作业：Rejecting Jobs"});
    EXPECT_EQ(EplLabelCount(scheduler.PrinterOutput("POSTEK_G3106")), 4);
    EXPECT_TRUE(output_.Pictures().empty());
}

// Owed labels go to their run's queue by its exact name: deleted, its near twin never prints
// them; a printer name of the settings still finds its queue loosely.
TEST_F(LoadLabels, OwedLabelsNeverComeOutOnANearTwinOfTheirQueue) {
    TestCupsScheduler scheduler;
    for (const char* queue : {"LBL-A1", "LBL_A1"}) {
        scheduler.AddLabelQueue(queue);
    }
    const struct {
        const char* Name;
        bool Deleted;
        std::string Owed;  // the run's queue; empty: the settings' printer "LBL-A1"
        int Result;
        int OnTheRunsQueue;
        int OnTheTwin;
    } cases[] = {
        {"owed, the queue there", false, "LBL-A1", 1, 4, 0},
        {"owed, the queue deleted", true, "LBL-A1", kLabelsNotOut, 4, 0},
        {"typed name, the queue deleted", true, "", 1, 4, 4},
    };
    settings_.PrinterName = "LBL-A1";
    jobs_.Title = "P1 第1组";
    for (const auto& c : cases) {
        if (c.Deleted) {
            RunCommand("lpadmin -x LBL-A1 2>/dev/null; true");
        }
        jobs_.Printer = c.Owed;
        log_.clear();
        EXPECT_EQ(Print(), c.Result) << c.Name;
        ASSERT_TRUE(scheduler.WaitForJobsDone());
        if (!c.Deleted) {
            EXPECT_EQ(EplLabelCount(scheduler.PrinterOutput("LBL-A1")), c.OnTheRunsQueue) << c.Name;
        }
        EXPECT_EQ(EplLabelCount(scheduler.PrinterOutput("LBL_A1")), c.OnTheTwin) << c.Name;
        if (c.Result == kLabelsNotOut) {
            EXPECT_EQ(log_,
                      std::vector<std::string>{"标签打印失败：打印机 LBL-A1 无法打开，标签留待"
                                               "该打印机打印：打印队列 LBL-A1 不存在"})
                << c.Name;
        }
    }
}

// A paused queue takes the load's labels and holds them: the result and the log say so, with
// the queue and its reason, and the labels come out once, when it takes up again.
TEST_F(LoadLabels, APausedQueueHoldsTheLabelsAndTheLogSaysWhy) {
    TestCupsScheduler scheduler;
    scheduler.AddLabelQueue("POSTEK_G3106");
    RunCommand("cupsdisable -r 卡纸了 POSTEK_G3106");
    ASSERT_EQ(Print(), kLabelsHeld);
    EXPECT_EQ(log_, std::vector<std::string>{
                        "标签已交给打印队列，但打印机已停止：4 张标签等打印机恢复后打出：打印队列 "
                        "POSTEK_G3106 已停止：卡纸了，标签留在队列里，队列恢复后打印"});
    EXPECT_EQ(EplLabelCount(scheduler.PrinterOutput("POSTEK_G3106")), 0);
    RunCommand("cupsenable POSTEK_G3106");
    ASSERT_TRUE(scheduler.WaitForJobsDone());
    EXPECT_EQ(EplLabelCount(scheduler.PrinterOutput("POSTEK_G3106")), 4);
}

// F4 on a scheduler that answers its labels' jobs late: the history settles each, and the rest
// of the load goes on, every label once. Labels the queue did not take stay owed and come out,
// settled the same way, before the next group's.
TEST_F(LoadLabels, TheSimulationLosesNoLabelOfALoad) {
    TestCupsScheduler scheduler;
    scheduler.AddLabelQueue("POSTEK_G3106");
    CuttingJob job = job_;
    SimulationRun run(job, {});
    const SimulationLabels labels{settings_,
                                  template_,
                                  printerCodes_,
                                  0,
                                  folder_.Path(),
                                  library_,
                                  [this](const std::string& line) { log_.push_back(line); },
                                  layers_,
                                  "计划一",
                                  "P1",
                                  10,
                                  4};
    const auto labelsOut = [&scheduler] {
        EXPECT_TRUE(scheduler.WaitForJobsDone());
        return EplLabelCount(scheduler.PrinterOutput("POSTEK_G3106"));
    };
    {
        const LateCupsProxy proxy(scheduler.Socket(), "POST /printers/",
                                  std::chrono::milliseconds(1500));
        EXPECT_EQ(run.PrintCurrentLabels(labels), 1);
        EXPECT_EQ(proxy.LateAnswers(), 4);
    }
    EXPECT_EQ(labelsOut(), 4);
    EXPECT_TRUE(log_.empty()) << log_.front();
    EXPECT_TRUE(run.OwedLabels().empty());

    // While the queue refuses, each group costs one try and one log line, and waits.
    scheduler.RejectJobs("POSTEK_G3106");
    for (std::size_t group = 1; group <= 2; ++group) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // a title of its own
        EXPECT_EQ(run.PrintCurrentLabels(labels), kLabelsNotOut);
        EXPECT_EQ(run.OwedLabels().size(), group);
        EXPECT_EQ(log_.size(), group);
    }
    RunCommand("cupsaccept POSTEK_G3106");
    EXPECT_EQ(run.PrintCurrentLabels(labels), 1);
    EXPECT_TRUE(run.OwedLabels().empty());
    EXPECT_EQ(labelsOut(), 16);
}

TEST_F(LoadLabels, AnEmptyLabelRectRefusesWithALogLine) {
    template_.LabelRectangle = {100, 50, 100, 450};
    EXPECT_EQ(Print(), kLabelsNotOut);
    EXPECT_EQ(log_.size(), 1u);
    EXPECT_FALSE(fs::exists(out_));
}

TEST(LabelRecords, ValuesAfterTheCode) {
    const struct {
        std::string record;
        std::vector<std::string> values;
    } cases[] = {
        {"C,a,b", {"a", "b"}},
        {"C,,b", {"", "b"}},
        {"C,a,", {"a"}},
        {"C,a,,", {"a", ""}},
        {"C,", {}},
        {"C", {}},
        {",a", {"a"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordValues(c.record), c.values) << c.record;
    }
}

}  // namespace
