#pragma once
// A simulated cutting run of the simulation screen's own job. A worker thread plays one load:
// it gives an axis a target and a motion bit, then waits until the axis has arrived. The
// screen's 10 ms timer moves every axis whose bit is set toward its target and signals its
// event on arrival. The worker prints the labels of each group before cutting it and asks the
// screen by message for what only the screen can do. Nothing here touches a window.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "kerfpilot/base/printsettings.h"
#include "kerfpilot/cutting/cutprogress.h"
#include "kerfpilot/cutting/cuttingjob.h"
#include "kerfpilot/pattern/layerrecord.h"
#include "labelsmith/printtemplate.h"

enum class RunEvent : int { Stop, Gripper, SawForward, SawReturn };

// Manual-reset events of one run, of which a waiter watches two at once: the stop event and
// the axis it waits for.
class RunEvents {
public:
    void Set(RunEvent event);
    void Reset(RunEvent event);
    void ResetAll();
    bool IsSet(RunEvent event) const;
    // Blocks until the stop event or the axis's event is set; false for the stop.
    bool WaitForAxis(RunEvent axis);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::array<bool, 4> set_{};
};

// The worker's messages to its screen.
struct SimulationHooks {
    // Sent, handled before it returns: kReadControls, kRepetitionDone.
    std::function<void(int code)> SendNotify;
    // Posted: kNextLoad.
    std::function<void(int code)> PostNotify;
    // Posted at the end of the run's last load when the run goes on to the next pattern.
    std::function<void()> PostNextPattern;
};

// What the label output of a load needs, copied when the load begins: the worker prints from
// it while the document's settings and template may change.
struct SimulationLabels {
    PrintSettings Settings;
    CPrintTemplate Template;
    std::vector<std::string> PrinterCodes;
    std::int32_t DownloadActive = 0;
    std::filesystem::path ProgramFolder;
    std::filesystem::path PrinterLibrary;
    // Called on the worker thread.
    std::function<void(const std::string&)> Log;
    // The screen's pattern copy, which stays as it is while a run is active.
    std::span<const LayerRecord> Layers;
    std::string PlanName;
    std::string PatternName;
    std::int32_t PlannedQuantity = 0;
    std::int32_t RemainingQuantity = 0;
    // What became of a load's labels, as PrintLoadLabels gives it, and the title of their jobs.
    // Called on the worker thread.
    std::function<void(int printed, const std::string& jobTitle)> Printed = nullptr;
};

// A group's labels that the printer did not take (or whose fate a late answer left open): the
// load they were due for and the title of their jobs, by which the queue's history tells the
// labels it took.
struct OwedSimulationLabels {
    int Group = 0;
    LoadSheets Sheets;
    std::string Title;
};

struct TickOutcome {
    bool StopTimer = false;  // the run is over (or was never on): the timer and its button stop
    bool Render = false;     // an axis stepped
};

class SimulationRun {
public:
    // WM_SIM_NOTIFY codes.
    static constexpr int kReadControls = 0;
    static constexpr int kRepetitionDone = 2;
    static constexpr int kNextLoad = 3;

    // Steps per tick and speed unit, in scene metres.
    static constexpr double kGripperStep = 0.02;
    static constexpr double kForwardStep = 0.04;
    static constexpr double kReturnStep = 0.06;
    static constexpr double kArrivalTolerance = 0.0001;

    // How the worker waits for an axis; false when the run was stopped. The default blocks on
    // the events; a test drives the ticks from here instead.
    using AxisWait = std::function<bool(RunEvent axis)>;

    // The job must outlive the run; the worker reads it and lowers its remaining sheets.
    SimulationRun(CuttingJob& job, SimulationHooks hooks);

    void SetAxisWait(AxisWait wait) { axisWait_ = std::move(wait); }

    // User-interface thread, with no worker running. Resets the events and the progress to the
    // job's group range; when the job's current group is one of its groups, takes the start
    // positions and the labels, sets running and returns true (start the worker); else false.
    bool BeginLoad(const AxisSlots& startPositions, SimulationLabels labels);
    // The next load of a running run; false, starting nothing, once the run was stopped.
    bool BeginNextLoad(const AxisSlots& startPositions, SimulationLabels labels);
    // Ends the run: the worker returns at its next wait, and no next pattern follows.
    void Stop();
    // One timer tick at the speed (1 to 11). Without an open pattern a running run stops.
    TickOutcome Tick(int speed, bool patternOpen);

    // The worker's procedure: one load.
    void RunLoad();

    // The fault-recovery button's label output of the current group, never beside the
    // worker's; labels still owed come first.
    int PrintCurrentLabels(const SimulationLabels& labels);
    // Labels owed so far in this run; a new run starts with none.
    std::vector<OwedSimulationLabels> OwedLabels();

    // Guards the motion bits, the positions, running and the progress; held by the screen around
    // each rendering and display update.
    std::recursive_mutex& SimLock() { return simLock_; }
    // Under SimLock.
    CutProgress& Progress() { return progress_; }
    AxisSlots& Axes() { return axes_; }
    bool Running() const;
    RunEvents& Events() { return events_; }

    // Written by the screen, read by the worker. Each pass over the group range beyond the last
    // lowers the repeat count by one before the worker tells the screen.
    std::atomic<int> RepeatCount{1};
    std::atomic<int> ContinueWithRemaining{0};

private:
    void StopLocked();
    void Request(RunEvent axis, double target);
    bool Wait(RunEvent axis);
    bool MoveGripper(double target);
    bool Stroke();
    bool PlayGroup(int group);
    void EndLoad();
    // The group's labels, after those still owed; a group whose labels did not come out stays
    // owed until they do.
    int PrintLabels(const SimulationLabels& labels, int group);
    int PrintLoad(const SimulationLabels& labels, const OwedSimulationLabels& load, bool skipTaken);
    // True when nothing is owed any more.
    bool PayOwedLabels(const SimulationLabels& labels);
    template <typename Change>
    void SetProgress(Change change);
    bool StepGripper(double step);
    bool StepSaw(int speed);

    CuttingJob& job_;
    SimulationHooks hooks_;
    AxisWait axisWait_;
    RunEvents events_;
    mutable std::recursive_mutex simLock_;
    std::mutex labelLock_;
    CutProgress progress_;
    AxisSlots axes_;
    bool running_ = false;
    SimulationLabels labels_;
    std::vector<OwedSimulationLabels> owedLabels_;  // under labelLock_
};
