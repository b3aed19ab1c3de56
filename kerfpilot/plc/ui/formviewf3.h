#pragma once
// The automatic cutting screen F3: the open pattern's groups go to the PLC one by one while the
// screen follows the machine in the 3-D view, counts the loads off the pattern and prints the
// labels the PLC asks for. Its work is AutomaticCutting's; here are its controls, dialogs and
// messages.

#include <wx/timer.h>

#include <memory>
#include <string>

#include "kerfpilot/cutting/scenesource.h"
#include "kerfpilot/plc/automaticcutting.h"
#include "kerfpilot/shell/documentforcutting.h"
#include "kerfpilot/shell/ui/machinescreen.h"

class CContinueButton;
class CDynamicLed;
class CNumKeyBoardStatic;
class MachineScene;

class CFormViewF3 : public CMachineScreen, private SceneSource, private CuttingScreenWindow {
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

    AutomaticCutting& Controller() { return cutting_; }
    MachineScene* Scene() const { return scene_; }
    CDynamicLed& Led(int id) const;
    CNumKeyBoardStatic& SawSpeedField() const { return *sawSpeed_; }

protected:
    void RefreshAll() override;
    win::LResult OnPlcMessage(win::MessageId message, win::WParam wParam,
                              win::LParam lParam) override;
    bool OnWheel(int delta, const wxPoint& screenPoint) override;

private:
    // What the scene reads.
    bool HasDocument() const override { return true; }
    const CutProgress& Progress() const override { return cutting_.Progress(); }
    const CuttingJob& Job() const override;
    const PatternModel& Pattern() const override { return cutting_.CutPattern(); }
    bool PatternLoaded() const override { return cutting_.CutPatternLoaded(); }
    const AxisSlots& Axes() const override { return cutting_.Axes(); }
    bool DownloadActive() const override;
    bool FirstOutFirstCut() const override;

    // What the controller asks of the window.
    std::string ScreenText(int index, std::string_view builtIn) const override {
        return Message(index, builtIn);
    }
    void ShowMessage(const std::string& text, const std::string& caption,
                     MessageIcon icon) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    Answer AskYesNoCancel(const std::string& text, const std::string& caption) override;
    bool PrepareCutting(PrepareCuttingValues& values) override;
    void PostNextPattern() override;
    void ShowWorkState(const std::string& text) override;
    void RenderScene() override;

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

    static StatusWords shownWords_;
    DocumentForCutting cuttingDocument_;
    AutomaticCutting cutting_;
    MachineScene* scene_ = nullptr;
    CNumKeyBoardStatic* sawSpeed_ = nullptr;
    // Labels owed to a waiting PLC are tried again at its ticks, whatever the PLC shows meanwhile.
    wxTimer owedLabelsRetry_;
};
