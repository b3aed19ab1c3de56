#pragma once
// The simulation screen F4: a copy of the document's open pattern, its cutting groups in the
// screen's own job, the pattern's values and the group counters, and a simulated cutting run of
// the groups in the 3-D view of the machine, printing the part labels of each load as it goes.
// The run's moves are SimulationRun's; here are its worker thread, its 10 ms timer and its
// messages.

#include <wx/timer.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kerfpilot/cutting/cuttingjob.h"
#include "kerfpilot/cutting/labelconditions.h"
#include "kerfpilot/cutting/lateanswer.h"
#include "kerfpilot/cutting/scenesource.h"
#include "kerfpilot/cutting/simulationrun.h"
#include "kerfpilot/cutting/workerthread.h"
#include "kerfpilot/pattern/patternmodel.h"
#include "kerfpilot/shell/ui/machinescreen.h"

class MachineScene;
class wxSlider;
class wxSpinButton;

class CFormViewF4 : public CMachineScreen, private SceneSource {
public:
    static constexpr int kSimulateId = 1078;
    static constexpr int kGripperPositionId = 1178;
    static constexpr int kSawPositionId = 1183;
    static constexpr int kFencePositionId = 1184;
    static constexpr int kRemnantFirstId = 1197;
    static constexpr int kRemnantLastId = 1200;
    static constexpr int kSpeedId = 1222;
    static constexpr int kRepeatCountId = 1259;
    static constexpr int kRepeatSpinId = 1261;
    static constexpr int kGroupCountId = 1240;
    static constexpr int kContinuousCountId = 1241;
    static constexpr int kStartGroupId = 1242;
    static constexpr int kCurrentGroupId = 1243;
    static constexpr int kFirstInFirstCutId = 1373;
    static constexpr int kRunTimerId = 1;
    // Watches the jobs a stopped queue holds until they have come out.
    static constexpr int kHeldWatchTimerId = 2;
    static constexpr int kHeldWatchMilliseconds = 1000;

    CFormViewF4(wxWindow* parent, CKerfpilotDoc& document);
    ~CFormViewF4() override;

    void OnInitialUpdate() override;
    void SyncFirstInFirstCut() override;
    void LoadPatternForSimulation() override { TakePattern(); }
    // 1 when the document's open pattern was taken and its groups built.
    int TakePattern();

    // Button 1078: starts a run when none is active, stops it otherwise.
    void OnSimulate();
    void OnRemnantChoice();
    void OnFirstInFirstCut();

    bool Running() const { return run_.Running(); }
    bool PatternLoaded() const { return simPatternLoaded_; }
    const CuttingJob& SimJob() const { return simJob_; }
    MachineScene* Scene() const { return scene_; }
    wxTimer& RunTimer() { return timer_; }
    wxTimer& HeldWatchTimer() { return heldWatch_; }
    std::string PlanName() const { return planName_; }
    std::string PatternName() const { return patternName_; }

protected:
    bool OnWheel(int delta, const wxPoint& screenPoint) override;

private:
    // What the scene reads.
    bool HasDocument() const override { return true; }
    const CutProgress& Progress() const override;
    const CuttingJob& Job() const override { return simJob_; }
    const PatternModel* LoadedPattern() const override {
        return simPatternLoaded_ ? &simPattern_ : nullptr;
    }
    const AxisSlots& Axes() const override;
    bool DownloadActive() const override;
    bool FirstOutFirstCut() const override { return firstOutFirstCut_ != 0; }
    std::recursive_mutex* FrameLock() const override;

    void CreateControls();
    void BindHandlers();
    // Data exchange with the controls: false when the repeat count is refused.
    bool ReadControls();
    void WriteControls();
    int BuildCuttingGroups();
    void FillPatternInfo();
    void UpdatePositionDisplays();
    void Render();
    void StartRun();
    void StopRun();
    void StartNextLoad();
    void StartWorker();
    void OnTimer(wxTimerEvent& event);
    void OnSimNotify(int code);
    void OnNextPattern();
    void OnFaultRecoveryLabels();
    void OnLabelsPrinted(int printed, std::int32_t printMode, const std::string& jobTitle);
    void OnHeldWatch();
    SimulationLabels LabelsOfThisLoad() const;
    AxisSlots StartPositions() const;
    void SetButtonText(int message, const char* builtIn);

    PatternModel simPattern_;
    bool simPatternLoaded_ = false;
    std::filesystem::path simPatternPath_;
    std::string planName_;
    std::string patternName_;
    CuttingJob simJob_;
    // The scene reads the run through its const calls, under the run's lock.
    mutable SimulationRun run_;
    WorkerThread worker_;
    wxTimer timer_;
    LabelConditions labelConditions_;
    wxTimer heldWatch_;
    using SchedulerJobsAnswer = std::optional<std::vector<printer::PrintJob>>;
    std::optional<LateAnswer<SchedulerJobsAnswer>> jobsAnswer_;
    int remnantChoice_ = 1;  // 0 remnant first, 1 remnant last
    int firstOutFirstCut_ = 0;
    MachineScene* scene_ = nullptr;
    wxSlider* speed_ = nullptr;
    wxSpinButton* repeatSpin_ = nullptr;
};
