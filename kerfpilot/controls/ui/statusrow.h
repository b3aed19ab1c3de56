#pragma once
// The row every screen carries along its bottom edge: the work-state and fault lines fed from the
// PLC words, the communication and cutting LEDs, the clock and the running time, the
// press-and-hold fault-recovery button, the ten F-buttons (each doing what its key does, the
// screen's own disabled) and the program's picture.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "kerfpilot/base/stationmessages.h"
#include "kerfpilot/controls/ledstate.h"
#include "kerfpilot/controls/statustexts.h"
#include "kerfpilot/plc/plcimage.h"
#include "platform/win/usermessage.h"

class CColorStatic;
class CContinueButton;
class CDynamicLed;
class CPushButton;
class CKerfpilotDoc;
class wxWindow;
class wxCommandEvent;

namespace status_row {
inline constexpr int kWorkStateLineId = 1036;
inline constexpr int kFaultLineId = 1225;
inline constexpr int kLinkLedId = 1198;
inline constexpr int kCuttingLedId = 1199;
inline constexpr int kClockLineId = 1072;
inline constexpr int kRunTimeLineId = 1073;
inline constexpr int kFaultRecoveryId = 1022;
inline constexpr int kFirstFKeyId = 1011;  // F1; F10 is 1020
inline constexpr int kFirstFKeyBitmap = 175;
inline constexpr int kPictureBitmap = 204;
// Where the fault line and the picture start (dialog units), the same on every screen, so that
// the row stands still when the screens change.
inline constexpr int kFaultLineLeft = 340;
inline constexpr int kPictureLeft = 581;
}  // namespace status_row

class CStatusRow {
public:
    // Creates the row's controls on the screen, whose own F-button is disabled.
    CStatusRow(wxWindow& screen, CKerfpilotDoc& document, station::ScreenId screenId);

    // The initial update: LEDs, colours, bitmaps, the own key disabled, the hold mode, the
    // texts, the PLC words, the station's status and the tool tips.
    void Initialise(const StatusRowTexts& texts);

    // Copies the PLC words under the link's lock; a word that changed since this row last looked
    // goes into the station's status and its line into the log. Then the row shows the status.
    void RefreshWordValues();
    void UpdateStatusTexts();
    // The station's status as the model holds it: the link LED (green while the PLC answers,
    // whatever became of a write), the fault and work-state lines.
    void ShowStatus();

    win::LResult OnClockTick();
    // PLC update, link lost and download state as the frame relays them.
    win::LResult OnPlcMessage(win::MessageId message, win::WParam wParam, win::LParam lParam);
    // The hold of button 1022 starts (true) or ends (false).
    void OnFaultRecovery(bool pressed);
    // The log line of the hold starting or ending, in the screen's texts.
    const std::string& RecoveryLogLine(bool started) const;
    // F-button 1011 + index clicked: F1 asks for the help, the others for their screen.
    void OnFunctionButton(int index);

    CColorStatic& WorkStateLine() const { return *workStateLine_; }
    CColorStatic& FaultLine() const { return *faultLine_; }
    CDynamicLed& LinkLed() const { return *linkLed_; }
    CDynamicLed& CuttingLed() const { return *cuttingLed_; }
    CColorStatic& ClockLine() const { return *clockLine_; }
    CColorStatic& RunTimeLine() const { return *runTimeLine_; }
    CContinueButton& FaultRecoveryButton() const { return *faultRecovery_; }
    CPushButton& FunctionButton(int index) const { return *functionButtons_.at(index); }

private:
    bool LinkConnected() const;
    void TakePlcFault(const ::FaultLine& fault);
    void ClearPlcFault();
    void ShowStatusLines();
    void ShowLinkLed();
    void ShowCuttingLed(bool active);
    void AttachToolTips();
    void OnButton(wxCommandEvent& event);

    wxWindow& screen_;
    CKerfpilotDoc& document_;
    const station::ScreenId screenId_;
    StatusWords shownWords_;
    StatusRowTexts texts_;
    std::string secondStateText_;  // the nesting screen's end of the PLC's work-state line
    decltype(PlcImage::VW) words_{};
    CColorStatic* workStateLine_;
    CColorStatic* faultLine_;
    CDynamicLed* linkLed_;
    CDynamicLed* cuttingLed_;
    CColorStatic* clockLine_;
    CColorStatic* runTimeLine_;
    CContinueButton* faultRecovery_;
    std::array<CPushButton*, 10> functionButtons_{};
};
