/*
 * Plays a cutting job as a simulation. A worker thread walks each group's feed, trim and cut
 * strokes in RunLoad, while a periodic Tick steps the gripper and saw toward their targets. The
 * worker asks for a move with Request and blocks in Wait on RunEvents. Tick sets an axis's event
 * once that axis arrives, and Stop sets the Stop event so every wait returns false. simLock_
 * guards the axes, progress and running flag shared by worker, Tick and callers, and labelLock_
 * separately guards the owed labels, so label printing doesn't hold up Tick.
 */
#include "kerfpilot/cutting/simulationrun.h"

#include <algorithm>
#include <ctime>

#include "kerfpilot/cutting/loadlabels.h"
#include "platform/text/numbers.h"

namespace {

// The carriage's forward target is cutLength/1000 plus this, e.g. a 1220 mm cut gives 2.02.
constexpr double kCarriageOvertravel = 0.8;  // beyond the board's cut length
constexpr double kTrimThreshold = 0.001;     // mm; a smaller trim makes no stroke
constexpr double kBackOff = 0.21;            // the gripper clears the saw line by this much
constexpr double kBackOffBelow = 0.04;       // ... when its last cut leaves it closer
constexpr double kPushThrough = 0.3;         // the last push beyond the start position
// Blade position StepSaw sets while the carriage returns; each forward stroke puts it back at its
// start.
constexpr double kBladeReturning = -0.01;

std::size_t Index(RunEvent event) {
    return static_cast<std::size_t>(event);
}

// Stop maps to no bit, so requesting it starts no motion.
std::uint32_t MotionBit(RunEvent axis) {
    switch (axis) {
        case RunEvent::Gripper:
            return CutProgress::kGripperMoving;
        case RunEvent::SawForward:
            return CutProgress::kSawForward;
        case RunEvent::SawReturn:
            return CutProgress::kSawReturning;
        case RunEvent::Stop:
            break;
    }
    return 0;
}

}  // namespace

// WaitForAxis rechecks the flags under the mutex, so waking waiters after the lock is released
// loses no set.
void RunEvents::Set(RunEvent event) {
    {
        const std::lock_guard lock(mutex_);
        set_[Index(event)] = true;
    }
    changed_.notify_all();
}

void RunEvents::Reset(RunEvent event) {
    const std::lock_guard lock(mutex_);
    set_[Index(event)] = false;
}

void RunEvents::ResetAll() {
    const std::lock_guard lock(mutex_);
    set_.fill(false);
}

bool RunEvents::IsSet(RunEvent event) const {
    const std::lock_guard lock(mutex_);
    return set_[Index(event)];
}

// Blocks until the axis or Stop is set; Stop wins, so the wait returns false once the run was
// stopped even if the axis also arrived.
bool RunEvents::WaitForAxis(RunEvent axis) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return set_[Index(RunEvent::Stop)] || set_[Index(axis)]; });
    return !set_[Index(RunEvent::Stop)];
}

SimulationRun::SimulationRun(CuttingJob& job, SimulationHooks hooks)
    : job_(job),
      hooks_(std::move(hooks)),
      axisWait_([this](RunEvent axis) { return events_.WaitForAxis(axis); }) {}

bool SimulationRun::Running() const {
    const std::lock_guard lock(simLock_);
    return running_;
}

bool SimulationRun::BeginLoad(const AxisSlots& startPositions, SimulationLabels labels) {
    const std::lock_guard lock(simLock_);
    if (!running_) {
        const std::lock_guard labelLock(labelLock_);
        owedLabels_.clear();  // another run: its job is another
    }
    events_.ResetAll();
    progress_.Reset();
    progress_.currentGroup = job_.currentGroup;
    progress_.startGroup = job_.startGroup;
    progress_.continuousCount = job_.continuousCount;
    progress_.groupCount = job_.groupCount;
    progress_.boardsPerPush = 2;
    // Checked after the reset, so a rejected load still leaves events and progress cleared, with
    // running_ unchanged.
    if (job_.currentGroup < 0 || job_.currentGroup >= job_.groupCount) {
        return false;
    }
    progress_.BeginSimulatedLoad(4);
    progress_.SetBoardSizes(job_.sheetLength, job_.sheetWidth, job_.thickness);
    axes_ = startPositions;
    labels_ = std::move(labels);
    running_ = true;
    return true;
}

bool SimulationRun::BeginNextLoad(const AxisSlots& startPositions, SimulationLabels labels) {
    const std::lock_guard lock(simLock_);
    // Only continues a run still going, as after EndLoad posts kNextLoad; because running_ is
    // true, BeginLoad keeps the owed labels.
    return running_ && BeginLoad(startPositions, std::move(labels));
}

void SimulationRun::Stop() {
    const std::lock_guard lock(simLock_);
    StopLocked();
}

// Caller holds simLock_. Setting Stop wakes every Wait, which then returns false and ends
// PlayGroup; clearing ContinueWithRemaining keeps EndLoad from posting the next pattern.
void SimulationRun::StopLocked() {
    running_ = false;
    events_.Set(RunEvent::Stop);
    ContinueWithRemaining = 0;
}

// The event is reset before the bit is set, and the timer clears the bit before it sets the
// event, both under the lock: no arrival is lost.
void SimulationRun::Request(RunEvent axis, double target) {
    const std::lock_guard lock(simLock_);
    events_.Reset(axis);
    if (axis == RunEvent::Gripper) {
        axes_.Target[Gripper] = target;
    } else if (axis == RunEvent::SawForward) {
        axes_.Current[SawBlade] = axes_.Start[SawBlade];
    }
    progress_.motion |= MotionBit(axis);
}

// A stopped wait also clears running_ under the lock.
bool SimulationRun::Wait(RunEvent axis) {
    if (axisWait_(axis)) {
        return true;
    }
    const std::lock_guard lock(simLock_);
    running_ = false;
    return false;
}

bool SimulationRun::MoveGripper(double target) {
    Request(RunEvent::Gripper, target);
    return Wait(RunEvent::Gripper);
}

// The gripper pushes to its new target while the saw cuts forward.
bool SimulationRun::Stroke() {
    // Callers request the gripper's target first, so both axes advance in the same ticks and the
    // stroke ends when both have arrived.
    Request(RunEvent::SawForward, 0.0);
    return Wait(RunEvent::Gripper) && Wait(RunEvent::SawForward);
}

int SimulationRun::PrintLabels(const SimulationLabels& labels, int group) {
    const std::lock_guard lock(labelLock_);
    // Titled as the cutting screen's jobs, so that the queue's history tells the loads apart.
    const LoadSheets sheets = CurrentLoadSheets(job_);
    const OwedSimulationLabels due{
        group, sheets, LoadJobTitle(labels.PatternName, group, sheets, std::time(nullptr))};
    // While earlier labels still cannot come out, these wait behind them.
    const int printed = PayOwedLabels(labels) ? PrintLoad(labels, due, false) : kLabelsNotOut;
    // In label-text-file mode a load that doesn't come out is not queued, so it is never retried.
    if (printed == kLabelsNotOut && labels.Settings.PrintMode != PrintSettings::kLabelTextFiles) {
        owedLabels_.push_back(due);
    }
    return printed;
}

// skipTaken lets the label jobs skip what the queue's history shows as taken; the Printed hook
// gets each attempt's count and title, failed ones included.
int SimulationRun::PrintLoad(const SimulationLabels& labels, const OwedSimulationLabels& load,
                             bool skipTaken) {
    const LabelOutputContext context{labels.Settings,
                                     labels.Template,
                                     labels.PrinterCodes,
                                     labels.DownloadActive,
                                     {},
                                     labels.ProgramFolder,
                                     labels.PrinterLibrary,
                                     labels.Log,
                                     LabelJobs{load.Title, skipTaken}};
    const LoadLabelSource source{LabelScreen::Simulation,
                                 job_,
                                 load.Group,
                                 labels.Layers,
                                 labels.PlanName,
                                 labels.PatternName,
                                 labels.PlannedQuantity,
                                 labels.RemainingQuantity,
                                 load.Sheets};
    const int printed = PrintLoadLabels(context, source);
    if (labels.Printed) {
        labels.Printed(printed, load.Title);
    }
    return printed;
}

// Oldest first, settled through the queue's history as the cutting screen pays its owed labels:
// a label the queue took is not printed again. Stops at the first group whose labels still do
// not come out, so that a printer that is gone costs one try, and one log line, a group.
bool SimulationRun::PayOwedLabels(const SimulationLabels& labels) {
    // Caller holds labelLock_. An owed load leaves the queue only after it came out, so a failure
    // keeps it and all behind it.
    while (!owedLabels_.empty()) {
        if (PrintLoad(labels, owedLabels_.front(), true) == kLabelsNotOut) {
            return false;
        }
        owedLabels_.erase(owedLabels_.begin());
    }
    return true;
}

std::vector<OwedSimulationLabels> SimulationRun::OwedLabels() {
    const std::lock_guard lock(labelLock_);
    return owedLabels_;
}

// Reads the group under simLock_ and prints after releasing it, so a slow printer doesn't hold up
// Tick.
int SimulationRun::PrintCurrentLabels(const SimulationLabels& labels) {
    int group = 0;
    {
        const std::lock_guard lock(simLock_);
        group = progress_.currentGroup;
    }
    return PrintLabels(labels, group);
}

template <typename Change>
void SimulationRun::SetProgress(Change change) {
    const std::lock_guard lock(simLock_);
    change(progress_);
}

// One group's moves; false once the run was stopped.
bool SimulationRun::PlayGroup(int g) {
    // carried 1 makes the table stack follow the gripper in StepGripper until a back-off sets it
    // to 0.
    SetProgress([g](CutProgress& p) {
        p.currentGroup = g;
        p.itemIndex = -1;
        p.repeatIndex = 0;
        p.cutDone = 0;
        p.carried = 1;
    });
    // Labels come before the group's moves; the result is ignored, so a failed print doesn't stop
    // the run.
    PrintLabels(labels_, g);
    const CuttingGroup& group = job_.groups[static_cast<std::size_t>(g)];
    const double home = axes_.Start[Gripper];
    {
        const std::lock_guard lock(simLock_);
        axes_.Target[SawCarriage] = group.cutLength / 1000 + kCarriageOvertravel;
        progress_.groupBoard = group.boardIndex;
    }
    // Feed: the gripper first moves to feedLength past home, e.g. 2440 mm from a home of 0.1 gives
    // 2.54.
    if (!MoveGripper(group.feedLength / 1000 + home)) {
        return false;
    }
    // Each stroke moves target back toward the saw; a trim above 0.001 mm is cut first, e.g. a 10
    // mm trim makes 2.53.
    double target = (group.feedLength - group.trim) / 1000 + home;
    if (group.trim > kTrimThreshold) {
        Request(RunEvent::Gripper, target);
        if (!Stroke()) {
            return false;
        }
        SetProgress([](CutProgress& p) { p.cutDone = 1; });
        Request(RunEvent::SawReturn, 0.0);
        if (!Wait(RunEvent::SawReturn)) {
            return false;
        }
    }
    // Clamped so a bad count plays no cuts or at most kMaxCutEntries of mainCuts.
    const int cutCount = std::clamp(group.mainCutCount, 0, kMaxCutEntries);
    for (int i = 0; i < cutCount; ++i) {
        const CutItem& cut = group.mainCuts[static_cast<std::size_t>(i)];
        SetProgress([i](CutProgress& p) {
            p.itemIndex = i;
            p.repeatIndex = 0;
            p.cutDone = 0;
        });
        for (int r = 0; r < cut.Count; ++r) {
            const bool lastCut = i == cutCount - 1 && r == cut.Count - 1;
            SetProgress([r](CutProgress& p) {
                p.repeatIndex = r;
                p.cutDone = 0;
            });
            // Each repeat pushes one cut Distance further, e.g. 600 mm from 2.53 gives 1.93.
            target -= cut.Distance / 1000;
            Request(RunEvent::Gripper, target);
            if (!Stroke()) {
                return false;
            }
            // A gripper close to the saw line backs off for the return stroke.
            if (lastCut && target < kBackOffBelow) {
                target += kBackOff;
                // carried 0 leaves the table stack where the cut left it while the gripper backs
                // away.
                SetProgress([](CutProgress& p) { p.carried = 0; });
                if (!MoveGripper(target)) {
                    return false;
                }
            }
            SetProgress([](CutProgress& p) { p.cutDone = 1; });
            Request(RunEvent::SawReturn, 0.0);
            if (!Wait(RunEvent::SawReturn)) {
                return false;
            }
            // After the return the gripper closes in by kBackOff when there is room: 0.02 backed
            // off to 0.23 returns to 0.02 and carries again; a last cut ending at 0.5 without
            // back-off also moves to 0.29.
            if (lastCut && target >= kBackOff) {
                target -= kBackOff;
                if (!MoveGripper(target)) {
                    return false;
                }
                SetProgress([](CutProgress& p) { p.carried = 1; });
            }
        }
    }
    // The last stroke pushes to home minus 0.3 while the saw cuts; the gripper then lets the stack
    // go and parks at home plus 0.21.
    Request(RunEvent::Gripper, home - kPushThrough);
    if (!Stroke()) {
        return false;
    }
    SetProgress([](CutProgress& p) { p.carried = 0; });
    return MoveGripper(home + kBackOff);
}

// Plays groups from the current one through startGroup+continuousCount inclusive, e.g. start 3 and
// count 2 play 3, 4 and 5. Past the end, controls are read, and while RepeatCount is above 1 play
// restarts at startGroup. A stopped group returns at once, skipping EndLoad.
void SimulationRun::RunLoad() {
    int g = 0;
    int runStart = 0;
    int runEnd = 0;
    SetProgress([&](CutProgress& p) {
        p.firstLoad = 1;
        // The workpiece starts with one push's boards, 2 as BeginLoad set, and every stack empty.
        p.workpieceBoards = p.boardsPerPush;
        p.tableBoards = p.pushedBoards = p.liftBoards = 0;
        g = p.currentGroup;
        runStart = p.startGroup;
        runEnd = p.startGroup + p.continuousCount;
    });
    // Bounded by the groups actually held as well, so a larger groupCount cannot index past them.
    const int groupCount = std::min<int>(job_.groupCount, static_cast<int>(job_.groups.size()));
    while (g >= 0 && g < groupCount && g <= runEnd) {
        if (!PlayGroup(g)) {
            return;
        }
        ++g;
        if (g > runEnd) {
            hooks_.SendNotify(kReadControls);
            if (RepeatCount > 1) {
                // Repeats restart at startGroup even when the first pass began later, at
                // currentGroup.
                g = runStart;
                --RepeatCount;
                hooks_.SendNotify(kRepetitionDone);
            }
        }
    }
    EndLoad();
}

// Pays what owed labels it can and logs how many groups stay owed, then takes sheetsPerLoad from
// remainingSheets, floored at 0.
void SimulationRun::EndLoad() {
    {
        const std::lock_guard labelLock(labelLock_);
        PayOwedLabels(labels_);
        if (!owedLabels_.empty() && labels_.Log) {
            labels_.Log(text::FormatC("仿真：%zu 组标签仍未打印", owedLabels_.size()));
        }
    }
    std::unique_lock lock(simLock_);
    job_.remainingSheets = std::max(job_.remainingSheets - job_.sheetsPerLoad, 0);
    // Sheets left: running_ stays true, so the posted next load passes BeginNextLoad; simLock_ is
    // released before each hook.
    if (job_.remainingSheets > 0) {
        lock.unlock();
        hooks_.PostNotify(kNextLoad);
        return;
    }
    // Only when the job's sheets are used up does the run end, and only then may the next pattern
    // follow.
    running_ = false;
    lock.unlock();
    if (ContinueWithRemaining == 1) {
        hooks_.PostNextPattern();
    }
}

// Caller holds simLock_. Steps toward the target and snaps on the step that reaches or passes it,
// e.g. 1.00 toward 1.05 by 0.02 goes 1.02, 1.04, then 1.05. Within kArrivalTolerance it arrives
// without moving. Returns whether it moved.
bool SimulationRun::StepGripper(double step) {
    double& current = axes_.Current[Gripper];
    const double target = axes_.Target[Gripper];
    bool moved = false;
    bool arrived = true;
    if (current < target - kArrivalTolerance) {
        current += step;
        moved = true;
        arrived = current >= target;
    } else if (current > target + kArrivalTolerance) {
        current -= step;
        moved = true;
        arrived = current <= target;
    }
    if (arrived) {
        current = target;
        progress_.motion &= ~CutProgress::kGripperMoving;
        events_.Set(RunEvent::Gripper);
    }
    if (progress_.carried == 1) {
        axes_.Current[TableStack] = current;
    }
    return moved;
}

// Caller holds simLock_. The return starts only once forward has ended; each arrival snaps the
// carriage, clears its bit and sets its event. Returns whether the carriage moved.
bool SimulationRun::StepSaw(int speed) {
    double& carriage = axes_.Current[SawCarriage];
    bool moved = false;
    if (progress_.motion & CutProgress::kSawForward) {
        carriage += speed * kForwardStep;
        axes_.Current[SawBlade] = axes_.Start[SawBlade];
        if (carriage >= axes_.Target[SawCarriage]) {
            carriage = axes_.Target[SawCarriage];
            progress_.motion &= ~CutProgress::kSawForward;
            events_.Set(RunEvent::SawForward);
        }
        moved = true;
    }
    if ((progress_.motion & CutProgress::kSawReturning) &&
        !(progress_.motion & CutProgress::kSawForward)) {
        carriage -= speed * kReturnStep;
        axes_.Current[SawBlade] = kBladeReturning;
        if (carriage <= axes_.Start[SawCarriage]) {
            carriage = axes_.Start[SawCarriage];
            progress_.motion &= ~CutProgress::kSawReturning;
            events_.Set(RunEvent::SawReturn);
        }
        moved = true;
    }
    return moved;
}

// Steps are scaled by speed. The first result is true when no run is going, the second whether
// anything moved and needs drawing.
TickOutcome SimulationRun::Tick(int speed, bool patternOpen) {
    const std::lock_guard lock(simLock_);
    // A run whose pattern went away ends whole: a worker left waiting would never return.
    if (!patternOpen && running_) {
        StopLocked();
    }
    if (!running_) {
        return {true, false};
    }
    bool render = false;
    if (progress_.motion & CutProgress::kGripperMoving) {
        render = StepGripper(speed * kGripperStep);
    }
    // StepSaw comes first, so it runs even when the gripper already moved.
    render = StepSaw(speed) || render;
    return {false, render};
}
