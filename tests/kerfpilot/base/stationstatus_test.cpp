// The station's status: conditions raised and cleared by their owners make one fault line, each
// raise and clear heard once; the work state between the PLC and the run.

#include "kerfpilot/base/stationstatus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records each listener call as "raise" or "clear", then the cause's number with the item, then
// the text. This lets a step check that every change was heard exactly once.
class HeardEvents : public StationStatusListener {
public:
    void ConditionRaised(const StatusKey& key, const std::string& text) override {
        Events.push_back("raise " + Name(key) + " " + text);
    }
    // The text passed on a clear is the one that stood: Clear takes no text, yet the expected
    // event repeats the raised text.
    void ConditionCleared(const StatusKey& key, const std::string& text) override {
        Events.push_back("clear " + Name(key) + " " + text);
    }
    std::vector<std::string> Events;

private:
    // The cause number and the item are joined without a space, so a parameter key reads "2VD448".
    static std::string Name(const StatusKey& key) {
        return std::to_string(static_cast<int>(key.Cause)) + key.Item;
    }
};

enum class Op { Raise, Clear };

// One Raise or Clear, with its expected return value, the fault line after it, and the events it
// produces.
struct Step {
    Op Kind;
    StatusKey Key;
    std::string Text;
    // The expected return of Raise or Clear: true only when the set of standing conditions or
    // their texts changed.
    bool Changes;
    std::string FaultLine;
    std::vector<std::string> Heard;  // what the listener hears of this step
};

struct Case {
    const char* Name;
    std::vector<Step> Steps;
};

// Keys with an empty item: one condition at most per cause.
const StatusKey kPlc{StatusCause::PlcFault, {}};
const StatusKey kWrite{StatusCause::RunWrite, {}};
const StatusKey kLabels{StatusCause::LabelsOwed, {}};
const StatusKey kLog{StatusCause::LogFile, {}};
// ParameterWrite conditions are also keyed by item, so two addresses stand as two separate
// conditions.
const StatusKey kBlade{StatusCause::ParameterWrite, "VD448"};
const StatusKey kClamp{StatusCause::ParameterWrite, "VD452"};

// The fault line is "故障：" followed by the standing texts joined by "；", or "无" when nothing
// stands. Texts are ordered by cause, not by the time they were raised. For example, the log (6)
// raised before the write (1) still comes after it, and the PLC fault (0) always leads.
TEST(StationStatus, ConditionsMakeOneFaultLineAndAreHeardOnceEach) {
    const std::vector<Case> cases{
        {"a raise shows and a clear ends it",
         {{Op::Raise, kWrite, "M14.1 未写入", true, "故障：M14.1 未写入", {"raise 1 M14.1 未写入"}},
          {Op::Clear, kWrite, "", true, "故障：无", {"clear 1 M14.1 未写入"}}}},
        {"raised again alike, nothing is heard",
         {{Op::Raise,
           kLabels,
           "标签未能打印",
           true,
           "故障：标签未能打印",
           {"raise 3 标签未能打印"}},
          {Op::Raise, kLabels, "标签未能打印", false, "故障：标签未能打印", {}}}},
        {"raised with a new text, the text is replaced and heard",
         {{Op::Raise, kWrite, "M14.1", true, "故障：M14.1", {"raise 1 M14.1"}},
          {Op::Raise, kWrite, "第 3 组", true, "故障：第 3 组", {"raise 1 第 3 组"}}}},
        {"a clear of nothing raised changes nothing",
         {{Op::Clear, kLabels, "", false, "故障：无", {}}}},
        {"one owner's clear leaves another's condition",
         {{Op::Raise, kLog, "日志", true, "故障：日志", {"raise 6 日志"}},
          {Op::Raise, kWrite, "M14.1", true, "故障：M14.1；日志", {"raise 1 M14.1"}},
          {Op::Clear, kWrite, "", true, "故障：日志", {"clear 1 M14.1"}}}},
        {"the PLC's own fault leads the line",
         {{Op::Raise, kLabels, "标签", true, "故障：标签", {"raise 3 标签"}},
          {Op::Raise,
           kPlc,
           "5   主轴过载",
           true,
           "故障：5   主轴过载；标签",
           {"raise 0 5   主轴过载"}},
          {Op::Clear, kLabels, "", true, "故障：5   主轴过载", {"clear 3 标签"}}}},
        {"conditions of one cause are kept by their items",
         {{Op::Raise, kBlade, "VD448", true, "故障：VD448", {"raise 2VD448 VD448"}},
          {Op::Raise, kClamp, "VD452", true, "故障：VD448；VD452", {"raise 2VD452 VD452"}},
          {Op::Clear, kBlade, "", true, "故障：VD452", {"clear 2VD448 VD448"}},
          {Op::Clear, kBlade, "", false, "故障：VD452", {}}}},
    };
    for (const Case& c : cases) {
        // A fresh status and listener for each case, so no condition or event carries over between
        // cases.
        StationStatus status;
        HeardEvents heard;
        status.SetListener(&heard);
        EXPECT_EQ(status.FaultLine(), "故障：无") << c.Name;
        for (std::size_t i = 0; i < c.Steps.size(); ++i) {
            const Step& step = c.Steps[i];
            // Emptied before every step, so Heard holds only that step's events.
            heard.Events.clear();
            const bool changed =
                step.Kind == Op::Raise ? status.Raise(step.Key, step.Text) : status.Clear(step.Key);
            EXPECT_EQ(changed, step.Changes) << c.Name << ", step " << i;
            EXPECT_EQ(status.FaultLine(), step.FaultLine) << c.Name << ", step " << i;
            EXPECT_EQ(heard.Events, step.Heard) << c.Name << ", step " << i;
        }
    }
}

TEST(StationStatus, TheLinkStartsSilent) {
    StationStatus status;
    // A new status counts the link as not answering.
    EXPECT_FALSE(status.LinkAnswering());
    status.SetLinkAnswering(true);
    EXPECT_TRUE(status.LinkAnswering());
}

// The LED is green only while the PLC answers and its data is fresh; stale data stands on the
// fault line and is heard (the log) once, and its clear once, whatever else stands there.
TEST(StationStatus, StaleDataTakesTheGreenAndStandsOnTheFaultLineOnce) {
    // Stale data is its own cause, numbered 8, with the fixed text kStaleDataText.
    const std::string stale = std::string("raise 8 ") + kStaleDataText;
    const std::string fresh = std::string("clear 8 ") + kStaleDataText;
    const std::string staleLine = std::string("故障：") + kStaleDataText;
    struct Moment {
        bool Answering;
        bool Fresh;
        bool Green;
        std::string FaultLine;
        std::vector<std::string> Heard;
    };
    const std::vector<Moment> moments{
        {true, true, true, "故障：无", {}},
        {true, false, false, staleLine, {stale}},
        {true, false, false, staleLine, {}},   // a later update of stale data says nothing again
        {false, false, false, staleLine, {}},  // the link lost meanwhile
        {true, false, false, staleLine, {}},
        {true, true, true, "故障：无", {fresh}},
        {true, true, true, "故障：无", {}},
        {false, true, false, "故障：无", {}},  // out of reach: no green, and no stale data said
    };
    StationStatus status;
    HeardEvents heard;
    status.SetListener(&heard);
    for (std::size_t i = 0; i < moments.size(); ++i) {
        const Moment& moment = moments[i];
        heard.Events.clear();
        // Each moment sets the link first and then the freshness. LinkLive is true only when both
        // hold, as the last moment shows: data is fresh, the link is lost, and the LED is not
        // green.
        status.SetLinkAnswering(moment.Answering);
        status.SetDataFresh(moment.Fresh);
        EXPECT_EQ(status.LinkLive(), moment.Green) << "moment " << i;
        EXPECT_EQ(status.FaultLine(), moment.FaultLine) << "moment " << i;
        EXPECT_EQ(heard.Events, moment.Heard) << "moment " << i;
    }
    // The stale condition is ordered among raised conditions by cause like any other, so it
    // follows the write (1).
    status.SetLinkAnswering(true);
    status.Raise(kWrite, "M6.0 未写入");
    status.SetDataFresh(false);
    EXPECT_EQ(status.FaultLine(), "故障：M6.0 未写入；" + std::string(kStaleDataText));
}

// The work state starts as "未启动". Once a run's state is set, it is shown instead of the PLC's. If
// the run's state was set as ending with the download, it gives way to the PLC state once
// downloading stops. A different PLC state always replaces the run's, while the same PLC state
// again does not.
TEST(StationStatus, TheRunsStateOfADownloadEndsWithTheDownload) {
    struct WorkCase {
        const char* Name;
        bool EndsWithDownload;
        bool DownloadStops;
        bool PlcStateAfter;
        std::string Shown;
    };
    const std::vector<WorkCase> cases{
        {"a group being cut, the download going on", true, false, false, "当前正在加工第  2块板"},
        {"a group being cut, the download stopped", true, true, false, "当前工作状态：3   锯切"},
        {"all cut, the download stopped before", false, true, false, "全部数据加工完毕！"},
        {"a new PLC state replaces the run's", false, false, true, "当前工作状态：1   待机"},
        {"the same PLC state again keeps the run's", false, false, false, "全部数据加工完毕！"},
    };
    for (const WorkCase& c : cases) {
        StationStatus status;
        EXPECT_EQ(status.WorkState(), "系统工作状态：未启动");
        // The PLC state set before the run's, so the repeat of "3 锯切" later counts as unchanged.
        status.SetPlcWorkState("当前工作状态：3   锯切");
        status.SetRunState(c.EndsWithDownload ? "当前正在加工第  2块板" : "全部数据加工完毕！",
                           c.EndsWithDownload);
        // Right after SetRunState, the shown state is the run's, not the PLC's.
        EXPECT_FALSE(status.WorkStateFromPlc()) << c.Name;
        status.SetDownloading(!c.DownloadStops);
        status.SetPlcWorkState(c.PlcStateAfter ? "当前工作状态：1   待机"
                                               : "当前工作状态：3   锯切");
        EXPECT_EQ(status.WorkState(), c.Shown) << c.Name;
    }
}

}  // namespace
