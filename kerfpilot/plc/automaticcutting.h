#pragma once
// The automatic cutting screen without its window: it draws the cutting run and the machine (its
// positions, counters and lamps, and the scene's axis slots), turns the screen's buttons into the
// run's commands and carries the machine buttons of the automatic mode. The window shows View()
// after every call.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "kerfpilot/cutting/sceneconstants.h"
#include "kerfpilot/plc/cuttingrun.h"
#include "kerfpilot/plc/plcimagecopy.h"

// What the screen's controls show.
struct CuttingScreenView {
    std::string DownloadButton = "下载数据";  // 1078
    bool SkipEnabled = false;                 // 1080
    // LEDs: main saw 1223, fan 1154, fence selection 1333, manual 1233, automatic 1234.
    bool SawRunning = false;
    bool FanRunning = false;
    bool FenceSelected = false;
    bool ManualMode = false;
    bool AutomaticMode = false;
    // Positions and speeds: 1178, 1179, 1183, 1184, 1196 and the speed setting 1195.
    std::string GripperPosition = "0";
    std::string GripperTarget = "0";
    std::string SawPosition = "0";
    std::string FencePosition = "0";
    std::string SawSpeed = "0";
    std::string SawSpeedSetting = "0";
    // Group counters 1240 to 1243.
    std::string GroupCount = "0";
    std::string ContinuousCount = "0";
    std::string StartGroup = "0";
    std::string CurrentGroup = "0";
    // Sheet counters 1340 (total), 1341 (this load), 1342 (done), 1343 (remaining).
    std::string SheetsTotal = "0";
    std::string SheetsThisLoad = "0";
    std::string SheetsDone = "0";
    std::string SheetsRemaining = "0";
    // Check boxes 1371, 1372, 1373; 1371 and 1373 are enabled in manual mode only.
    bool RemnantFirst = false;
    bool PauseAfterFirstCut = false;
    bool FirstOutFirstCut = false;
    bool ModeBoxesEnabled = true;
};

class AutomaticCutting {
public:
    explicit AutomaticCutting(CuttingRun& run);

    // The screen's start: the first-out-first-cut box from the document and the first refresh.
    void Start();
    // The screen comes into view: the run's state (another screen may have stopped the download)
    // and, where the run can take it, the document's open pattern.
    void OnShown();

    // Buttons 1078 and 1080: the run's commands.
    void OnDownloadData();
    void OnSkipGroup();
    // A PLC update, and the same refresh without drawing the scene.
    void OnPlcUpdate();
    void RefreshPlcMirror();

    void OnManualMode();
    void OnAutoMode();
    void OnSawStart();
    void OnFenceSelect();
    void OnFanToggle();
    // The carriage speed field's text after a keypad entry.
    void OnSawSpeed(const std::string& text);
    // The check boxes' new values.
    void OnRemnantFirst(bool checked);
    void OnPauseAfterFirstCut(bool checked);
    void OnFirstInFirstCut(bool checked);

    // What the controls show, the run's state with it.
    const CuttingScreenView& View() const;
    const AxisSlots& Axes() const { return axes_; }
    CuttingRun& Run() { return run_; }
    const CuttingRun& Run() const { return run_; }
    // The scene is drawn again when the run or the PLC moved it.
    bool SceneChanged() { return std::exchange(sceneChanged_, false); }

private:
    bool Linked() const;
    void CopyImage();
    bool Marker(PlcMarker marker) const { return copy_.Marker(marker); }

    void RefreshMarkerBits();
    void RefreshRealValues();
    void RefreshOutputLeds();
    void RefreshWordValues();
    void UpdateScenePositions();
    void ShowCutProgress(const CuttingGroup& group, int cuts);
    void MoveGripper(double clampPosition);
    void RefreshAfterDownload();
    void WriteMarker(int writerTag, PlcMarker marker, bool value,
                     std::function<void(bool)> then = {});

    CuttingRun& run_;
    CuttingDocument& document_;
    mutable CuttingScreenView view_;
    AxisSlots axes_;
    PlcImageCopy copy_;  // the screen's copies of the image's areas
    int downloadsShown_ = 0;
    bool sceneChanged_ = false;
    std::int32_t remnantFirst_ = 0;
    std::int32_t pauseAfterFirstCut_ = 0;
    std::int32_t firstOutFirstCut_ = 0;
};
