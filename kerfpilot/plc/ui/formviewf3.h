/*
 * Declares the F3 screen as a machine screen that is also the 3-D scene's data source and the
 * prompt the cutting controller calls before a run. It owns its AutomaticCutting controller by
 * value, and every scene query reads through that controller's run or axes. Button handlers go
 * through Do, so the controls are redrawn from the controller's state after each call. The scene
 * and saw-speed pointers start null and are filled only when the controls are made.
 */
#pragma once
// The automatic cutting screen F3: it draws the document's cutting run and follows the machine in
// the 3-D view. Its work is AutomaticCutting's; here are its controls and the prepare dialog.

#include <memory>
#include <string>

#include "kerfpilot/cutting/scenesource.h"
#include "kerfpilot/plc/automaticcutting.h"
#include "kerfpilot/shell/ui/machinescreen.h"

class CContinueButton;
class CDynamicLed;
class CNumKeyBoardStatic;
class MachineScene;

class CFormViewF3 : public CMachineScreen, private SceneSource, public PrepareCuttingPrompt {
public:
    static constexpr int kDownloadId = 1078;
    static constexpr int kSkipId = 1080;
    static constexpr int kSawStartId = 1186;
    static constexpr int kFanId = 1145;
    static constexpr int kFenceId = 1330;
    static constexpr int kManualId = 1231;
    static constexpr int kAutomaticId = 1232;
    static constexpr int kSawSpeedId = 1195;
    static constexpr int kRemnantFirstId = 1371;
    static constexpr int kPauseAfterFirstCutId = 1372;
    static constexpr int kFirstInFirstCutId = 1373;

    CFormViewF3(wxWindow* parent, CKerfpilotDoc& document);
    ~CFormViewF3() override;

    void OnInitialUpdate() override;

    // Gives mutable access so callers can drive the run directly; the screen's controls are not
    // redrawn by this path.
    AutomaticCutting& Controller() { return cutting_; }
    MachineScene* Scene() const { return scene_; }
    CDynamicLed& Led(int id) const;
    // Dereferences sawSpeed_, so it is only valid once the field has been created.
    CNumKeyBoardStatic& SawSpeedField() const { return *sawSpeed_; }

protected:
    void RefreshAll() override;
    win::LResult OnPlcMessage(win::MessageId message, win::WParam wParam,
                              win::LParam lParam) override;
    bool OnWheel(int delta, const wxPoint& screenPoint) override;

private:
    // What the scene reads.
    bool HasDocument() const override { return true; }
    // The scene sees the live progress of the controller's run, not a copy.
    const CutProgress& Progress() const override { return cutting_.Run().Progress(); }
    const CuttingJob& Job() const override;
    // Null while no cut pattern is loaded, so the scene has to cope with drawing without one.
    const PatternModel* LoadedPattern() const override {
        return cutting_.Run().CutPatternLoaded() ? &cutting_.Run().CutPattern() : nullptr;
    }
    const AxisSlots& Axes() const override { return cutting_.Axes(); }
    bool DownloadActive() const override;
    bool FirstOutFirstCut() const override;

    bool PrepareCutting(PrepareCuttingValues& values) override;

    void CreateControls();
    void BindHandlers();
    // Runs the controller's call, then shows its state.
    template <typename Call>
    void Do(Call call) {
        call();
        ShowView();
    }
    void ShowView();
    void ShowLed(int id, bool green);
    bool Checked(int id) const;

    // Declared before the pointers; every SceneSource override above reads from it.
    AutomaticCutting cutting_;
    MachineScene* scene_ = nullptr;
    CNumKeyBoardStatic* sawSpeed_ = nullptr;
};
