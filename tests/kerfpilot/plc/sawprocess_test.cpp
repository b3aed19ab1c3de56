// The station's core over the S7 link to S7200Sim, a process of its own, as a shop meets the
// saw's faults. The PLC losing its power in the middle of a run: S7200Sim killed with SIGKILL at a
// moment of a group and started again on the same port with its memory lost, the station running
// meanwhile or killed and started again as well. Over all starts every group is cut once, as
// S7200Sim's records say, and every group's label block is written once. The group comes from a
// seeded draw (KP_POWER_CUT_SEED picks another). And a PLC that refuses the clear of the label
// request for a while.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kerfpilot/cutting/loadlabels.h"
#include "kerfpilot/cutting/runposition.h"
#include "kerfpilot/plc/automaticcutting.h"
#include "kerfpilot/shell/documentforcutting.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "tests/kerfpilot/cutting/cuttingtestpattern.h"
#include "tests/kerfpilot/plc/cuttingscreenrecorders.h"
#include "tests/support/garblingproxy.h"
#include "tests/support/s7200simprocess.h"
#include "tests/support/s7saw.h"
#include "tests/support/tempappfolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kSheets = 2;
// Slow enough that each moment of a group lasts several polls of the test, on a loaded machine too.
constexpr int kUpdatesPerStroke = 6;
constexpr const char* kEndText = "全部数据加工完毕！";

// The station's core on a program folder: killed by dropping it, nothing written at an exit.
struct Station {
    explicit Station(const fs::path& folder) {
        doc.AppFolder = folder;
        doc.NCDataRoot = folder / "NCData";
        doc.PrintSettings.PrintMode = PrintSettings::kLabelTextFiles;
        doc.LogPath = folder / "run.log";
        relay.Screen = &screen;
    }

    DefaultSettings defaults;
    CKerfpilotDoc doc{defaults};
    DocumentForCutting document{doc};
    RecordingWindow window;
    CuttingRun screenRun{document, &window};
    AutomaticCutting screen{screenRun};
    Relay relay;
};

// Where in the group S7200Sim loses its power.
enum class Moment { kFirstStroke, kLastStroke, kLabelsBeforeTheirClear };

struct PowerCut {
    Moment At;
    bool StationKilledToo;
};

std::string Name(const PowerCut& cut) {
    const char* moments[] = {"FirstStroke", "LastStroke", "LabelsBeforeTheirClear"};
    return std::string(moments[static_cast<int>(cut.At)]) +
           (cut.StationKilledToo ? "StationKilledToo" : "StationRunning");
}

class SawProcessRun : public ::testing::Test {
protected:
    void SetUp() override {
        link.emplace(LinkPort());
        s7test::SawOverS7::NameIn(folder.Path());
        fs::create_directories(folder.Path() / "NCData" / "Plan1");
        patternPath = folder.Path() / "NCData" / "Plan1" / "p.ncp";
    }

    bool StartSaw() {
        records.push_back(folder.Path() / ("saw" + std::to_string(records.size()) + ".txt"));
        saw = std::make_unique<S7200SimProcess>(port, kUpdatesPerStroke, records.back());
        return saw->Serving() && saw->Command("set M6.0 1") == "ok";  // manual mode
    }

    // A station of its own on the folder, linked, its pattern taken on F3.
    bool StartStation(bool firstStart) {
        station = std::make_unique<Station>(folder.Path());
        CKerfpilotDoc& doc = station->doc;
        if (firstStart) {
            WriteThreeStrips(doc);
        } else if (doc.ReadPattern(patternPath) != 1) {
            return false;
        }
        // As the shell does, the link is started again until the PLC answers.
        const auto linked = [&] {
            return (doc.Plc.Connected ||
                    doc.Plc.Init(&station->relay, {&doc.Image, &doc.Job, &doc.DownloadActive,
                                                   doc.AppFolder}) == 1) &&
                   ManualModeShown();
        };
        if (!RunUntil(linked, 10s)) {
            return false;
        }
        station->screen.Start();
        return station->screen.Run().LoadPatternForCutting();
    }

    // Sheets cut into three strips of 300, each cut across twice at its own distance into
    // labelled parts: four groups, the first of three strokes, the others of two, each block
    // told apart by its distances.
    void WriteThreeStrips(CKerfpilotDoc& doc) {
        ASSERT_EQ(doc.CreatePattern(patternPath), 1);
        PatternModel& pattern = doc.Pattern;
        pattern.Init(2440, 1220, 4.8, 18, 0, "白橡", kSheets, 1);
        pattern.PlannedCount = kSheets;
        pattern.RemainingCount = kSheets;
        pattern.CurrentBoard = 0;
        ASSERT_TRUE(pattern.AddCutLines(300, WidthCut, 3));
        ASSERT_TRUE(pattern.SplitBoards());
        for (const double distance : {700.0, 750.0, 800.0}) {
            const auto strip = std::find_if(
                pattern.Boards.begin(), pattern.Boards.end(), [](const PatternBoard& board) {
                    return board.Parent == 0 && board.Width == 300 && board.ChildCount == 0;
                });
            ASSERT_NE(strip, pattern.Boards.end());
            pattern.CurrentBoard = static_cast<int>(strip - pattern.Boards.begin());
            ASSERT_TRUE(pattern.AddCutLines(distance, LengthCut, 2));
            ASSERT_TRUE(pattern.SplitBoards());
        }
        LayerRecord layer;
        layer.SheetCount = kSheets;
        for (const PatternBoard& board : pattern.Boards) {
            if (board.ChildCount == 0) {
                layer.Entries.push_back(board.Code + ",P" + std::to_string(layer.Entries.size()));
            }
        }
        pattern.Layers = {layer};
        pattern.LayerCount = 1;
        pattern.Modified = 1;
        ASSERT_EQ(doc.WritePattern(), 1);
    }

    // The operator's download: the prepare dialog's proposal of the current group taken, the
    // whole pattern one load unless told. The group proposed, -1 when no dialog came.
    int Download(int sheetsPerLoad = kSheets) {
        int proposed = -1;
        station->window.Prepare = [&proposed, sheetsPerLoad](PrepareCuttingValues& values) {
            proposed = values.CurrentGroup;
            values.StartGroup = 0;
            values.ContinuousCount = values.GroupCount - 1;
            values.SheetsPerLoad = sheetsPerLoad;
            return true;
        };
        station->screen.OnDownloadData();
        return proposed;
    }

    const PlcImage& Image() const { return station->doc.Image; }

    // The station has read the manual mode StartSaw set: a download is refused in another.
    bool ManualModeShown() const { return (Image().MB[6] & 1) != 0; }

    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds longest = 30s) {
        return link->Loop().RunUntil(done, longest);
    }

    // Where the station's link reaches the saw.
    virtual std::uint16_t LinkPort() { return port; }

    // S7200Sim's word or marker as it answers "get".
    int SawValue(const std::string& address) {
        const std::string answer = saw->Command("get " + address);
        return answer.empty() ? -1 : std::atoi(answer.c_str() + answer.rfind(' ') + 1);
    }

    std::size_t Lines(const char* word) const { return RecordLines(records.back(), word).size(); }

    // The rows of the group's label file: its parts once for each sheet of every block written.
    int LabelRows(int labelGroup) const {
        constexpr int kHeaderLines = 8;
        std::ifstream file(LabelTextFilePath(folder.Path(), "p", labelGroup));
        int lines = 0;
        for (std::string line; std::getline(file, line);) {
            ++lines;
        }
        return std::max(lines - kHeaderLines, 0);
    }

    // One block of the group's labels: its parts for each sheet of the load.
    static int LabelBlock(const CuttingJob& job, int labelGroup) {
        const std::string& sizeText = job.sizeTexts[labelGroup];
        std::istringstream sizes(sizeText.substr(sizeText.find(':') + 1));
        int parts = 0;
        for (std::string size; sizes >> size;) {
            ++parts;
        }
        return kSheets * parts;
    }

    // Runs until S7200Sim is at the moment in the group.
    bool RunToTheMoment(Moment moment) {
        const auto groupInHand = [&] {
            return Lines("taken") == std::size_t(group) + 1 && Lines("cut") == std::size_t(group);
        };
        switch (moment) {
            case Moment::kFirstStroke:
                return RunUntil(groupInHand);
            case Moment::kLastStroke:
                // M11.5: the PLC refuses a skip from the group's last stroke on.
                return RunUntil([&] { return groupInHand() && SawValue("M11.5") == 1; });
            case Moment::kLabelsBeforeTheirClear:
                return RunUntil(groupInHand) && saw->Command("refuse M14.1") == "ok" &&
                       RunUntil([&] { return LabelRows(group) > 0; }) && SawValue("M14.1") == 1;
        }
        return false;
    }

    // How often each group's block was cut over all of S7200Sim's starts: the block of the last
    // "taken" line before each "cut" line.
    std::vector<int> CutsPerGroup(const CuttingJob& job) const {
        std::vector<int> cuts(job.groupCount, 0);
        for (const fs::path& record : records) {
            const auto blocks = RecordedBlocks(record);
            std::ifstream file(record);
            std::size_t taken = 0;
            for (std::string line; std::getline(file, line);) {
                taken += line.starts_with("taken ");
                if (!line.starts_with("cut ") || taken == 0) {
                    continue;
                }
                for (int g = 0; g < job.groupCount; ++g) {
                    bool same = true;
                    for (const PlcRealValue& value : GroupPlcValues(job.groups[g], job.kerf)) {
                        const auto found = blocks[taken - 1].find(value.Address);
                        same = same && found != blocks[taken - 1].end() &&
                               found->second == value.Value;
                    }
                    cuts[g] += same;
                }
            }
        }
        return cuts;
    }

    TempAppFolder folder;
    const std::uint16_t port = s7test::FreePort();  // S7200Sim's
    std::optional<s7test::StationLinkOverS7> link;
    std::unique_ptr<S7200SimProcess> saw;
    std::vector<fs::path> records;
    std::unique_ptr<Station> station;
    fs::path patternPath;
    int group = 1;  // the group of the run the fault hits
};

class PlcPowerCut : public SawProcessRun, public ::testing::WithParamInterface<PowerCut> {
protected:
    void SetUp() override {
        SawProcessRun::SetUp();
        unsigned seed = 54;
        if (const char* chosen = std::getenv("KP_POWER_CUT_SEED")) {
            seed = static_cast<unsigned>(std::strtoul(chosen, nullptr, 10));
        }
        std::mt19937 random(seed + static_cast<unsigned>(GetParam().At));
        group = std::uniform_int_distribution(0, 2)(random);
    }
};

TEST_P(PlcPowerCut, EveryGroupIsCutAndLabelledOnceOverAllStarts) {
    SCOPED_TRACE("group " + std::to_string(group));
    ASSERT_TRUE(StartSaw());
    ASSERT_TRUE(StartStation(true));
    const CuttingJob job = station->doc.Job;
    ASSERT_EQ(job.groupCount, 4);
    ASSERT_EQ(Download(), 0);
    ASSERT_TRUE(RunToTheMoment(GetParam().At));

    saw->Kill();
    ASSERT_TRUE(RunUntil([&] { return !station->doc.Plc.PlcReachable(); }));
    if (GetParam().StationKilledToo) {
        station.reset();
    }
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(StartSaw());
    // The group the PLC did not show cut; after the labels, the one after it.
    const int notFinished = GetParam().At == Moment::kLabelsBeforeTheirClear ? group + 1 : group;
    if (GetParam().StationKilledToo) {
        ASSERT_TRUE(StartStation(false));
    } else {
        ASSERT_TRUE(RunUntil([&] { return station->doc.Plc.PlcReachable(); }));
        ASSERT_TRUE(RunUntil([&] { return station->doc.DownloadActive == 0; }, 10s));
        const std::string named =
            "第" + std::to_string(notFinished + 1) + "组（Plan1_p）未加工完成";
        ASSERT_FALSE(station->window.Messages.empty());
        EXPECT_NE(station->window.Messages.back().find(named), std::string::npos)
            << station->window.Messages.back();
        int logged = 0;
        for (const std::string& line : station->doc.LogLines) {
            logged += line.find(named) != std::string::npos;
        }
        EXPECT_EQ(logged, 1);
        // The link may have come back before the fresh PLC was switched to manual mode.
        ASSERT_TRUE(RunUntil([&] { return ManualModeShown(); }));
    }
    // Nothing was sent to the fresh PLC.
    EXPECT_EQ(Lines("taken"), 0u);
    EXPECT_EQ(Download(), notFinished)
        << (station->window.Messages.empty() ? "" : station->window.Messages.back());
    ASSERT_TRUE(RunUntil([&] { return station->window.WorkState == kEndText; }, 60s));

    EXPECT_EQ(CutsPerGroup(job), std::vector<int>(job.groupCount, 1));
    for (int labelGroup = 0; labelGroup < job.groupCount; ++labelGroup) {
        EXPECT_EQ(LabelRows(labelGroup), LabelBlock(job, labelGroup))
            << "labels of group " << labelGroup;
    }
}

INSTANTIATE_TEST_SUITE_P(, PlcPowerCut,
                         ::testing::Values(PowerCut{Moment::kFirstStroke, false},
                                           PowerCut{Moment::kLastStroke, false},
                                           PowerCut{Moment::kLabelsBeforeTheirClear, false},
                                           PowerCut{Moment::kFirstStroke, true},
                                           PowerCut{Moment::kLastStroke, true},
                                           PowerCut{Moment::kLabelsBeforeTheirClear, true}),
                         [](const auto& info) { return Name(info.param); });

}  // namespace

namespace {

// The PLC refuses the clear of the label request of a group for a while: the labels are written
// once, the failed write is logged once and stays on the fault line, the run stands meanwhile, and
// once the PLC takes the clear the fault line is cleared and the run goes on to its end.
TEST_F(SawProcessRun, ARefusedClearOfTheLabelRequestIsLoggedOnceAndShownUntilItGoesThrough) {
    const std::string failed = "写入PLC失败：清除标签打印请求";
    ASSERT_TRUE(StartSaw());
    ASSERT_TRUE(StartStation(true));
    const CuttingJob job = station->doc.Job;
    ASSERT_EQ(Download(), 0);
    ASSERT_TRUE(RunToTheMoment(Moment::kLabelsBeforeTheirClear));
    const auto logged = [&] {
        return std::count_if(station->doc.LogLines.begin(), station->doc.LogLines.end(),
                             [&](const std::string& line) { return line.ends_with(" " + failed); });
    };
    const StatusKey refusedWrite{StatusCause::RunWrite, "M14.1"};
    ASSERT_TRUE(RunUntil([&] { return station->doc.Status.IsRaised(refusedWrite); }, 5s));
    link->Loop().RunFor(2s);  // the clear tried again at every update
    EXPECT_EQ(logged(), 1);
    EXPECT_NE(station->doc.Status.FaultLine().find(failed), std::string::npos);
    EXPECT_EQ(Lines("taken"), std::size_t(group) + 1);  // the run stands

    ASSERT_EQ(saw->Command("accept M14.1"), "ok");
    ASSERT_TRUE(RunUntil([&] { return station->window.WorkState == kEndText; }, 60s));
    EXPECT_FALSE(station->doc.Status.IsRaised(refusedWrite));
    EXPECT_EQ(logged(), 1);
    EXPECT_EQ(CutsPerGroup(job), std::vector<int>(job.groupCount, 1));
    for (int labelGroup = 0; labelGroup < job.groupCount; ++labelGroup) {
        EXPECT_EQ(LabelRows(labelGroup), LabelBlock(job, labelGroup))
            << "labels of group " << labelGroup;
    }
}

}  // namespace

namespace {

// A PLC that answers every request late by the same time, as an S7-200 does that serves one
// request at the end of each scan: the whole run cuts every group once and writes its labels
// once, no write is said failed, the link answers throughout, and the mode buttons take.
class LatePlc : public SawProcessRun, public ::testing::WithParamInterface<int> {
protected:
    std::uint16_t LinkPort() override {
        line = std::make_unique<s7test::GarblingProxy>(
            port, 1, s7test::Garbling::LateBy(std::chrono::milliseconds(GetParam())));
        return line->Port();
    }

    // The operator's mode button, as it reaches the PLC.
    bool SwitchMode(bool automatic) {
        if (automatic) {
            station->screen.OnAutoMode();
        } else {
            station->screen.OnManualMode();
        }
        // Taken once the saw holds the mode and the station has seen it there.
        return RunUntil([&] {
            return SawValue("M6.1") == (automatic ? 1 : 0) &&
                   SawValue("M6.0") == (automatic ? 0 : 1) &&
                   (Image().MB[6] & 3) == (automatic ? 2 : 1);
        });
    }

    std::unique_ptr<s7test::GarblingProxy> line;
};

TEST_P(LatePlc, AWholeRunCutsEveryGroupOnceAndNoWriteFails) {
    ASSERT_TRUE(StartSaw());
    ASSERT_TRUE(StartStation(true));
    const CuttingJob job = station->doc.Job;
    EXPECT_TRUE(SwitchMode(true));
    EXPECT_TRUE(SwitchMode(false));
    ASSERT_EQ(Download(), 0);
    // What every screen's link lamp shows, looked at throughout the run.
    bool everUnreachable = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            everUnreachable = everUnreachable || !station->doc.Plc.PlcReachable();
            return station->window.WorkState == kEndText;
        },
        120s));

    EXPECT_FALSE(everUnreachable);
    EXPECT_EQ(CutsPerGroup(job), std::vector<int>(job.groupCount, 1));
    for (int labelGroup = 0; labelGroup < job.groupCount; ++labelGroup) {
        EXPECT_EQ(LabelRows(labelGroup), LabelBlock(job, labelGroup))
            << "labels of group " << labelGroup;
    }
    for (const std::string& logged : station->doc.LogLines) {
        EXPECT_EQ(logged.find("写入PLC失败"), std::string::npos) << logged;
    }
    EXPECT_EQ(station->doc.Status.FaultLine(), "故障：无");
}

// At the slowest pace a PLC answers within its limits, 下载数据 then 自动方式 at once, as an
// operator starts a run: the writes handed over together take turns with the reads, so the PLC's
// data is never said stale, and the run cuts every group once to its end.
class SlowestPlc : public LatePlc {};

TEST_P(SlowestPlc, ADownloadThenAutomaticModeIsNeverSaidStale) {
    ASSERT_TRUE(StartSaw());
    ASSERT_TRUE(StartStation(true));
    CKerfpilotDoc& doc = station->doc;
    station->relay.BeforeUpdate = [&doc] { doc.ShowPlcLinkState(); };
    const CuttingJob job = doc.Job;
    ASSERT_EQ(Download(), 0);
    station->screen.OnAutoMode();
    ASSERT_TRUE(RunUntil([&] { return station->window.WorkState == kEndText; }, 180s));

    EXPECT_EQ(SawValue("M6.1"), 1);
    EXPECT_EQ(CutsPerGroup(job), std::vector<int>(job.groupCount, 1));
    for (const std::string& logged : doc.LogLines) {
        EXPECT_EQ(logged.find(kStaleDataText), std::string::npos) << logged;
        EXPECT_EQ(logged.find("写入PLC失败"), std::string::npos) << logged;
    }
}

INSTANTIATE_TEST_SUITE_P(, SlowestPlc, ::testing::Values(450),
                         [](const auto& info) { return "LateBy" + std::to_string(info.param); });

INSTANTIATE_TEST_SUITE_P(, LatePlc, ::testing::Values(0, 150, 300),
                         [](const auto& info) { return "LateBy" + std::to_string(info.param); });

// The saw takes a mode change whose answer is lost with the line: both markers went in one
// request, so the saw is in the new mode, not in neither; the fault line says the change until
// the station, connected again, reads the saw in it, and the log says both.
class LostModeAnswer : public SawProcessRun {
protected:
    std::uint16_t LinkPort() override {
        line = std::make_unique<s7test::GarblingProxy>(port, 7);
        return line->Port();
    }

    bool Logged(const std::string& text) const {
        const auto& lines = station->doc.LogLines;
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& logged) { return logged.ends_with(text); });
    }

    std::unique_ptr<s7test::GarblingProxy> line;
};

TEST_F(LostModeAnswer, TheFaultLineClearsWhenTheSawShowsTheMode) {
    ASSERT_TRUE(StartSaw());
    ASSERT_TRUE(StartStation(true));
    CKerfpilotDoc& doc = station->doc;
    station->relay.BeforeUpdate = [&doc] { doc.ShowPlcLinkState(); };
    s7test::Garbling lost;
    lost.LoseWriteAnswer = 1.0;
    line->SetGarbling(lost);
    station->screen.OnAutoMode();
    const std::string failed = "写入PLC失败：自动方式 1";
    ASSERT_TRUE(RunUntil([&] { return line->Garbled() > 0 && Logged("故障：" + failed); }));
    line->SetGarbling({});
    EXPECT_EQ(SawValue("M6.0"), 0);
    EXPECT_EQ(SawValue("M6.1"), 1);

    ASSERT_TRUE(RunUntil([&] {
        return (Image().MB[6] & 3) == 2 && doc.Status.FaultLine() == kNoFaultLine &&
               doc.Status.LinkLive();
    }));
    EXPECT_TRUE(Logged("故障解除：" + failed));
}

}  // namespace

namespace {

// The moments of a load's last group at which the station dies, the PLC going on.
enum class KillMoment {
    kBeforeTheRequest,       // the saw cuts the group
    kWhileTheRequestStands,  // cut, its labels asked for
    kServedBeforeTheClear,   // the labels out and the load counted, the PLC still asking
    kAfterTheClear,          // the PLC took the clear; no next group sent yet
};

std::string Name(KillMoment moment) {
    const char* names[] = {"BeforeTheRequest", "WhileTheRequestStands", "ServedBeforeTheClear",
                           "AfterTheClear"};
    return names[static_cast<int>(moment)];
}

// The station killed at a moment of the first load's last group, one sheet a load, against
// S7200Sim behind a line 200 ms late; started again and the download proposed taken: over both
// starts every group of both loads is cut once, in order, and every label comes out once.
class KilledAtALoadsEnd : public SawProcessRun, public ::testing::WithParamInterface<KillMoment> {
protected:
    std::uint16_t LinkPort() override {
        line = std::make_unique<s7test::GarblingProxy>(port, 1, s7test::Garbling::LateBy(200ms));
        return line->Port();
    }

    // The remaining count the run's position file keeps; -1 without one.
    int RemainingInPosition() const {
        const auto position = ReadRunPosition(RunPositionPath(folder.Path()));
        return position ? position->RemainingSheets : -1;
    }

    bool RunToTheMoment(KillMoment moment, std::size_t groups) {
        const auto lastGroupCut = [&] { return Lines("cut") == groups; };
        const auto loadCounted = [&] { return lastGroupCut() && RemainingInPosition() == 1; };
        switch (moment) {
            case KillMoment::kBeforeTheRequest:
                return RunUntil([&] { return Lines("taken") == groups && !lastGroupCut(); });
            case KillMoment::kWhileTheRequestStands:
                // The station learns of the cut a late answer after the saw made it.
                return RunUntil(lastGroupCut) && RemainingInPosition() == kSheets;
            case KillMoment::kServedBeforeTheClear:
                // The clear held at the PLC, as one in flight when the station died.
                return RunUntil([&] { return Lines("taken") == groups; }) &&
                       saw->Command("refuse M14.1") == "ok" && RunUntil(loadCounted) &&
                       SawValue("M14.1") == 1;
            case KillMoment::kAfterTheClear:
                return RunUntil([&] { return loadCounted() && SawValue("M14.1") == 0; }) &&
                       Lines("taken") == groups;
        }
        return false;
    }

    std::unique_ptr<s7test::GarblingProxy> line;
};

TEST_P(KilledAtALoadsEnd, EveryGroupIsCutOnceAndEveryLabelComesOutOnce) {
    ASSERT_TRUE(StartSaw());
    ASSERT_TRUE(StartStation(true));
    const CuttingJob job = station->doc.Job;
    ASSERT_EQ(Download(1), 0);
    ASSERT_TRUE(RunToTheMoment(GetParam(), job.groupCount));
    // Killed: nothing the station queued for the PLC goes out any more.
    station.reset();
    link.reset();
    ASSERT_EQ(saw->Command("accept M14.1"), "ok");

    link.emplace(LinkPort());
    ASSERT_TRUE(StartStation(false));

    // The station has settled what the PLC shows before the operator downloads.
    ASSERT_TRUE(RunUntil([&] { return SawValue("M14.1") == 0 && Lines("cut") == Lines("taken"); }));
    EXPECT_EQ(Download(1), 0);
    ASSERT_TRUE(RunUntil([&] { return station->window.WorkState == kEndText; }, 90s));

    EXPECT_EQ(CutsPerGroup(job), std::vector<int>(job.groupCount, kSheets));
    const auto blocks = RecordedBlocks(records.back());
    ASSERT_EQ(blocks.size(), std::size_t(kSheets * job.groupCount));
    for (int taken = 0; taken < kSheets * job.groupCount; ++taken) {
        for (const PlcRealValue& value :
             GroupPlcValues(job.groups[taken % job.groupCount], job.kerf)) {
            EXPECT_EQ(blocks[taken].at(value.Address), value.Value) << "block " << taken;
        }
    }
    for (int labelGroup = 0; labelGroup < job.groupCount; ++labelGroup) {
        EXPECT_EQ(LabelRows(labelGroup), LabelBlock(job, labelGroup))
            << "labels of group " << labelGroup;
    }
}

INSTANTIATE_TEST_SUITE_P(, KilledAtALoadsEnd,
                         ::testing::Values(KillMoment::kBeforeTheRequest,
                                           KillMoment::kWhileTheRequestStands,
                                           KillMoment::kServedBeforeTheClear,
                                           KillMoment::kAfterTheClear),
                         [](const auto& info) { return Name(info.param); });

}  // namespace

namespace {

// The answer to the third group's M30.0 write turned into a refusal on its way back, the saw
// having taken the group: the group is cut once and its labels come out once, the run goes on in
// order to its end, and nothing stays on the fault line.
class RefusedGroupAnswer : public SawProcessRun {
protected:
    std::uint16_t LinkPort() override {
        line = std::make_unique<s7test::GarblingProxy>(port, 3);
        return line->Port();
    }

    std::unique_ptr<s7test::GarblingProxy> line;
};

TEST_F(RefusedGroupAnswer, TheGroupTheSawTookIsNotSentAgain) {
    ASSERT_TRUE(StartSaw());
    ASSERT_TRUE(StartStation(true));
    const CuttingJob job = station->doc.Job;
    ASSERT_EQ(Download(), 0);
    ASSERT_TRUE(RunUntil([&] { return Lines("taken") == 2; }));
    line->RefuseAnswersToGroupReady(1);
    ASSERT_TRUE(RunUntil([&] { return station->window.WorkState == kEndText; }, 60s));

    EXPECT_EQ(line->Garbled(), 1);
    EXPECT_EQ(Lines("taken"), std::size_t(job.groupCount));
    EXPECT_EQ(CutsPerGroup(job), std::vector<int>(job.groupCount, 1));
    for (int labelGroup = 0; labelGroup < job.groupCount; ++labelGroup) {
        EXPECT_EQ(LabelRows(labelGroup), LabelBlock(job, labelGroup))
            << "labels of group " << labelGroup;
    }
    EXPECT_EQ(station->doc.Status.FaultLine(), kNoFaultLine);
}

}  // namespace
