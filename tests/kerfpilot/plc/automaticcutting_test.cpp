// The automatic cutting screen's controller on the document, with the link up on a simulated
// S7-200 and a window that records what the operator would see.

#include "kerfpilot/plc/automaticcutting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "kerfpilot/cutting/sceneconstants.h"
#include "kerfpilot/cutting/sceneshapes.h"
#include "kerfpilot/cutting/scenesource.h"
#include "kerfpilot/pattern/patternfile.h"
#include "kerfpilot/shell/documentforcutting.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "labelsmith/postekprinting.h"
#include "platform/text/files.h"
#include "platform/text/numbers.h"
#include "tests/kerfpilot/cutting/cuttingtestpattern.h"
#include "tests/kerfpilot/cutting/labelfixture.h"
#include "tests/kerfpilot/plc/cuttingscreenrecorders.h"
#include "tests/kerfpilot/plc/plclink.h"
#include "tests/platform/postek/labelpicture.h"
#include "tests/support/cupsscheduler.h"
#include "tests/support/fullfilesystem.h"
#include "tests/support/readonlyfolder.h"
#include "tests/support/tempappfolder.h"

namespace {

namespace fs = std::filesystem;

// A sheet cut into five strips, each cut across into two parts: six groups.
TestPattern FiveStrips() {
    TestPattern pattern = SheetWithCuts({{WidthCut, 5, 200.0}});
    for (int strip = 0; strip < 5; ++strip) {
        pattern.AddChild(
            Board("S" + std::to_string(strip), 0, 2440.0, 200.0, {{LengthCut, 2, 1000.0}}));
    }
    return pattern;
}

// Another start of the station on the same program folder and PLC, its screen started with the
// pattern open; the first start's link is gone.
struct RestartedStation {
    RestartedStation(CKerfpilotDoc& before, DefaultSettings& defaults, Relay& relay,
                     opc::SimulatedS7200& plc, const fs::path& pattern)
        : RestartedStation(before, defaults, relay, plc) {
        EXPECT_EQ(doc.ReadPattern(pattern), 1);
        plc.Pump();
        screen.Start();
        EXPECT_TRUE(screen.Run().LoadPatternForCutting());
    }
    // Linked, its screen not started.
    RestartedStation(CKerfpilotDoc& before, DefaultSettings& defaults, Relay& relay,
                     opc::SimulatedS7200& plc)
        : plc(plc), doc(defaults) {
        doc.AppFolder = before.AppFolder;
        doc.PrintSettings = before.PrintSettings;
        before.Plc.Disconnect();
        EXPECT_EQ(doc.Plc.Init(&relay, {&doc.Image, &doc.Job, &doc.DownloadActive, doc.AppFolder}),
                  1);
        relay.Screen = &screen;
    }
    // The screen started after the link's first update, as the station makes it.
    void StartAfterTheLinksUpdate(Relay& relay) {
        relay.Screen = nullptr;
        plc.Pump();
        relay.Screen = &screen;
        screen.Start();
    }
    // The group the prepare dialog proposes at the next download, which then starts.
    int ProposedGroup() {
        proposed = -1;
        window.Prepare = [this](PrepareCuttingValues& values) {
            proposed = values.CurrentGroup;
            proposedPrinter = values.Print.PrinterName;
            return true;
        };
        screen.OnDownloadData();
        plc.Pump();  // the PLC took the run's counters
        return proposed;
    }

    opc::SimulatedS7200& plc;
    CKerfpilotDoc doc;
    DocumentForCutting cuttingDoc{doc};
    RecordingWindow window;
    CuttingRun screenRun{cuttingDoc, &window};
    AutomaticCutting screen{screenRun};
    int proposed = -1;
    std::string proposedPrinter;
};

class AutomaticCuttingTest : public ::testing::Test {
protected:
    void SetUp() override {
        screenRun.SetClock([this] { return now; });
        doc.AppFolder = folder.Path();
        doc.NCDataRoot = folder.Path() / "NCData";
        // No label template here: a test that wants labels chooses their mode.
        doc.PrintSettings.PrintMode = PrintSettings::kNoLabels;
        fs::create_directories(folder.Path() / "ini");
        fs::create_directories(doc.NCDataRoot / "Plan1");
        first = MakePattern("p1.ncp", 6, 6);
        ASSERT_EQ(doc.ReadPattern(first), 1);
        ASSERT_EQ(doc.Plc.Init(&relay, {&doc.Image, &doc.Job, &doc.DownloadActive, doc.AppFolder}),
                  1);
        relay.Screen = &screen;
        SetMode(true, false);
        screen.Start();
    }

    fs::path MakePattern(const char* name, int planned, int remaining) {
        const fs::path file = folder.Path() / "NCData/Plan1" / name;
        EXPECT_EQ(doc.CreatePattern(file), 1);
        doc.Pattern.Boards = FiveStrips().Boards;
        doc.Pattern.PlannedCount = planned;
        doc.Pattern.Layers.assign(1, LayerRecord{planned, {"S0,a"}});
        doc.Pattern.RemainingCount = remaining;
        doc.Pattern.Modified = 1;
        EXPECT_EQ(doc.WritePattern(), 1);
        return file;
    }

    // The open pattern's sheets all cut, in its file too.
    void CutOpenPattern() {
        doc.Pattern.RemainingCount = 0;
        doc.Pattern.Modified = 1;
        ASSERT_EQ(doc.WritePattern(), 1);
    }

    void SetMode(bool manual, bool automatic) {
        plc->SetMarker(6, 0, manual);
        plc->SetMarker(6, 1, automatic);
        plc->Pump();
    }

    // The dialog answered with this run.
    void AnswerDialog(int start, int current, int continuous, int sheets, int follow = 0) {
        window.Prepare = [=](PrepareCuttingValues& values) {
            values.StartGroup = start;
            values.CurrentGroup = current;
            values.ContinuousCount = continuous;
            values.SheetsPerLoad = sheets;
            values.ContinueWithFollowing = follow;
            return true;
        };
    }

    void StartDownload(int start, int current, int continuous, int sheets, int follow = 0) {
        ASSERT_TRUE(screen.Run().LoadPatternForCutting());
        AnswerDialog(start, current, continuous, sheets, follow);
        screen.OnDownloadData();
        plc->Pump();  // the PLC took the run's counters
        ASSERT_EQ(doc.DownloadActive, 1);
    }

    // A printer-mode download on a run of the test's own, its screen the one the link tells.
    void StartPrinterRun(CuttingRun& run, AutomaticCutting& cutting) {
        relay.Screen = &cutting;
        doc.PrintSettings.PrintMode = PrintSettings::kLabelPrinter;
        ASSERT_TRUE(run.LoadPatternForCutting());
        AnswerDialog(0, 0, 5, 2);
        cutting.OnDownloadData();
        plc->Pump();  // the PLC took the run's counters
        ASSERT_EQ(doc.DownloadActive, 1);
    }

    // A download into label text files, its first group taken by the PLC and under the saw; the
    // path of that group's labels.
    fs::path StartWithTheFirstGroupUnderTheSaw() {
        doc.PrintSettings.PrintMode = PrintSettings::kLabelTextFiles;
        StartDownload(0, 0, 5, 2);
        plc->SetMarker(30, 0, false);
        plc->SetWord(10, 1);
        plc->Pump();
        return LabelTextFilePath(doc.AppFolder, "p1", 0);
    }

    // The PLC takes the group and asks for the next: VW10 0, then 2.
    void PlcAsks() {
        plc->SetMarker(30, 0, false);
        plc->SetWord(10, 0);
        plc->Pump();
        plc->SetWord(10, 2);
        plc->Pump();
        AnswerTheGroup();
    }

    // The answer to the group sent, as the PLC takes it.
    void AnswerTheGroup() {
        plc->Pump();  // the clear of a label request answered, or the group's
        plc->SetMarker(30, 0, false);
        plc->Pump();
    }

    // The PLC has cut the group it took: it asks for the group's labels, a request it keeps until
    // cleared, reports itself ready and asks for the next group.
    void PlcCutsTheGroup() {
        plc->SetMarker(30, 0, false);
        plc->SetMarker(14, 1, true);
        plc->SetWord(10, 0);
        plc->Pump();
        plc->SetWord(10, 2);
        plc->Pump();
        AnswerTheGroup();
    }

    std::vector<std::string> WordWrites() const {
        std::vector<std::string> words;
        for (const auto& write : plc->Writes()) {
            if (write.Item.rfind("VW", 0) == 0) {
                words.push_back(write.Item + "=" + std::to_string(static_cast<int>(write.Value)));
            }
        }
        return words;
    }

    bool Logged(const std::string& text) const {
        return std::any_of(doc.LogLines.begin(), doc.LogLines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }
    // The station's fault line names the condition (the fixture has no log folder: the log's
    // own condition stands beside it).
    bool OnFaultLine(const std::string& condition) const {
        return doc.Status.FaultLine().find(condition) != std::string::npos;
    }

    std::int32_t RemainingInFile(const fs::path& path) const {
        return ReadPatternCounts(path).value_or(PatternCounts{-1, -1}).Remaining;
    }

    TempAppFolder folder;
    std::shared_ptr<opc::SimulatedS7200> plc = std::make_shared<opc::SimulatedS7200>();
    opc::ServerRegistration registration = plc->Register();
    DefaultSettings defaults;
    CKerfpilotDoc doc{defaults};
    DocumentForCutting cuttingDoc{doc};
    RecordingWindow window;
    // The run's clock: owed labels are tried again only once a test moves it on.
    std::chrono::steady_clock::time_point now{};
    CuttingRun screenRun{cuttingDoc, &window};
    AutomaticCutting screen{screenRun};
    Relay relay;
    fs::path first;
};

TEST_F(AutomaticCuttingTest, ShowingTheScreenTakesTheOpenPatternOnlyWhenIdleInManualMode) {
    screen.OnShown();
    ASSERT_TRUE(screen.Run().CutPatternLoaded());
    EXPECT_EQ(screen.Run().CutPatternPath(), first);

    const fs::path second = MakePattern("p2.ncp", 3, 3);  // now open in the document
    SetMode(false, true);
    screen.OnShown();
    EXPECT_EQ(screen.Run().CutPatternPath(), first);
    EXPECT_TRUE(window.Messages.empty());  // no refusal for a mere switch

    SetMode(true, false);
    doc.DownloadActive = 1;
    screen.OnShown();
    EXPECT_EQ(screen.Run().CutPatternPath(), first);
    EXPECT_EQ(screen.View().DownloadButton, "停止下载");

    doc.DownloadActive = 0;
    screen.OnShown();
    EXPECT_EQ(screen.Run().CutPatternPath(), second);
    EXPECT_EQ(screen.View().DownloadButton, "下载数据");
}

TEST_F(AutomaticCuttingTest, DownloadWritesTheRunBetweenGroupInactiveAndActiveThenSendsAndLogs) {
    ASSERT_TRUE(screen.Run().LoadPatternForCutting());
    EXPECT_TRUE(screen.Run().CutDataChanged());
    ASSERT_EQ(doc.Job.groupCount, 6);
    plc->ClearJournal();
    AnswerDialog(2, 2, 3, 2);
    screen.OnDownloadData();
    plc->Pump();  // the PLC answers

    EXPECT_EQ(WordWrites(), (std::vector<std::string>{"VW20=3", "VW16=2", "VW18=2"}));
    const auto& calls = plc->Calls();
    const auto inactive = std::find(calls.begin(), calls.end(), "SetState active=0");
    const auto firstWord = std::find(calls.begin(), calls.end(), "Write VW20");
    const auto active = std::find(firstWord, calls.end(), "SetState active=1");
    EXPECT_TRUE(inactive < firstWord && firstWord < active);
    EXPECT_EQ(doc.DownloadActive, 1);
    EXPECT_TRUE(plc->Marker(30, 0));  // the first group went out at once
    EXPECT_EQ(screen.View().DownloadButton, "停止下载");
    EXPECT_FALSE(screen.Run().CutDataChanged());
    EXPECT_TRUE(Logged("开始下载数据:Plan1_p1"));
}

TEST_F(AutomaticCuttingTest, TheModeChecksComeBeforeTheStop) {
    StartDownload(0, 0, 5, 2);
    SetMode(false, true);
    screen.OnDownloadData();
    plc->Pump();  // the PLC answers
    EXPECT_EQ(window.Messages.back(), "请切换到手动模式后继续！");
    EXPECT_EQ(doc.DownloadActive, 1);

    SetMode(true, false);
    const int dialogs = window.Dialogs;
    screen.OnDownloadData();
    plc->Pump();  // the PLC answers
    EXPECT_EQ(doc.DownloadActive, 0);
    EXPECT_EQ(window.Dialogs, dialogs);
    EXPECT_EQ(screen.Run().ContinueWithRemaining(), 0);
    EXPECT_EQ(screen.View().DownloadButton, "下载数据");
}

TEST_F(AutomaticCuttingTest, RefusalsWithoutLinkGroupsOrInAutomaticMode) {
    screen.OnDownloadData();  // no groups built yet
    EXPECT_EQ(window.Messages.back(), "无图案数据");

    SetMode(false, true);
    screen.RefreshPlcMirror();
    EXPECT_FALSE(screen.Run().LoadPatternForCutting());
    EXPECT_EQ(window.Messages.back(), "自动工作方式，切割数据未改变！");
    EXPECT_FALSE(screen.Run().CutPatternLoaded());

    doc.Plc.Disconnect();
    screen.OnDownloadData();
    plc->Pump();  // the PLC answers
    EXPECT_EQ(window.Messages.back(), "文档为空 或 与PLC通信故障！");
}

TEST_F(AutomaticCuttingTest, ARefusedCounterWriteStartsNoDownload) {
    ASSERT_TRUE(screen.Run().LoadPatternForCutting());
    AnswerDialog(1, 1, 2, 2);
    plc->FailWrites(1);
    screen.OnDownloadData();
    plc->Pump();  // the PLC answers
    EXPECT_EQ(doc.DownloadActive, 0);
    EXPECT_FALSE(plc->Marker(30, 0));
    EXPECT_EQ(screen.View().DownloadButton, "下载数据");
}

TEST_F(AutomaticCuttingTest, FirstGroupOfALoadShowsTheGroupAndSetsTheLoadsSheets) {
    StartDownload(4, 4, 1, 2);
    EXPECT_EQ(window.WorkState, "当前正在加工第  5块板！上板数量:2");
    EXPECT_EQ(doc.LabelFirstSheet, 0);
    EXPECT_EQ(doc.LabelEndSheet, 2);
    EXPECT_TRUE(screen.View().SkipEnabled);

    // Counters: 10 sheets, 3 left, 5 per load show 10, 3 (lowered), 7 done, 3 left.
    doc.Job.totalSheets = 10;
    doc.Job.remainingSheets = 3;
    doc.Job.sheetsPerLoad = 5;
    doc.Job.currentGroup = doc.Job.startGroup;
    screen.Run().OnGroupSent(doc.Job.startGroup);
    const CuttingScreenView& view = screen.View();
    EXPECT_EQ((std::vector<std::string>{view.SheetsTotal, view.SheetsThisLoad, view.SheetsDone,
                                        view.SheetsRemaining}),
              (std::vector<std::string>{"10", "3", "7", "3"}));
    EXPECT_EQ(doc.LabelFirstSheet, 7);
    EXPECT_EQ(doc.LabelEndSheet, 6);  // no sheet beyond the layers' six has labels
    EXPECT_EQ(screen.Run().Progress().boardsPerPush, 3);
}

TEST_F(AutomaticCuttingTest, ALanguageFilesGroupLineIsAFormatOnlyWithTheBuiltInsConversions) {
    window.Texts[CuttingRun::kGroupSentMessage] = "%s%s%s";
    StartDownload(1, 1, 2, 2);
    EXPECT_EQ(window.WorkState, "当前正在加工第  2块板！上板数量:2");
    window.Texts[CuttingRun::kGroupSentMessage] = "第%d组 %d张";
    screen.Run().OnGroupSent(3);
    EXPECT_EQ(window.WorkState, "第4组 2张");
}

TEST_F(AutomaticCuttingTest, ADownloadStartedInsideALoadTakesThatLoadsSheets) {
    doc.LabelFirstSheet = 0;
    doc.LabelEndSheet = 2;
    ASSERT_TRUE(screen.Run().LoadPatternForCutting());
    doc.Job.remainingSheets = 4;  // two sheets of six are cut
    AnswerDialog(0, 3, 5, 2);     // starting at group 4, not the load's first
    screen.OnDownloadData();
    plc->Pump();  // the PLC answers
    EXPECT_EQ(doc.LabelFirstSheet, 2);
    EXPECT_EQ(doc.LabelEndSheet, 4);
}

TEST_F(AutomaticCuttingTest, ALoadIsCountedOffThePatternAndItsFileOnlyOnceItsLastGroupIsCut) {
    StartDownload(0, 0, 1, 2);
    PlcCutsTheGroup();  // group 1 cut, group 2 goes: the load's last
    EXPECT_EQ(relay.Count(station::kGroupWrap), 1);
    const auto unchanged = [&] {
        EXPECT_EQ(doc.Job.remainingSheets, 6);
        EXPECT_EQ(doc.Pattern.RemainingCount, 6);
        EXPECT_EQ(RemainingInFile(first), 6);
        EXPECT_EQ(screen.View().SheetsRemaining, "6");
        EXPECT_EQ(screen.View().SheetsDone, "0");
    };
    unchanged();
    plc->SetMarker(30, 0, false);
    plc->SetWord(10, 1);  // under the saw
    plc->Pump();
    unchanged();

    plc->SetMarker(14, 1, true);  // cut
    plc->Pump();
    EXPECT_EQ(doc.Job.remainingSheets, 4);
    EXPECT_EQ(doc.Pattern.RemainingCount, 4);
    EXPECT_EQ(RemainingInFile(first), 4);
    EXPECT_EQ(screen.View().SheetsRemaining, "4");
    EXPECT_EQ(screen.View().SheetsDone, "2");
}

// The position follows the saw group by group; a later start of the station, given the same
// pattern, goes on with the first group not yet cut and says where the run stopped.
TEST_F(AutomaticCuttingTest, TheRunsPositionIsKeptAndALaterStartGoesOnFromIt) {
    StartDownload(0, 0, 5, 2);
    const fs::path file = RunPositionPath(doc.AppFolder);
    EXPECT_EQ(ReadRunPosition(file), (RunPosition{first, 6, 2, 6, 0, 5, -1}));
    PlcCutsTheGroup();
    PlcCutsTheGroup();
    EXPECT_EQ(ReadRunPosition(file), (RunPosition{first, 6, 2, 6, 0, 5, 1}));
    EXPECT_FALSE(Logged("上次加工"));

    // The station cut off, the PLC started afresh: another start on the same folder and pattern.
    plc->SetMarker(30, 0, false);
    RestartedStation station(doc, defaults, relay, *plc, first);
    CKerfpilotDoc& restarted = station.doc;
    RecordingWindow& restartedWindow = station.window;
    AutomaticCutting& restartedScreen = station.screen;
    EXPECT_EQ(station.ProposedGroup(), 2);
    const std::string stopped =
        "上次加工停在：图案 Plan1_p1，第 1-2 块板已加工完第 2 组，本次从第 3 组开始。";
    EXPECT_EQ(restartedWindow.Messages, std::vector<std::string>{stopped});
    EXPECT_TRUE(std::any_of(restarted.LogLines.begin(), restarted.LogLines.end(),
                            [&](const std::string& line) { return line.ends_with(stopped); }));
    EXPECT_EQ(restarted.Job.sheetsPerLoad, 2);
    EXPECT_EQ(plc->Word(18), 2);

    // Told once: a stop and a new download of this start go on as the run stands.
    restartedScreen.OnDownloadData();
    plc->Pump();  // the PLC answers
    plc->SetMarker(30, 0, false);
    plc->Pump();
    restartedScreen.OnDownloadData();
    plc->Pump();  // the PLC answers
    EXPECT_EQ(restarted.DownloadActive, 1);
    EXPECT_EQ(restartedWindow.Messages.size(), 1u);
}

// A PLC that lost its memory lost the group sent last with it: the next download goes on with that
// group, not with the one after it.
TEST_F(AutomaticCuttingTest, AfterThePlcLostItsMemoryTheNextDownloadProposesTheGroupItHeld) {
    StartDownload(0, 0, 5, 2);
    PlcCutsTheGroup();  // group 1 is sent
    screen.OnDownloadData();
    plc->Pump();  // the PLC answers
    ASSERT_EQ(doc.DownloadActive, 0);
    plc->SetMarker(30, 0, false);
    PlcAsks();
    int proposed = -1;
    window.Prepare = [&](PrepareCuttingValues& values) {
        proposed = values.CurrentGroup;
        return true;
    };
    screen.OnDownloadData();
    plc->Pump();  // the PLC answers
    EXPECT_EQ(proposed, 1);
}

// A power cut that lost the group under the saw stops the download: the work-state line no longer
// names the group sent last.
TEST_F(AutomaticCuttingTest, AfterAPowerCutStoppedTheDownloadTheWorkStateSaysSo) {
    plc->SetPlaysDownload(true);
    plc->SetUpdatesPerStroke(4);
    StartDownload(0, 3, 5, 2);
    for (int update = 0; update < 20 && plc->Word(10) != 1; ++update) {
        plc->Pump();
    }
    ASSERT_EQ(plc->Word(10), 1);  // the group is under the saw
    ASSERT_TRUE(window.WorkState.starts_with("当前正在加工第"));
    plc->ColdRestart(1);
    for (int update = 0; update < 20 && doc.DownloadActive; ++update) {
        plc->Pump();
    }
    ASSERT_EQ(doc.DownloadActive, 0);
    ASSERT_FALSE(window.Messages.empty());
    EXPECT_TRUE(window.Messages.back().starts_with("PLC断电重启后数据已丢失"))
        << window.Messages.back();
    EXPECT_EQ(window.WorkState, "PLC断电重启后数据已丢失，下载已停止");
    // The emptied PLC's counters are not the run's: the screen shows the group it goes on with.
    EXPECT_NE(window.Messages.back().find("第4组"), std::string::npos) << window.Messages.back();
    screen.RefreshPlcMirror();
    EXPECT_EQ(screen.View().CurrentGroup, "4");
}

TEST_F(AutomaticCuttingTest, AWrapOnAnotherPatternRewritesOnlyItsCount) {
    ASSERT_TRUE(screen.Run().LoadPatternForCutting());
    const fs::path other = MakePattern("other.ncp", 6, 6);  // the document now holds another
    const std::string before = ReadFileBytes(first);
    AnswerDialog(0, 0, 0, 2);
    screen.OnDownloadData();
    plc->Pump();  // the PLC answers
    PlcCutsTheGroup();
    const std::string after = ReadFileBytes(first);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(RemainingInFile(first), 4);
    EXPECT_EQ(after.substr(0, 40), before.substr(0, 40));
    EXPECT_EQ(after.substr(44), before.substr(44));
    EXPECT_EQ(RemainingInFile(other), 6);
    EXPECT_EQ(doc.Pattern.RemainingCount, 6);
}

TEST_F(AutomaticCuttingTest, TheSameFileByAnotherPathIsTheOpenPattern) {
    doc.PatternPath = folder.Path() / "NCData/Plan1/../Plan1/p1.ncp";
    doc.Pattern.Material = "oak";
    StartDownload(0, 0, 0, 2);
    PlcCutsTheGroup();
    EXPECT_EQ(doc.Pattern.RemainingCount, 4);
    ASSERT_EQ(doc.ReadPattern(first), 1);
    EXPECT_EQ(doc.Pattern.Material, "oak");  // written from the model, not patched
}

TEST_F(AutomaticCuttingTest, AWrapNeverWritesIntoAFileThatIsNoPattern) {
    ASSERT_TRUE(screen.Run().LoadPatternForCutting());
    doc.PatternPath = folder.Path() / "elsewhere.ncp";
    const std::string text(64, 'x');
    folder.WriteFile("NCData/Plan1/p1.ncp", text);  // replaced meanwhile
    AnswerDialog(0, 0, 0, 2);
    screen.OnDownloadData();
    plc->Pump();  // the PLC answers
    PlcCutsTheGroup();
    EXPECT_EQ(ReadFileBytes(first), text);
    EXPECT_EQ(doc.Job.remainingSheets, 4);
    EXPECT_TRUE(Logged(first.string()));
}

// The run's last group has gone out: the end waits for the PLC to report it cut by asking for
// its labels.
TEST_F(AutomaticCuttingTest, TheLastLoadEndsTheRunOnlyOnceThePlcHasCutItsLastGroup) {
    StartDownload(0, 0, 1, 6);
    PlcAsks();  // group 1 goes, the pattern's last
    EXPECT_EQ(doc.Job.remainingSheets, 6);
    EXPECT_FALSE(screen.View().SkipEnabled);  // no group could take its place
    plc->SetMarker(30, 0, false);
    plc->SetWord(10, 1);  // the PLC cuts it
    plc->Pump();
    EXPECT_EQ(doc.DownloadActive, 1);
    EXPECT_EQ(screen.View().DownloadButton, "停止下载");
    EXPECT_EQ(window.WorkState, "当前正在加工第  2块板！上板数量:6");

    plc->SetMarker(14, 1, true);  // cut: its labels are wanted
    plc->SetWord(10, 0);
    plc->Pump();
    EXPECT_EQ(doc.Job.remainingSheets, 0);
    EXPECT_EQ(doc.DownloadActive, 0);
    EXPECT_EQ(window.WorkState, "全部数据加工完毕！");
    EXPECT_EQ(screen.View().DownloadButton, "下载数据");
    EXPECT_FALSE(plc->Marker(14, 1));
    const int sent = relay.Count(station::kGroupSent);
    plc->SetWord(10, 2);
    plc->Pump();
    EXPECT_EQ(relay.Count(station::kGroupSent), sent);
    EXPECT_FALSE(plc->Marker(30, 0));
}

// A download while the PLC holds a group it has not cut (not yet taken, or under the saw)
// writes nothing; a pattern opened meanwhile is taken at the download once the PLC is done.
TEST_F(AutomaticCuttingTest, ADownloadWhileThePlcCutsIsRefusedAndThePatternOpenedWaits) {
    StartDownload(0, 0, 5, 2);
    plc->Pump();              // the group is handed over, M30.0 still set
    screen.OnDownloadData();  // stop
    ASSERT_EQ(doc.DownloadActive, 0);
    const fs::path second = MakePattern("p2.ncp", 3, 3);  // opened in the document
    screen.OnShown();
    EXPECT_EQ(screen.Run().CutPatternPath(), first);
    const int dialogs = window.Dialogs;
    for (const int handshake : {0, 1}) {
        SCOPED_TRACE(handshake);
        plc->SetMarker(30, 0, handshake == 0);
        plc->SetWord(10, static_cast<std::uint16_t>(handshake));
        plc->Pump();
        plc->ClearJournal();
        screen.OnDownloadData();
        plc->Pump();  // the PLC answers
        EXPECT_EQ(window.Messages.back(), "锯机仍在加工当前组，请等待加工完毕后再下载数据！");
        EXPECT_EQ(window.Dialogs, dialogs);
        EXPECT_TRUE(plc->Writes().empty());
        EXPECT_EQ(doc.DownloadActive, 0);
        EXPECT_EQ(screen.Run().CutPatternPath(), first);
    }

    plc->SetWord(10, 2);  // cut, asking for the next
    plc->Pump();
    AnswerDialog(0, 0, 5, 3);
    screen.OnDownloadData();
    plc->Pump();  // the PLC answers
    EXPECT_EQ(screen.Run().CutPatternPath(), second);
    EXPECT_EQ(doc.DownloadActive, 1);
}

// Shown again after a stop, the screen takes the same pattern again: unchanged it goes on from
// the group after the last one sent; changed it starts from its first group.
TEST_F(AutomaticCuttingTest, TakenAgainUnchangedThePatternGoesOnWhereItsRunStood) {
    StartDownload(0, 0, 5, 2);
    PlcAsks();                // group 2 goes
    screen.OnDownloadData();  // stop
    screen.OnShown();
    EXPECT_EQ(doc.Job.currentGroup, 2);
    EXPECT_EQ(doc.Job.sheetsPerLoad, 2);
    int proposed = -1;
    window.Prepare = [&](PrepareCuttingValues& values) {
        proposed = values.CurrentGroup;
        return false;
    };
    screen.OnDownloadData();
    plc->Pump();  // the PLC answers
    EXPECT_EQ(proposed, 2);

    doc.Pattern.Boards[2].Cuts[0].Distance = 900.0;
    screen.OnShown();
    EXPECT_EQ(doc.Job.currentGroup, 0);
}

TEST_F(AutomaticCuttingTest, ADoneContinuationWaitsForThePlcAndSendsNoGroupOfTheOldPattern) {
    const fs::path second = MakePattern("p2.ncp", 3, 3);
    ASSERT_EQ(doc.ReadPattern(first), 1);
    StartDownload(0, 0, 1, 6, 1);
    EXPECT_EQ(screen.Run().ContinueWithRemaining(), 1);
    EXPECT_EQ(doc.RemainingPatterns, (std::vector<fs::path>{second}));
    plc->SetMarker(30, 0, false);
    plc->SetWord(10, 0);
    plc->Pump();
    plc->SetWord(10, 2);
    plc->Pump();  // group 1 goes, the pattern's last
    plc->Pump();  // and is answered
    EXPECT_EQ(screen.Run().NextPattern(), kNextPatternIdle);
    EXPECT_EQ(doc.DownloadActive, 1);

    const int sent = relay.Count(station::kGroupSent);
    plc->SetMarker(30, 0, false);
    plc->SetWord(10, 0);
    plc->Pump();
    EXPECT_EQ(screen.Run().NextPattern(), kNextPatternIdle);  // ready, but no report of the cut yet
    plc->SetMarker(14, 1, true);
    plc->Pump();
    EXPECT_EQ(screen.Run().NextPattern(), kPlcIdleSeen);
    plc->SetWord(10, 2);
    plc->Pump();
    EXPECT_EQ(screen.Run().NextPattern(), kNextPatternIdle);
    EXPECT_EQ(window.NextPatternPosts, 1);
    EXPECT_EQ(relay.Count(station::kGroupSent), sent);
    EXPECT_FALSE(plc->Marker(30, 0));

    // Yes: the second pattern, its dialog and its first group.
    AnswerDialog(0, 0, 5, 3);
    screen.Run().OnNextPattern();
    plc->Pump();  // the PLC answers
    EXPECT_EQ(screen.Run().CutPatternPath(), second);
    EXPECT_EQ(doc.DownloadActive, 1);
    EXPECT_EQ(relay.Count(station::kGroupSent), sent + 1);
    EXPECT_TRUE(plc->Marker(30, 0));
}

TEST_F(AutomaticCuttingTest, NextPatternAnswers) {
    struct Case {
        const char* Name;
        std::vector<int> Remaining;  // of the listed patterns
        bool Yes;
        const char* Message;
        bool Downloads;
    };
    const Case cases[] = {
        {"none listed", {}, true, "所有图案已加工完成！", false},
        {"no", {2}, false, "是否切换到下一图案？", false},
        {"all listed cut", {0, 0}, true, "所有图案已加工完成！", false},
        {"skips a cut one", {0, 2}, true, "是否切换到下一图案？", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<fs::path> listed;
        for (std::size_t i = 0; i < c.Remaining.size(); ++i) {
            const std::string name = std::string("n") + std::to_string(i) + ".ncp";
            listed.push_back(MakePattern(name.c_str(), 3, c.Remaining[i]));
        }
        first = MakePattern("p1.ncp", 6, 6);
        StartDownload(0, 0, 5, 2, 1);
        CutOpenPattern();
        doc.RemainingPatterns = listed;
        SetMode(false, true);
        screen.RefreshPlcMirror();
        window.YesNo = c.Yes;
        AnswerDialog(0, 0, 5, 2);
        screen.Run().OnNextPattern();
        plc->Pump();  // the PLC answers
        EXPECT_EQ(window.Messages.back(), c.Message);
        if (c.Message == std::string("是否切换到下一图案？")) {
            EXPECT_EQ(window.WorkStateAsked, "全部数据加工完毕！") << "no group is under the saw";
        }
        EXPECT_EQ(doc.DownloadActive, c.Downloads ? 1 : 0);
        EXPECT_EQ(screen.Run().ContinueWithRemaining(), c.Downloads ? 1 : 0);
        // Every end switches the machine to manual mode.
        EXPECT_EQ(plc->Marker(6, 0), !c.Downloads);
        if (!c.Downloads) {
            EXPECT_EQ(screen.View().DownloadButton, "下载数据");
        }
        doc.DownloadActive = 0;
        plc->SetMarker(30, 0, false);  // the PLC took its group
        SetMode(true, false);
        screen.RefreshPlcMirror();
    }
}

TEST_F(AutomaticCuttingTest, ANextPatternThatCannotBeReadIsNamedAndTheNextReadableOneOffered) {
    const fs::path broken = folder.WriteFile("NCData/Plan1/broken.ncp", "not a pattern");
    const fs::path good = MakePattern("good.ncp", 3, 3);
    ASSERT_EQ(doc.ReadPattern(first), 1);
    StartDownload(0, 0, 5, 2, 1);
    doc.RemainingPatterns = {broken, good};
    window.Messages.clear();
    screen.Run().OnNextPattern();
    plc->Pump();  // the PLC answers
    EXPECT_EQ(window.Messages,
              (std::vector<std::string>{"是否切换到下一图案？", "图案无法读取：broken.ncp",
                                        "是否切换到下一图案？"}));
    EXPECT_EQ(screen.Run().CutPatternPath(), good);
    EXPECT_EQ(doc.DownloadActive, 1);
}

// The run began at the plan's second pattern: the first one's sheets come next, and the end
// message only once it is cut too.
TEST_F(AutomaticCuttingTest, TheEndMessageComesOnlyWhenNoPatternOfThePlanHasSheetsLeft) {
    const fs::path later = MakePattern("p2.ncp", 2, 2);
    StartDownload(0, 0, 5, 2, 1);
    EXPECT_TRUE(doc.RemainingPatterns.empty());
    CutOpenPattern();
    window.Messages.clear();
    screen.Run().OnNextPattern();
    plc->Pump();  // the PLC answers
    EXPECT_EQ(window.Messages, (std::vector<std::string>{"是否切换到下一图案？"}));
    EXPECT_EQ(screen.Run().CutPatternPath(), first);
    EXPECT_EQ(doc.DownloadActive, 1);

    CutOpenPattern();
    ASSERT_TRUE(WriteRemainingCount(later, 0));
    screen.Run().OnNextPattern();
    plc->Pump();  // the PLC answers
    EXPECT_EQ(window.Messages.back(), "所有图案已加工完成！");
    EXPECT_EQ(doc.DownloadActive, 0);
    EXPECT_EQ(window.WorkState, "全部数据加工完毕！");
}

TEST_F(AutomaticCuttingTest, APatternWithNoSheetsLeftIsRefusedBeforeAnyWrite) {
    doc.PrintSettings.PrintMode = PrintSettings::kLabelTextFiles;
    ASSERT_EQ(doc.ReadPattern(MakePattern("cut.ncp", 3, 0)), 1);
    ASSERT_TRUE(screen.Run().LoadPatternForCutting());
    plc->ClearJournal();
    screen.OnDownloadData();
    plc->Pump();  // the PLC answers
    EXPECT_EQ(window.Messages.back(), kNoSheetsLeftText);
    EXPECT_EQ(window.Dialogs, 0);
    EXPECT_EQ(doc.DownloadActive, 0);
    EXPECT_TRUE(plc->Writes().empty());
    EXPECT_FALSE(fs::exists(doc.AppFolder / "QLprint"));
}

// Each load's end shows the sheets left at once; the run's end leaves no skip and no group line,
// and the next pattern starts from its own counters.
TEST_F(AutomaticCuttingTest, TheCountersFollowTheRunToItsEndAndStartAnewWithTheNextPattern) {
    const fs::path second = MakePattern("p2.ncp", 5, 5);
    ASSERT_EQ(doc.ReadPattern(first), 1);
    StartDownload(0, 0, 1, 4, 1);
    PlcCutsTheGroup();
    PlcCutsTheGroup();  // group 2 cut: the first load of four sheets is done
    EXPECT_EQ(screen.View().SheetsRemaining, "2");
    EXPECT_EQ(screen.View().SheetsDone, "4");
    EXPECT_EQ(screen.View().SheetsThisLoad, "2");
    PlcCutsTheGroup();
    PlcCutsTheGroup();  // the second load
    EXPECT_EQ(screen.View().SheetsRemaining, "0");
    EXPECT_EQ(screen.View().SheetsDone, "6");
    EXPECT_EQ(RemainingInFile(first), 0);

    window.YesNo = false;
    screen.Run().OnNextPattern();
    plc->Pump();  // the PLC answers
    EXPECT_FALSE(screen.View().SkipEnabled);
    EXPECT_EQ(window.WorkState, "全部数据加工完毕！");
    EXPECT_EQ(screen.View().DownloadButton, "下载数据");

    ASSERT_EQ(doc.ReadPattern(second), 1);
    SetMode(true, false);
    ASSERT_TRUE(screen.Run().LoadPatternForCutting());
    EXPECT_EQ(screen.View().SheetsTotal, "5");
    EXPECT_EQ(screen.View().SheetsRemaining, "5");
    EXPECT_EQ(screen.View().SheetsDone, "0");
}

TEST_F(AutomaticCuttingTest, AStopDisablesTheSkip) {
    StartDownload(0, 0, 5, 2);
    EXPECT_TRUE(screen.View().SkipEnabled);
    screen.OnDownloadData();
    plc->Pump();  // the PLC answers
    EXPECT_EQ(doc.DownloadActive, 0);
    EXPECT_FALSE(screen.View().SkipEnabled);
}

TEST_F(AutomaticCuttingTest, AnOpenPatternThatCannotBeSavedKeepsTheNextOneClosed) {
    const fs::path next = MakePattern("p2.ncp", 3, 3);
    ASSERT_EQ(doc.ReadPattern(first), 1);
    StartDownload(0, 0, 5, 2, 1);
    fs::remove(first);
    fs::create_directories(first / "blocked");  // the save cannot replace a folder
    doc.Pattern.Modified = 1;
    screen.Run().OnNextPattern();
    plc->Pump();  // the PLC answers
    EXPECT_EQ(window.Messages.back(), "处理当前图案失败！");
    EXPECT_EQ(doc.PatternPath, first);
    EXPECT_EQ(doc.RemainingPatterns, (std::vector<fs::path>{next}));
    EXPECT_EQ(doc.DownloadActive, 0);
    EXPECT_EQ(screen.Run().ContinueWithRemaining(), 0);
}

TEST_F(AutomaticCuttingTest, ASecondSkipBeforeTheNextGroupDoesNothing) {
    doc.PrintSettings.PrintMode = PrintSettings::kLabelTextFiles;
    StartDownload(0, 0, 5, 2);
    const int sent = relay.Count(station::kGroupSent);
    screen.OnSkipGroup();
    plc->Pump();  // the PLC answers
    EXPECT_EQ(relay.Count(station::kGroupSent), sent + 1);
    EXPECT_TRUE(fs::exists(LabelTextFilePath(doc.AppFolder, "p1", 0)));

    screen.OnSkipGroup();  // the group it sent re-enabled it
    plc->Pump();           // the PLC answers
    EXPECT_EQ(relay.Count(station::kGroupSent), sent + 2);
    EXPECT_TRUE(screen.Run().SkipAllowed());
    // Blocked by the PLC: this skip is spent, and the next does nothing.
    plc->SetMarker(11, 5, true);
    plc->Pump();
    screen.OnSkipGroup();
    plc->Pump();  // the PLC answers
    EXPECT_FALSE(screen.Run().SkipAllowed());
    EXPECT_FALSE(screen.View().SkipEnabled);
    plc->SetMarker(11, 5, false);
    plc->Pump();
    screen.OnSkipGroup();
    plc->Pump();  // the PLC answers
    EXPECT_EQ(relay.Count(station::kGroupSent), sent + 2);
}

TEST_F(AutomaticCuttingTest, ALabelRequestPrintsOnceAndItsClearIsRetriedWithoutPrinting) {
    doc.PrintSettings.PrintMode = PrintSettings::kLabelTextFiles;
    StartDownload(0, 0, 5, 2);
    const fs::path labels = LabelTextFilePath(doc.AppFolder, "p1", 0);
    const auto request = [&] {
        plc->Pump();  // the server learns of the last clear
        plc->SetMarker(14, 1, true);
        plc->Pump();
        return ReadFileBytes(labels).size();
    };
    const std::size_t once = request();
    EXPECT_FALSE(plc->Marker(14, 1));
    plc->SetInputByte(0, 1);  // a later update
    plc->Pump();
    EXPECT_EQ(ReadFileBytes(labels).size(), once);
    const std::size_t block = request() - once;
    EXPECT_GT(block, 0u);

    // A clear the PLC refuses twice: written again at the next updates, no second print.
    plc->FailWrites(2);
    const std::size_t refused = request();
    EXPECT_TRUE(plc->Marker(14, 1));
    plc->SetInputByte(0, 2);
    plc->Pump();
    EXPECT_TRUE(plc->Marker(14, 1));
    plc->SetInputByte(0, 3);
    plc->Pump();
    EXPECT_FALSE(plc->Marker(14, 1));
    plc->Pump();  // the clear's answer
    EXPECT_EQ(refused, once + 2 * block);
    EXPECT_EQ(ReadFileBytes(labels).size(), refused);

    // Each refused run write is its own condition: the clear's is said cleared once it went
    // through, and the refused group then stands on its own, counted as the screen counts.
    const auto lines = [&](const std::string& text) {
        return std::count_if(doc.LogLines.begin(), doc.LogLines.end(),
                             [&](const std::string& line) { return line.ends_with(text); });
    };
    EXPECT_EQ(lines("故障：写入PLC失败：清除标签打印请求"), 1);
    EXPECT_EQ(lines("故障解除：写入PLC失败：清除标签打印请求"), 1);
    plc->FailWrites(1000);
    PlcAsks();
    EXPECT_EQ(lines("故障：写入PLC失败：下载数据 2"), 1);
    EXPECT_TRUE(OnFaultLine("写入PLC失败：下载数据 2"));
    EXPECT_FALSE(OnFaultLine("清除标签打印请求"));
    plc->FailWrites(0);
}

TEST_F(AutomaticCuttingTest, TakingAPatternStopsTheDownloadBeforeRebuilding) {
    StartDownload(2, 3, 2, 2);
    EXPECT_TRUE(screen.Run().LoadPatternForCutting());
    EXPECT_EQ(doc.DownloadActive, 0);
    EXPECT_EQ(screen.View().DownloadButton, "下载数据");
    const int sent = relay.Count(station::kGroupSent);
    PlcAsks();
    EXPECT_EQ(relay.Count(station::kGroupSent), sent);
}

TEST_F(AutomaticCuttingTest, RemnantFirstChangesNothingWhileADownloadRuns) {
    StartDownload(0, 2, 3, 2);
    const auto groups = doc.Job.currentGroup;
    plc->ClearJournal();
    screen.OnRemnantFirst(true);
    plc->Pump();  // the PLC answers
    EXPECT_FALSE(screen.View().RemnantFirst);
    EXPECT_TRUE(plc->Writes().empty());
    EXPECT_EQ(doc.Job.currentGroup, groups);

    doc.DownloadActive = 0;
    screen.OnRemnantFirst(true);
    plc->Pump();  // the PLC answers
    EXPECT_TRUE(plc->Marker(4, 5));
    EXPECT_EQ(doc.Job.currentGroup, 0);  // rebuilt
    EXPECT_TRUE(screen.Run().CutDataChanged());
}

TEST_F(AutomaticCuttingTest, ScenePositionsFollowThePlc) {
    doc.Job.groups.assign(1, CuttingGroup{});
    doc.Job.groups[0].mainCuts[0] = {0, 2, 300.0};
    doc.Job.groups[0].mainCuts[1] = {0, 3, 200.0};
    doc.Job.groups[0].boardIndex = 3;
    doc.Job.groupCount = 1;
    doc.Job.ready = 1;
    doc.DownloadActive = 1;
    screen.Run().OnGroupSent(0);
    // The image still holds the previous block, its strokes all done: the new group is not drawn
    // as cut.
    plc->Pump();
    EXPECT_EQ(screen.Run().Progress().itemIndex, -1);
    EXPECT_EQ(screen.Run().Progress().repeatIndex, -1);
    for (const PlcRealValue& value : GroupPlcValues(doc.Job.groups[0], doc.Job.kerf)) {
        plc->SetReal(value.Address, value.Value);
    }
    struct Case {
        float First, Second;
        int Item, Repeat;
    };
    for (const Case& c : {Case{2, 3, -1, -1}, Case{1, 3, 0, 0}, Case{0, 2, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.First << " " << c.Second);
        plc->SetReal(556, c.First);
        plc->SetReal(560, c.Second);
        plc->Pump();
        EXPECT_EQ(screen.Run().Progress().itemIndex, c.Item);
        EXPECT_EQ(screen.Run().Progress().repeatIndex, c.Repeat);
    }
    EXPECT_EQ(screen.Run().Progress().groupBoard, 3);

    const double start = screen.Axes().Start[Gripper];
    EXPECT_DOUBLE_EQ(screen.Axes().Target[Gripper], start / 2);  // VD460 = 0
    plc->SetReal(460, 500.0f);
    plc->SetReal(400, 1200.0f);
    plc->Pump();
    EXPECT_DOUBLE_EQ(screen.Axes().Target[Gripper], start - 0.5);
    EXPECT_NEAR(screen.Axes().Target[SawCarriage], 1.2 + screen.Axes().Start[SawCarriage], 1e-6);
    EXPECT_EQ(screen.View().GripperPosition, "500.0");
}

TEST_F(AutomaticCuttingTest, AutomaticModeAsksWhenTheGroupsChanged) {
    ASSERT_TRUE(screen.Run().LoadPatternForCutting());
    window.YesNoCancel = Answer::Cancel;
    screen.OnAutoMode();
    plc->Pump();  // the PLC answers
    EXPECT_FALSE(plc->Marker(6, 1));

    window.YesNoCancel = Answer::No;
    screen.OnAutoMode();
    plc->Pump();  // the PLC answers
    EXPECT_TRUE(plc->Marker(6, 1));
    EXPECT_FALSE(plc->Marker(6, 0));
    EXPECT_FALSE(screen.View().ModeBoxesEnabled);

    screen.OnManualMode();
    plc->Pump();  // the PLC answers
    EXPECT_TRUE(plc->Marker(6, 0));
    EXPECT_FALSE(plc->Marker(6, 1));
    EXPECT_TRUE(screen.View().ModeBoxesEnabled);
}

// The groups are the download's from the operator's confirmation on: the automatic mode pressed
// while the PLC has not yet taken the run's counters asks nothing. Counters the PLC refused
// started no download: the groups are still changed.
TEST_F(AutomaticCuttingTest, AutomaticModeAsksNothingWhileTheDownloadStarts) {
    ASSERT_TRUE(screen.Run().LoadPatternForCutting());
    window.YesNoCancel = Answer::Cancel;
    AnswerDialog(0, 0, 5, 2);
    plc->RefuseWrites("VW20", 1);
    screen.OnDownloadData();
    plc->Pump();  // the PLC refuses the counters
    EXPECT_EQ(doc.DownloadActive, 0);
    screen.OnAutoMode();
    EXPECT_EQ(window.Messages.back(), "当前切割数据已改变，是否重新下载数据？");

    screen.OnDownloadData();
    ASSERT_TRUE(screen.Run().DownloadStarting());
    const std::size_t messages = window.Messages.size();
    screen.OnAutoMode();
    plc->Pump();  // the PLC takes the counters, the first group and the mode
    EXPECT_EQ(window.Messages.size(), messages);
    EXPECT_EQ(doc.DownloadActive, 1);
    EXPECT_TRUE(plc->Marker(6, 1));
    EXPECT_FALSE(plc->Marker(6, 0));
}

// A mode the PLC did not take is no mode the machine is in: the fault line and the log say so
// until the PLC shows a mode asked, whatever became of the answer.
TEST_F(AutomaticCuttingTest, AModeNotTakenStandsOnTheFaultLineUntilThePlcShowsIt) {
    relay.BeforeUpdate = [this] { doc.ShowPlcLinkState(); };
    const StatusKey modeWrite{StatusCause::ControlWrite, "M6.0/M6.1"};
    plc->RefuseWrites("M6.0", 1);
    screen.OnAutoMode();
    plc->Pump();  // the PLC refuses the change
    plc->Pump();
    EXPECT_FALSE(plc->Marker(6, 1));
    EXPECT_TRUE(plc->Marker(6, 0));
    EXPECT_TRUE(doc.Status.IsRaised(modeWrite));
    EXPECT_TRUE(OnFaultLine("写入PLC失败：自动方式 1"));
    EXPECT_TRUE(Logged("写入PLC失败：自动方式 1"));

    screen.OnAutoMode();
    plc->Pump();
    EXPECT_TRUE(plc->Marker(6, 1));
    EXPECT_FALSE(doc.Status.IsRaised(modeWrite));
    EXPECT_TRUE(Logged("故障解除：写入PLC失败：自动方式 1"));

    // The PLC takes the change but its answer is lost: the update that shows the mode clears it.
    plc->FailWrites(1, opc::SimulatedS7200::WriteFault::kAnswerLost);
    screen.OnManualMode();
    plc->Pump();
    EXPECT_TRUE(Logged("故障：写入PLC失败：手动方式 1"));
    EXPECT_TRUE(plc->Marker(6, 0));
    EXPECT_FALSE(doc.Status.IsRaised(modeWrite));
    EXPECT_TRUE(Logged("故障解除：写入PLC失败：手动方式 1"));
    EXPECT_TRUE(doc.Status.LinkLive());
}

// Both markers of a mode go to the PLC as one write: a link lost between them cannot leave the
// machine in neither mode. One still unanswered at the exit is said in the log.
TEST_F(AutomaticCuttingTest, AModeChangeGoesAsOneWrite) {
    plc->ClearJournal();
    screen.OnAutoMode();
    // The simulated PLC takes a write as it is handed over: both markers are in before any
    // answer could hand over a second write.
    ASSERT_EQ(plc->Writes().size(), 2u);
    EXPECT_EQ(plc->Writes()[0].Item, "M6.0");
    EXPECT_EQ(plc->Writes()[1].Item, "M6.1");
    EXPECT_FALSE(plc->Marker(6, 0));
    EXPECT_TRUE(plc->Marker(6, 1));

    doc.LogUnansweredPlcWrites();
    EXPECT_TRUE(Logged(std::string(CKerfpilotDoc::kUnansweredAtExitText) + "M6.0/M6.1"));
    plc->Pump();
    const std::size_t lines = doc.LogLines.size();
    doc.LogUnansweredPlcWrites();
    EXPECT_EQ(doc.LogLines.size(), lines);
}

// 下载数据 right after 手动方式, the change still unanswered: the download waits for it and goes on
// once the PLC has taken it; one the PLC refuses is said.
TEST_F(AutomaticCuttingTest, ADownloadWaitsForTheManualModeOnItsWay) {
    ASSERT_TRUE(screen.Run().LoadPatternForCutting());
    SetMode(false, true);
    screen.OnManualMode();
    AnswerDialog(0, 0, 5, 2);
    screen.OnDownloadData();
    EXPECT_TRUE(window.Messages.empty());
    EXPECT_EQ(window.Dialogs, 0);
    plc->Pump();  // the mode taken: the download goes on
    EXPECT_TRUE(window.Messages.empty());
    EXPECT_EQ(window.Dialogs, 1);
    plc->Pump();  // the run's counters taken
    EXPECT_EQ(doc.DownloadActive, 1);
    screen.OnDownloadData();  // stopped
    ASSERT_EQ(doc.DownloadActive, 0);

    SetMode(false, true);
    plc->RefuseWrites("M6.1", 1);
    screen.OnManualMode();
    screen.OnDownloadData();
    EXPECT_TRUE(window.Messages.empty());
    plc->Pump();  // refused
    EXPECT_EQ(window.Messages, std::vector<std::string>{"请切换到手动模式后继续！"});
    EXPECT_EQ(window.Dialogs, 1);
}

TEST_F(AutomaticCuttingTest, MachineButtonsToggleTheirMarkers) {
    screen.OnSawStart();
    plc->Pump();  // the PLC takes the writes, and the screen shows what it took
    EXPECT_TRUE(plc->Marker(6, 2) && plc->Marker(6, 3));
    screen.OnSawStart();
    plc->Pump();
    EXPECT_FALSE(plc->Marker(6, 2) || plc->Marker(6, 3));
    screen.OnFenceSelect();
    screen.OnFanToggle();
    plc->Pump();
    EXPECT_TRUE(plc->Marker(5, 6) && plc->Marker(6, 4));
    screen.OnSawSpeed("35.5");
    plc->Pump();
    EXPECT_FLOAT_EQ(plc->Real(408), 35.5f);
    screen.OnSawSpeed("fast");
    plc->Pump();
    EXPECT_FLOAT_EQ(plc->Real(408), 35.5f);
    screen.OnPauseAfterFirstCut(true);
    plc->Pump();
    EXPECT_TRUE(plc->Marker(4, 4));
}

// A run stopped after its first group; the pattern's cutting information cleared as the plan
// tree does it: the next download proposes the first group, and a later start finds no position.
TEST_F(AutomaticCuttingTest, ClearingThePatternsCuttingInformationDropsTheRunsPosition) {
    StartDownload(0, 0, 5, 2);
    PlcCutsTheGroup();
    screen.OnDownloadData();  // stop
    ASSERT_NE(ReadRunPosition(RunPositionPath(doc.AppFolder)), std::nullopt);
    ASSERT_TRUE(WriteRemainingCount(first, 6));  // as the plan tree clears it
    doc.ForgetRunPosition(first);
    EXPECT_FALSE(fs::exists(RunPositionPath(doc.AppFolder)));
    screen.OnShown();
    int proposed = -1;
    window.Prepare = [&](PrepareCuttingValues& values) {
        proposed = values.CurrentGroup;
        return false;
    };
    screen.OnDownloadData();
    plc->Pump();  // the PLC answers
    EXPECT_EQ(proposed, 0);

    // A remaining count changed outside a run drops the position kept in the session too.
    StartDownload(0, 0, 5, 2);
    PlcCutsTheGroup();
    screen.OnDownloadData();  // stop
    doc.Pattern.RemainingCount = 5;
    screen.OnShown();
    screen.OnDownloadData();
    plc->Pump();  // the PLC answers
    EXPECT_EQ(proposed, 0);
}

// ini/ read-only: the operator is told once a run on the fault line and once in the log, and the
// stale position is emptied, so that a later start proposes nothing from it.
TEST_F(AutomaticCuttingTest, APositionThatCannotBeWrittenIsToldOnceAndNeverProposed) {
    const fs::path file = RunPositionPath(doc.AppFolder);
    StartDownload(0, 0, 5, 2);
    PlcCutsTheGroup();
    {
        // The station's own file, in a folder it may not change.
        fs::permissions(folder.Path(), fs::perms::group_exec, fs::perm_options::add);
        fs::permissions(file, fs::perms::group_read | fs::perms::group_write,
                        fs::perm_options::add);
        const ReadOnlyFolder locked(file.parent_path());
        PlcCutsTheGroup();
        PlcCutsTheGroup();
    }
    EXPECT_TRUE(OnFaultLine("加工位置无法保存，中断后不能续接"));
    const std::string failure = "加工位置未能写入：" + file.string() + "，原因：";
    EXPECT_EQ(std::count_if(
                  doc.LogLines.begin(), doc.LogLines.end(),
                  [&](const std::string& line) { return line.find(failure) != std::string::npos; }),
              1);
    EXPECT_EQ(ReadRunPosition(file), std::nullopt);
    screen.OnDownloadData();  // stop
    plc->SetMarker(30, 0, false);
    RestartedStation station(doc, defaults, relay, *plc, first);
    EXPECT_EQ(station.ProposedGroup(), 0);
    EXPECT_TRUE(station.window.Messages.empty());
}

// Label text files on a full disk: the failure logged with its cause and shown, the request
// left set so that the PLC waits, the position saying the group's labels are owed; once there is
// room, the labels are written once and the run goes on.
TEST_F(AutomaticCuttingTest, LabelsThatCannotBeWrittenStayOwedUntilThereIsRoom) {
    doc.PrintSettings.PrintMode = PrintSettings::kLabelTextFiles;
    fs::create_directories(folder.Path() / "QLprint");
    StartDownload(0, 0, 5, 2);
    const int sent = relay.Count(station::kGroupSent);
    {
        const FullFileSystem full(folder.Path() / "QLprint");
        if (!full.Failure().empty()) {
            GTEST_SKIP() << full.Failure();
        }
        for (int update = 0; update < 5; ++update) {
            PlcCutsTheGroup();
        }
        EXPECT_TRUE(plc->Marker(14, 1));
        EXPECT_EQ(relay.Count(station::kGroupSent), sent);
        const auto failures =
            std::count_if(doc.LogLines.begin(), doc.LogLines.end(), [](const std::string& line) {
                return line.find("标签打印失败：标签文件未能写入：") != std::string::npos &&
                       line.find("，原因：") != std::string::npos;
            });
        EXPECT_EQ(failures, 1);
        EXPECT_TRUE(OnFaultLine("标签打印失败，标签文件未能写入"));
        const auto position = ReadRunPosition(RunPositionPath(doc.AppFolder));
        ASSERT_NE(position, std::nullopt);
        EXPECT_TRUE(position->LabelsOwed);
        EXPECT_EQ(position->LastGroupCut, 0);
    }
    PlcCutsTheGroup();
    EXPECT_TRUE(plc->Marker(14, 1)) << "tried again only after the retry time";
    now += CuttingRun::kOwedLabelsRetry;
    PlcCutsTheGroup();
    EXPECT_FALSE(plc->Marker(14, 1));
    EXPECT_FALSE(doc.Status.IsRaised({StatusCause::LabelsOwed, {}})) << "every owed label came out";
    EXPECT_EQ(relay.Count(station::kGroupSent), sent + 1);
    const std::string written = ReadFileBytes(LabelTextFilePath(doc.AppFolder, "p1", 0));
    EXPECT_EQ(written.find("Plan name"), 0u);
    EXPECT_EQ(written.find("Plan name", 1), std::string::npos);
    EXPECT_EQ(ReadRunPosition(RunPositionPath(doc.AppFolder)),
              (RunPosition{first, 6, 2, 6, 0, 5, 0}));
}

// Labels the label printer cannot print (here no label template takes their values) stay owed:
// logged once and shown, the request left set so that the PLC waits. The operator stops the
// download and chooses another print mode in the next prepare dialog, which is kept at once: the
// labels come out in it (不打印 gives them up, in the log), the request is cleared and the run
// goes on after the group.
struct OtherModeCase {
    const char* name;
    std::int32_t mode;
    bool fileWritten;
    const char* logged;
};

class OwedLabelsInAnotherMode : public AutomaticCuttingTest,
                                public ::testing::WithParamInterface<OtherModeCase> {};

TEST_P(OwedLabelsInAnotherMode, ComeOutInTheModeChosenNext) {
    const OtherModeCase& c = GetParam();
    doc.PrintSettings.PrintMode = PrintSettings::kLabelPrinter;
    doc.Pattern.Layers.assign(1, LayerRecord{6, {"S0,a"}});  // the file keeps no texts
    StartDownload(0, 0, 5, 2);
    doc.Job.codeTexts[0] = "CODE: S0";
    doc.Job.sizeTexts[0] = "SIZE: 1000.00,200.00";
    const int sent = relay.Count(station::kGroupSent);
    for (int update = 0; update < 3; ++update) {
        PlcCutsTheGroup();
    }
    EXPECT_TRUE(plc->Marker(14, 1));
    EXPECT_EQ(relay.Count(station::kGroupSent), sent);
    EXPECT_EQ(std::count_if(doc.LogLines.begin(), doc.LogLines.end(),
                            [](const std::string& line) {
                                return line.find("标签打印失败：标签模板没有") != std::string::npos;
                            }),
              1);
    EXPECT_TRUE(OnFaultLine("标签打印失败，标签未能打印"));
    const fs::path file = RunPositionPath(doc.AppFolder);
    const auto owed = ReadRunPosition(file);
    ASSERT_NE(owed, std::nullopt);
    EXPECT_TRUE(owed->LabelsOwed);
    EXPECT_NE(owed->LabelJobTitle.find("p1 第1组 第1-2块板"), std::string::npos);

    screen.OnDownloadData();  // stop
    window.Prepare = [&c](PrepareCuttingValues& values) {
        values.Print.PrintMode = c.mode;
        return true;
    };
    screen.OnDownloadData();
    plc->Pump();  // the PLC answers
    EXPECT_EQ(doc.DownloadActive, 1);
    EXPECT_FALSE(plc->Marker(14, 1));
    EXPECT_FALSE(doc.Status.IsRaised({StatusCause::LabelsOwed, {}}));
    EXPECT_EQ(fs::exists(LabelTextFilePath(doc.AppFolder, "p1", 0)), c.fileWritten);
    EXPECT_TRUE(Logged(c.logged));
    EXPECT_EQ(ReadRunPosition(file), (RunPosition{first, 6, 2, 6, 0, 5, 0}));
    EXPECT_EQ(relay.Count(station::kGroupSent), sent + 1);
    PrintSettings kept;
    ASSERT_TRUE(kept.Load(doc.AppFolder / "printinfo.ini"));
    EXPECT_EQ(kept.PrintMode, c.mode);
}

INSTANTIATE_TEST_SUITE_P(
    , OwedLabelsInAnotherMode,
    ::testing::Values(OtherModeCase{"LabelTextFiles", PrintSettings::kLabelTextFiles, true,
                                    "开始下载数据"},
                      OtherModeCase{"NoLabels", PrintSettings::kNoLabels, false,
                                    "放弃打印标签：图案 Plan1_p1，第 1 组"}),
    [](const auto& info) { return std::string(info.param.name); });

// Labels an earlier start owes go to the queue that run printed on, never to the one the fallback
// name finds: while that queue is gone they stay owed and the log names it; once it is back, they
// come out there, and so do the run's later labels.
TEST_F(AutomaticCuttingTest, OwedLabelsGoOnlyToTheRunsPrinter) {
    TestCupsScheduler scheduler;
    ASSERT_TRUE(scheduler.Running());
    scheduler.AddLabelQueue("POSTEK_G3106");  // found by the library's fallback name
    fs::create_symlink(fs::absolute(PrinterLibrary()), doc.AppFolder / kLabelPrinterLibraryName);
    doc.PrintSettings.PrintMode = PrintSettings::kLabelPrinter;
    const fs::path file = RunPositionPath(doc.AppFolder);
    const RunPosition owed{first, 6, 2, 6, 0, 5, 0, true, -1, "p1 第1组", "LBL-A1"};
    ASSERT_TRUE(WriteRunPosition(file, owed));

    RestartedStation station(doc, defaults, relay, *plc, first);
    station.doc.LabelTemplate.Template = PartLabel();
    station.doc.PrinterCodes = BuildPrinterCodeTable();
    station.doc.Job.codeTexts[0] = "CODE: S0";
    station.doc.Pattern.Layers.assign(1, LayerRecord{6, {"S0,a"}});
    station.screen.Run().LoadPatternForCutting();
    station.doc.Job.codeTexts[0] = "CODE: S0";
    station.ProposedGroup();
    EXPECT_EQ(station.proposedPrinter, "LBL-A1") << "the run's queue, not the default";
    EXPECT_EQ(station.doc.DownloadActive, 0);
    EXPECT_TRUE(std::any_of(station.doc.LogLines.begin(), station.doc.LogLines.end(),
                            [](const std::string& line) {
                                return line.find("打印机 LBL-A1 无法打开") != std::string::npos;
                            }));
    EXPECT_EQ(ReadRunPosition(file), owed);

    scheduler.AddLabelQueue("LBL-A1");
    station.ProposedGroup();
    EXPECT_EQ(station.proposedPrinter, "LBL-A1");
    EXPECT_EQ(station.doc.DownloadActive, 1);
    ASSERT_TRUE(scheduler.WaitForJobsDone());
    EXPECT_EQ(EplLabelCount(scheduler.PrinterOutput("LBL-A1")), 2);  // the load's two sheets
    EXPECT_EQ(EplLabelCount(scheduler.PrinterOutput("POSTEK_G3106")), 0);

    station.doc.Job.codeTexts[1] = "CODE: S0";
    PlcCutsTheGroup();  // the run's next group
    // A scheduler slow to take a new queue's first jobs leaves them owed a while.
    for (int retry = 0; retry < 10 && plc->Marker(14, 1); ++retry) {
        std::this_thread::sleep_for(CuttingRun::kOwedLabelsRetry);
        station.screen.Run().OnClockTick();
    }
    EXPECT_FALSE(plc->Marker(14, 1));
    ASSERT_TRUE(scheduler.WaitForJobsDone());
    EXPECT_EQ(EplLabelCount(scheduler.PrinterOutput("LBL-A1")), 4);
    EXPECT_EQ(EplLabelCount(scheduler.PrinterOutput("POSTEK_G3106")), 0);
}

// A group with no part labels (a trim strip, or parts without a label text) opens no printer:
// its label request is cleared at once with the scheduler stopped, and no fault is raised.
TEST_F(AutomaticCuttingTest, AGroupWithoutLabelsNeverWaitsForThePrinter) {
    TestCupsScheduler scheduler;
    ASSERT_TRUE(scheduler.Running());
    scheduler.AddLabelQueue("LBL-A1");
    fs::create_symlink(fs::absolute(PrinterLibrary()), doc.AppFolder / kLabelPrinterLibraryName);
    doc.PrintSettings.PrintMode = PrintSettings::kLabelPrinter;
    doc.PrintSettings.PrinterName = "LBL-A1";
    doc.LabelTemplate.Template = PartLabel();
    doc.PrinterCodes = BuildPrinterCodeTable();
    StartDownload(0, 0, 5, 2);
    scheduler.Stop();
    for (const char* codes : {"CODE: NONE", "CODE: S9"}) {  // S9 has no label text
        SCOPED_TRACE(codes);
        doc.Job.codeTexts[doc.Job.currentGroup - 1] = codes;
        PlcCutsTheGroup();
        EXPECT_FALSE(plc->Marker(14, 1));
        EXPECT_FALSE(doc.Status.IsRaised({StatusCause::LabelsOwed, {}}));
        EXPECT_FALSE(ReadRunPosition(RunPositionPath(doc.AppFolder))->LabelsOwed);
        EXPECT_FALSE(Logged("标签打印失败"));
    }
}

// A station restarted with the labels of the group the saw cut still owed and their scheduler not
// answering: the labels come out by themselves once the scheduler answers (at the window's next
// retry, with no update of the PLC and no download), and the label request and the fault line are
// cleared.
TEST_F(AutomaticCuttingTest, OwedLabelsComeOutByThemselvesAfterARestartOnceTheSchedulerAnswers) {
    TestCupsScheduler scheduler;
    ASSERT_TRUE(scheduler.Running());
    scheduler.AddLabelQueue("POSTEK_G3106");  // found by the library's fallback name
    fs::create_symlink(fs::absolute(PrinterLibrary()), doc.AppFolder / kLabelPrinterLibraryName);
    doc.PrintSettings.PrintMode = PrintSettings::kLabelPrinter;
    doc.LabelTemplate.Template = PartLabel();
    doc.PrinterCodes = BuildPrinterCodeTable();
    doc.Pattern.Layers.assign(1, LayerRecord{6, {"S0,a"}});  // the file keeps no texts
    StartDownload(0, 0, 5, 2);
    scheduler.Freeze();
    PlcCutsTheGroup();
    ASSERT_TRUE(plc->Marker(14, 1));
    ASSERT_TRUE(ReadRunPosition(RunPositionPath(doc.AppFolder))->LabelsOwed);

    RestartedStation station(doc, defaults, relay, *plc);
    CKerfpilotDoc& restarted = station.doc;
    restarted.LabelTemplate.Template = PartLabel();
    restarted.PrinterCodes = BuildPrinterCodeTable();
    ASSERT_EQ(restarted.ReadPattern(first), 1);
    restarted.Pattern.Layers.assign(1, LayerRecord{6, {"S0,a"}});  // the file keeps no texts
    station.StartAfterTheLinksUpdate(relay);
    EXPECT_TRUE(plc->Marker(14, 1));
    EXPECT_NE(restarted.Status.FaultLine().find("标签打印失败，标签未能打印"), std::string::npos);

    scheduler.Thaw();
    station.screen.Run().OnClockTick();
    EXPECT_FALSE(plc->Marker(14, 1));
    EXPECT_FALSE(restarted.Status.IsRaised({StatusCause::LabelsOwed, {}}));
    EXPECT_EQ(restarted.DownloadActive, 0);
    ASSERT_TRUE(scheduler.WaitForJobsDone());
    EXPECT_EQ(EplLabelCount(scheduler.PrinterOutput("POSTEK_G3106")), 2);
    // Past the group, naming the request served until the next group goes.
    EXPECT_EQ(ReadRunPosition(RunPositionPath(doc.AppFolder)),
              (RunPosition{first, 6, 2, 6, 0, 5, 0, false, -1, "", "", 0}));
}

// A station started after a crash with the saw in automatic mode and no pattern open: the kept
// run's pattern is on the screen, and a download after 手动方式 goes on with the run.
TEST_F(AutomaticCuttingTest, AStartWithAKeptRunTakesItsPatternInAnyMode) {
    StartDownload(0, 0, 5, 2);
    PlcCutsTheGroup();
    plc->SetMarker(30, 0, false);  // the PLC started afresh
    SetMode(false, true);
    doc.PrintSettings.PrintMode = PrintSettings::kNoLabels;
    RestartedStation station(doc, defaults, relay, *plc);
    station.StartAfterTheLinksUpdate(relay);
    AutomaticCutting& restartedScreen = station.screen;
    RecordingWindow& restartedWindow = station.window;
    EXPECT_TRUE(restartedScreen.Run().CutPatternLoaded());
    EXPECT_EQ(restartedScreen.Run().CutPatternPath(), first);
    EXPECT_TRUE(restartedWindow.Messages.empty());

    SetMode(true, false);
    restartedScreen.OnManualMode();
    plc->Pump();  // the PLC answers
    int proposed = -1;
    restartedWindow.Prepare = [&](PrepareCuttingValues& values) {
        proposed = values.CurrentGroup;
        return true;
    };
    restartedScreen.OnDownloadData();
    plc->Pump();  // the PLC answers
    EXPECT_EQ(proposed, 1);
    EXPECT_EQ(station.doc.DownloadActive, 1);
}

// A full disk when a load is counted off: the pattern file cannot be saved whole, but its
// remaining count still reaches its fixed place in the file.
TEST_F(AutomaticCuttingTest, TheRemainingCountReachesThePatternFileOnAFullDisk) {
    StartDownload(0, 0, 1, 2);
    PlcCutsTheGroup();  // group 1 cut, group 2 goes: the load's last
    const FullFileSystem full(first.parent_path(), true);
    if (!full.Failure().empty()) {
        GTEST_SKIP() << full.Failure();
    }
    ASSERT_EQ(RemainingInFile(first), 6);
    PlcCutsTheGroup();
    EXPECT_EQ(doc.Job.remainingSheets, 4);
    EXPECT_EQ(RemainingInFile(first), 4);
    EXPECT_FALSE(Logged("剩余数量未能写入图案文件"));
}

// The PLC has cut the group: a skip then, whether the station has served the label request yet
// or not, prints nothing again and sends nothing.
TEST_F(AutomaticCuttingTest, ASkipAfterTheGroupIsCutSkipsNothing) {
    const fs::path labels = StartWithTheFirstGroupUnderTheSaw();
    const int sent = relay.Count(station::kGroupSent);

    // Cut, not yet seen by the station: the skip reads the PLC first.
    plc->SetMarker(14, 1, true);
    plc->SetWord(10, 0);
    screen.OnSkipGroup();
    EXPECT_FALSE(fs::exists(labels));
    EXPECT_EQ(relay.Count(station::kGroupSent), sent);
    plc->Pump();
    const std::string once = ReadFileBytes(labels);
    EXPECT_FALSE(once.empty());
    screen.OnSkipGroup();  // after the labels
    EXPECT_FALSE(screen.View().SkipEnabled);
    EXPECT_EQ(ReadFileBytes(labels), once);
    EXPECT_EQ(relay.Count(station::kGroupSent), sent);
}

// A skip the PLC did not take, because it did not answer the read or refused the group that
// replaces the skipped one, neither prints nor counts: the PLC cuts the group and asks for its
// labels, which then print once.
enum class SkipFault { ReadFails, BlockFails, ReadyMarkerRefused };

class UntakenSkip : public AutomaticCuttingTest, public ::testing::WithParamInterface<SkipFault> {};

TEST_P(UntakenSkip, LeavesTheLabelsToTheCut) {
    const fs::path labels = StartWithTheFirstGroupUnderTheSaw();
    const int sent = relay.Count(station::kGroupSent);
    const auto position = ReadRunPosition(RunPositionPath(doc.AppFolder));

    switch (GetParam()) {
        case SkipFault::ReadFails:
            plc->DropLinkFor(1);
            break;
        case SkipFault::BlockFails:
            plc->FailWrites(1);
            break;
        case SkipFault::ReadyMarkerRefused:
            plc->RefuseWrites("M30.0", 1);
            break;
    }
    screen.OnSkipGroup();
    plc->Pump();  // the PLC answers
    EXPECT_FALSE(fs::exists(labels));
    EXPECT_EQ(relay.Count(station::kGroupSent), sent);
    EXPECT_EQ(screen.Run().Progress().currentGroup, 0);
    EXPECT_EQ(ReadRunPosition(RunPositionPath(doc.AppFolder)), position);

    plc->Pump();
    plc->Pump();  // the link back
    PlcCutsTheGroup();
    const std::string written = ReadFileBytes(labels);
    EXPECT_EQ(written.find("Plan name"), 0u);
    EXPECT_EQ(written.find("Plan name", 1), std::string::npos);
    EXPECT_EQ(relay.Count(station::kGroupSent), sent + 1);
    EXPECT_EQ(screen.Run().Progress().currentGroup, 1);
}

std::string SkipFaultName(const ::testing::TestParamInfo<SkipFault>& info) {
    constexpr const char* kNames[] = {"ReadFails", "BlockFails", "ReadyMarkerRefused"};
    return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(, UntakenSkip,
                         ::testing::Values(SkipFault::ReadFails, SkipFault::BlockFails,
                                           SkipFault::ReadyMarkerRefused),
                         SkipFaultName);

// Labels a killed station owed for the last group the saw cut are printed by the next start
// before it goes on, once: not when their text file already holds them. Owed for a load's last
// group, the load is counted off after them.
struct OwedLabelsCase {
    const char* name;
    int lastCut;
    bool written;
    int proposed;
    int remaining;
};

class OwedLabels : public AutomaticCuttingTest,
                   public ::testing::WithParamInterface<OwedLabelsCase> {};

TEST_P(OwedLabels, ArePrintedOnceByTheNextStart) {
    const OwedLabelsCase& c = GetParam();
    doc.PrintSettings.PrintMode = PrintSettings::kLabelTextFiles;
    const fs::path file = RunPositionPath(doc.AppFolder);
    const fs::path labels = LabelTextFilePath(doc.AppFolder, "p1", c.lastCut);
    fs::create_directories(labels.parent_path());
    ASSERT_TRUE(files::ReplaceFile(labels, "earlier\r\n"));
    ASSERT_TRUE(WriteRunPosition(file, {first, 6, 2, 6, 0, 5, c.lastCut, true, 9}));
    if (c.written) {
        ASSERT_TRUE(files::ReplaceFile(labels, "earlier\r\nand these\r\n"));
    }
    const std::string before = ReadFileBytes(labels);
    plc->SetMarker(30, 0, false);
    RestartedStation station(doc, defaults, relay, *plc, first);
    station.doc.Job.sizeTexts[c.lastCut] = "SIZE: 1000.00,200.00";  // the group cuts a part
    EXPECT_EQ(station.ProposedGroup(), c.proposed);
    EXPECT_EQ(ReadFileBytes(labels).size() > before.size(), !c.written);
    EXPECT_EQ(RemainingInFile(first), c.remaining);
    EXPECT_EQ(station.doc.DownloadActive, 1);
    const auto position = ReadRunPosition(file);
    ASSERT_NE(position, std::nullopt);
    EXPECT_FALSE(position->LabelsOwed);
}

INSTANTIATE_TEST_SUITE_P(, OwedLabels,
                         ::testing::Values(OwedLabelsCase{"InTheLoad", 2, false, 3, 6},
                                           OwedLabelsCase{"AlreadyWritten", 2, true, 3, 6},
                                           OwedLabelsCase{"ForTheLoadsLastGroup", 5, false, 0, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// The PLC outlives a killed station and keeps the label request of the group its saw finished
// meanwhile: the next start prints that group's labels once (not when its position shows them
// written), counts the group as cut, clears the request and goes on after the group.
struct KeptRequestCase {
    const char* name;
    int lastCut;  // in the position the killed station left
    bool owed;
    bool written;
    int group;  // the one the saw finished
    int proposed;
    int remaining;
};

class KeptLabelRequest : public AutomaticCuttingTest,
                         public ::testing::WithParamInterface<KeptRequestCase> {};

TEST_P(KeptLabelRequest, IsServedForTheGroupTheSawFinished) {
    const KeptRequestCase& c = GetParam();
    doc.PrintSettings.PrintMode = PrintSettings::kLabelTextFiles;
    const fs::path labels = LabelTextFilePath(doc.AppFolder, "p1", c.group);
    fs::create_directories(labels.parent_path());
    ASSERT_TRUE(files::ReplaceFile(labels, "earlier\r\n"));
    ASSERT_TRUE(WriteRunPosition(RunPositionPath(doc.AppFolder),
                                 {first, 6, 2, 6, 0, 5, c.lastCut, c.owed, 9}));
    if (c.written) {
        ASSERT_TRUE(files::ReplaceFile(labels, "earlier\r\nand these\r\n"));
    }
    const std::string before = ReadFileBytes(labels);
    plc->SetMarker(30, 0, false);
    RestartedStation station(doc, defaults, relay, *plc, first);
    station.doc.Job.sizeTexts[c.group] = "SIZE: 1000.00,200.00";  // the group cuts a part
    plc->SetMarker(14, 1, true);
    plc->Pump();
    plc->Pump();
    EXPECT_FALSE(plc->Marker(14, 1));
    EXPECT_EQ(ReadFileBytes(labels).size() > before.size(), !c.written);
    const std::size_t printed = ReadFileBytes(labels).size();
    EXPECT_EQ(RemainingInFile(first), c.remaining);
    EXPECT_EQ(station.ProposedGroup(), c.proposed);
    EXPECT_EQ(ReadFileBytes(labels).size(), printed);
}

INSTANTIATE_TEST_SUITE_P(
    , KeptLabelRequest,
    ::testing::Values(KeptRequestCase{"InTheLoad", 1, false, false, 2, 3, 6},
                      KeptRequestCase{"OwedAndAlreadyWritten", 2, true, true, 2, 3, 6},
                      KeptRequestCase{"TheLoadsLastGroup", 4, false, false, 5, 0, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// The scene of the cutting screen reads the controller and the document as the screen does.
class CuttingScene : public SceneSource {
public:
    CuttingScene(const AutomaticCutting& screen, const CKerfpilotDoc& doc)
        : screen_(screen), doc_(doc) {}
    bool HasDocument() const override { return true; }
    const CutProgress& Progress() const override { return screen_.Run().Progress(); }
    const CuttingJob& Job() const override { return doc_.Job; }
    const PatternModel* LoadedPattern() const override {
        return screen_.Run().CutPatternLoaded() ? &screen_.Run().CutPattern() : nullptr;
    }
    const AxisSlots& Axes() const override { return screen_.Axes(); }
    bool DownloadActive() const override { return doc_.DownloadActive != 0; }
    bool FirstOutFirstCut() const override { return screen_.View().FirstOutFirstCut; }

    // The texts of the strip's panel, and whether it shows a cut as made or under way.
    std::vector<std::string> StripTexts() const {
        std::vector<std::string> texts;
        for (const SceneShape& shape : Strip()) {
            if (shape.Kind == ShapeKind::Text) {
                texts.push_back(shape.Text);
            }
        }
        return texts;
    }
    bool StripShowsACut() const {
        const ShapeList strip = Strip();
        return std::any_of(strip.begin(), strip.end(), [](const SceneShape& shape) {
            return shape.Colour == SceneRgb{0.0f, 0.0f, 0.7f} ||
                   shape.Colour == SceneRgb{1.0f, 0.0f, 0.0f};
        });
    }

private:
    ShapeList Strip() const {
        return LowerPanelShapes(ConstantsFor(SceneScreen::AutomaticCutting), *this);
    }

    const AutomaticCutting& screen_;
    const CKerfpilotDoc& doc_;
};

struct PowerCutCase {
    const char* name;
    std::size_t taken;      // the blocks the PLC had taken when its power went
    std::uint16_t request;  // its handshake word then: 1 cutting the group, 0 done with it
    int goesOn;             // the group the run goes on with
};

class PowerCutScene : public AutomaticCuttingTest,
                      public ::testing::WithParamInterface<PowerCutCase> {};

// The PLC lost its memory: the scene shows the group the run goes on with, none of its cuts made,
// not the group the PLC last took with the cuts it had made of it.
TEST_P(PowerCutScene, ShowsTheGroupTheRunGoesOnWithUncut) {
    const PowerCutCase& c = GetParam();
    plc->SetPlaysDownload(true);
    plc->SetUpdatesPerStroke(1);
    StartDownload(0, 0, 5, 2);
    for (std::size_t group = 0; group < doc.Job.codeTexts.size(); ++group) {
        doc.Job.codeTexts[group] = text::FormatC("CODE: A%zu B%zu", group, group);
    }
    const CuttingScene scene(screen, doc);
    const auto atTheCut = [&] {
        return plc->TakenGroups().size() == c.taken && plc->Word(10) == c.request &&
               scene.StripShowsACut();
    };
    for (int update = 0; update < 100 && !atTheCut(); ++update) {
        plc->Pump();
    }
    ASSERT_TRUE(atTheCut());

    plc->ColdRestart(2);
    for (int update = 0; update < 6; ++update) {
        plc->Pump();
    }
    ASSERT_EQ(doc.DownloadActive, 0);
    ASSERT_EQ(doc.Job.currentGroup, c.goesOn);
    const std::vector<std::string> codes{text::FormatC("A%d", c.goesOn),
                                         text::FormatC("B%d", c.goesOn)};
    std::vector<std::string> shown;
    for (const std::string& text : scene.StripTexts()) {
        if (text.starts_with('A') || text.starts_with('B')) {
            shown.push_back(text);
        }
    }
    EXPECT_EQ(shown, codes);
    EXPECT_FALSE(scene.StripShowsACut());
    EXPECT_EQ(screen.Run().Progress().groupBoard, doc.Job.groups[c.goesOn].boardIndex);
}

INSTANTIATE_TEST_SUITE_P(, PowerCutScene,
                         ::testing::Values(PowerCutCase{"WhileTheSawCutsAGroup", 1, 1, 0},
                                           PowerCutCase{"AfterTheSawCutAGroup", 1, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A queue that takes no label: every attempt counted, and what happens while one is under way.
class RefusingPrinter : public DocumentForCutting {
public:
    using DocumentForCutting::DocumentForCutting;
    int PrintLoadLabels(const LoadLabelSource&, bool, const LabelJobs&) override {
        ++Attempts;
        if (WhileAttempting) {
            WhileAttempting();
        }
        return kLabelsNotOut;
    }
    int Attempts = 0;
    std::function<void()> WhileAttempting;
};

// Labels the PLC waits for and the queue refuses are tried at most once a retry time, whatever the
// PLC's updates and the clock's ticks do, and never a second time while an attempt is under way.
TEST_F(AutomaticCuttingTest, OwedLabelsAreTriedAtMostOnceARetryTimeAndOneAtATime) {
    RefusingPrinter printer{doc};
    CuttingRun run{printer, &window};
    run.SetClock([this] { return now; });
    AutomaticCutting refusing{run};
    ASSERT_NO_FATAL_FAILURE(StartPrinterRun(run, refusing));
    printer.WhileAttempting = [&] {
        plc->Pump();
        run.OnClockTick();
    };
    plc->SetMarker(30, 0, false);
    plc->SetMarker(14, 1, true);  // the group is cut: its labels
    for (int update = 0; update < 20; ++update) {
        plc->Pump();
        run.OnClockTick();
    }
    EXPECT_EQ(printer.Attempts, 1);
    EXPECT_TRUE(OnFaultLine("标签打印失败，标签未能打印"));

    now += CuttingRun::kOwedLabelsRetry - std::chrono::milliseconds(1);
    plc->Pump();
    run.OnClockTick();
    EXPECT_EQ(printer.Attempts, 1);
    now += std::chrono::milliseconds(1);
    run.OnClockTick();  // with no update of the PLC
    EXPECT_EQ(printer.Attempts, 2);
    EXPECT_TRUE(plc->Marker(14, 1)) << "the PLC waits for them";
    relay.Screen = &screen;
}

// A queue that answers each load's labels with the next of its results.
class ScriptedPrinter : public DocumentForCutting {
public:
    using DocumentForCutting::DocumentForCutting;
    int PrintLoadLabels(const LoadLabelSource& source, bool, const LabelJobs&) override {
        const int result = Results.at(Attempts);
        ++Attempts;
        Groups.push_back(source.Group);
        return result;
    }
    std::vector<int> Results;
    std::size_t Attempts = 0;
    std::vector<int> Groups;  // of each attempt
};

// Labels a stopped queue took are out, never printed again, and the stopped printer stands on the
// fault line until the labels of a later group come out of it without waiting.
TEST_F(AutomaticCuttingTest, AStoppedQueueHoldingTheLabelsStandsOnTheFaultLineUntilItPrints) {
    ScriptedPrinter printer{doc};
    printer.Results = {kLabelsHeld, 1};
    CuttingRun run{printer, &window};
    AutomaticCutting cutting{run};
    ASSERT_NO_FATAL_FAILURE(StartPrinterRun(run, cutting));
    const char* held = "标签打印机已停止，标签留在打印队列里，打印机恢复后打出";

    PlcCutsTheGroup();
    EXPECT_EQ(printer.Attempts, 1u);
    EXPECT_FALSE(plc->Marker(14, 1)) << "the queue holds them: served";
    EXPECT_TRUE(OnFaultLine(held));
    EXPECT_FALSE(OnFaultLine("标签打印失败，标签未能打印"));

    PlcCutsTheGroup();
    EXPECT_EQ(printer.Attempts, 2u);
    EXPECT_FALSE(OnFaultLine(held));
    relay.Screen = &screen;
}

// A printer-mode run with its first group under the saw, the labels recorded.
class SkipRaceTest : public AutomaticCuttingTest {
protected:
    void SetUp() override {
        AutomaticCuttingTest::SetUp();
        printer.Results = {1, 1, 1, 1};
        ASSERT_NO_FATAL_FAILURE(StartPrinterRun(run, cutting));
        plc->SetMarker(30, 0, false);
        plc->SetWord(10, 1);
        plc->Pump();
    }
    void TearDown() override { relay.Screen = &screen; }

    int BlocksSent() const {
        return static_cast<int>(
            std::count_if(plc->Writes().begin(), plc->Writes().end(),
                          [](const auto& write) { return write.Item == "M30.0"; }));
    }

    ScriptedPrinter printer{doc};
    CuttingRun run{printer, &window};
    AutomaticCutting cutting{run};
};

// The skip found the group under the saw, but the saw cut it before the group replacing it came:
// the PLC took that one as its next, asking for the labels of the group it cut while it cuts the
// new one. Each group's labels print once, the new group's when the saw has cut it; that group
// can be skipped in turn.
TEST_F(SkipRaceTest, ASkipOvertakenByTheCutPrintsEachGroupOnce) {
    plc->OnWrite([this](const std::string& item) {
        if (item == "M30.0") {  // the saw finished the group meanwhile
            plc->SetMarker(14, 1, true);
            plc->SetWord(10, 0);
        }
    });
    cutting.OnSkipGroup();
    plc->OnWrite(nullptr);
    plc->Pump();  // the PLC answers the group sent
    plc->SetMarker(30, 0, false);
    plc->SetWord(10, 1);  // and takes it
    plc->Pump();
    EXPECT_EQ(printer.Groups, std::vector<int>{0});
    EXPECT_EQ(run.Progress().currentGroup, 1);
    EXPECT_TRUE(plc->Marker(14, 1)) << "kept for the group under the saw";

    cutting.OnSkipGroup();
    plc->Pump();  // the PLC answers the group sent
    plc->SetMarker(30, 0, false);
    plc->Pump();  // and skips to it
    EXPECT_EQ(printer.Groups, (std::vector<int>{0, 1}));
    EXPECT_EQ(run.Progress().currentGroup, 2);

    PlcCutsTheGroup();
    EXPECT_EQ(printer.Groups, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(run.Progress().currentGroup, 3);
}

// The skip's group on its way, the PLC reports the skipped group cut and asks for the next: the
// request waits until the group's write is answered (a clear written meanwhile could arrive after
// the PLC has taken and cut that group), and nothing more is sent until the PLC has taken the group
// on its way and cut it.
TEST_F(SkipRaceTest, ASkipOnItsWayWhenTheSawFinishesSendsNoFurtherGroup) {
    cutting.OnSkipGroup();
    plc->SetMarker(14, 1, true);  // cut before the group sent arrives
    plc->SetWord(10, 0);
    plc->Refresh();
    EXPECT_TRUE(printer.Groups.empty());
    EXPECT_TRUE(plc->Marker(14, 1));
    plc->SetWord(10, 2);
    plc->ClearJournal();
    plc->Pump();  // the group sent answered
    plc->Pump();
    EXPECT_EQ(printer.Groups, std::vector<int>{0});
    EXPECT_EQ(BlocksSent(), 0) << "the group on its way is not taken yet";
    EXPECT_EQ(run.Progress().currentGroup, 1);

    plc->SetMarker(30, 0, false);
    plc->SetWord(10, 1);  // taken
    plc->Pump();
    EXPECT_EQ(BlocksSent(), 0);
    PlcCutsTheGroup();
    EXPECT_EQ(printer.Groups, (std::vector<int>{0, 1}));
    EXPECT_EQ(BlocksSent(), 1);
}

}  // namespace
