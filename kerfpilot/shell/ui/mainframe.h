#pragma once
// The station's one frame: the display's work area (1024 x 768 on the station's screen), one
// screen shown at a time. It creates a screen on its
// first use and keeps it, relays the PLC and download notices to the shown screen, ticks its clock
// once a second, shows the fault window, and asks before the station exits. Closing it without
// a veto (the end of a session) exits without the question.

#include <wx/frame.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kerfpilot/base/languagetable.h"
#include "kerfpilot/base/stationmessages.h"
#include "kerfpilot/plc/cuttingdocument.h"
#include "kerfpilot/plc/plcnotify.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "kerfpilot/shell/ui/menutextlist.h"
#include "platform/win/dialogfit.h"
#include "platform/win/usermessage.h"

class CDialogErrorWarning;
class CStationScreen;
class wxMenu;

using ScreenCreator = std::function<CStationScreen*(wxWindow& parent, CKerfpilotDoc& document)>;
using ScreenCreators = std::map<station::ScreenId, ScreenCreator>;

// The menu's and the F1 key's commands.
namespace menu_id {
inline constexpr int kExit = wxID_EXIT;
inline constexpr int kHelpTopics = wxID_HELP_CONTENTS;
inline constexpr int kHelp = wxID_HELP;
inline constexpr int kAbout = wxID_ABOUT;
inline constexpr int kHelpDocument = 191;
}  // namespace menu_id

class CMainFrame : public wxFrame,
                   public DocumentListener,
                   public PlcNotifyWindow,
                   private CuttingRunOperator {
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    // Created hidden, with its clock running and its fault window ready; start-up shows it.
    CMainFrame(CKerfpilotDoc& document, ScreenCreators creators);
    ~CMainFrame() override;

    // Shows the screen whose id is the low word of the parameter, creating it on first use; the
    // F12 hold (172) writes the fault-recovery marker instead.
    void SwitchView(win::LParam param);
    CStationScreen* ActiveScreen() const { return active_; }
    CStationScreen* Screen(station::ScreenId id) const;

    // Caption and menu texts from UI_Language/Menu.txt; 0 without a document, else 1.
    int LoadMenuTexts();
    // The tree menu's texts (what Menu.txt holds after the main menu's) on the items of the
    // menu's drop-downs, in order. Returns 0.
    int ApplyPopupMenuTexts(wxMenu& menu);
    const MenuTextList& MenuTexts() const { return menuTexts_; }

    // Shows (or hides) the fault window with the text. Returns 0.
    int ShowErrorText(bool show, std::string_view text);
    CDialogErrorWarning* FaultDialog() const { return faultDialog_; }

    // Connects the document's OPC client with the frame as its notify window, and sends the
    // machine parameter list to the PLC; each 0 without a document or on failure.
    int StartPlcLink();
    int DownloadSystemParameters();
    // Start-up's last step where the site wants the link (ini/plclink.txt): the link, then the
    // machine parameter list into the PLC. A link that fails logs the client's status text and
    // the station runs on without it; a PLC out of reach is also shown in the fault window, and
    // the link is tried again each second until it comes up (then the list is sent). An address
    // setting that is not valid is said in the fault window and the log, and the link stays
    // off. 1 when the link came up.
    int StartSitePlcLink();
    bool RetryingPlcLink() const { return retryingPlcLink_; }

    std::int32_t LastLinkLostParam() const { return lastLinkLostParam_; }
    std::int32_t LastDownloadStateParam() const { return lastDownloadStateParam_; }
    wxTimer& ClockTimer() { return clock_; }

private:
    void CreateMenuBar();
    void BindMessages();
    CStationScreen* CreateScreen(station::ScreenId id);
    void ShowLogLine(const std::string& line) override;
    bool RunLayerDialog(const PatternModel& pattern, const LabelTemplateHolder& labels,
                        const std::filesystem::path& languageFolder,
                        std::vector<LayerRecord>& layers) override;
    bool AskYesNo(const std::string& question) override;
    void StatusChanged() override;
    station::LParam SendPlcMessage(station::MessageId message, station::WParam wParam,
                                   station::LParam lParam) override;
    win::LResult RelayToActive(win::MessageId message, win::WParam wParam, win::LParam lParam);
    win::LResult RelayPlcUpdate(win::WParam wParam, win::LParam lParam);
    win::LResult RelayToCuttingRun(win::MessageId message, win::WParam wParam, win::LParam lParam);
    // What the cutting run asks of the operator, whatever screen is shown.
    std::string ScreenText(int index, std::string_view builtIn) const override;
    void ShowMessage(const std::string& text, const std::string& caption,
                     MessageIcon icon) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    Answer AskYesNoCancel(const std::string& text, const std::string& caption) override;
    bool PrepareCutting(PrepareCuttingValues& values) override;
    void PostNextPattern() override;
    void ShowWorkState(const std::string& text) override;
    void OnClockTimer(wxTimerEvent& event);
    void TellPlcLinkFailure();
    void RetryPlcLink();
    void NotePlcReachability(bool lost);
    void FillWorkArea();
    void TakeKeyboardFromANewWindowManager();
    // F12 held, as the fault-recovery button held: the marker M9.7 and the fault window hidden.
    void HoldFaultRecovery(bool pressed);
    void WriteFaultRecovery(bool held);
    void OnClose(wxCloseEvent& event);
    bool ConfirmExit();
    bool OfferToSavePattern();
    void SavePatternAtSessionEnd();
    std::vector<std::filesystem::path> CloseDocument();
    void ReportUnsavedFiles(const std::vector<std::filesystem::path>& files, bool operatorAsked);
    void FinishPlcWrites();

    CKerfpilotDoc* document_;
    ScreenCreators creators_;
    std::map<station::ScreenId, CStationScreen*> screens_;
    CStationScreen* active_ = nullptr;
    CDialogErrorWarning* faultDialog_ = nullptr;
    // Every dialog of the station, ours and the toolkit's, kept whole on the screen.
    win::KeepDialogsInScreen dialogsInScreen_;
    MenuTextList menuTexts_;
    // The cutting screen's language file, which the run speaks by; read at its first text.
    mutable LanguageTable cuttingTexts_;
    mutable bool cuttingTextsRead_ = false;
    wxTimer clock_;
    // The longest an exit waits for the writes under way to be answered.
    static constexpr std::chrono::seconds kExitWritesLongest{5};
    // X repeats a held key as a release followed at once by a press: a release of F12 ends the
    // hold only when no press has come by the time this runs out.
    wxTimer f12Release_;
    bool f12Held_ = false;
    std::int32_t lastLinkLostParam_ = 0;
    std::string plcAddress_;  // as the log lines name it
    bool retryingPlcLink_ = false;
    bool plcLinkFailureTold_ = false;  // until the link comes up
    bool plcLinkLost_ = false;
    std::int32_t lastDownloadStateParam_ = 0;
    bool framedByWindowManager_ = false;  // at the last clock tick
};
