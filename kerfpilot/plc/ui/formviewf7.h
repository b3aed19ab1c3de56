#pragma once
// The M-signal screen "机床调试" (F7): the markers that the site's M.txt lists, each as an
// "ON"/"OFF" button with its text in the grid of the box, and the commissioning and dry-run
// selections below it. The screen asks for the debug password each time it is shown; until an
// entry passes, it only shows the PLC. The entry is checked off the screen's thread.

#include <wx/timer.h>

#include <array>

#include "kerfpilot/plc/debugaccess.h"
#include "kerfpilot/plc/ui/plcscreen.h"

class CColorStatic;
class CContinueButton;
class CDynamicLed;
class wxShowEvent;

class CFormViewF7 : public CPlcScreen {
public:
    static constexpr int kMarkerBoxId = 1088;
    static constexpr int kFirstMarkerButtonId = 1424;
    static constexpr int kCommissioningId = 1330;
    static constexpr int kDryRunId = 1080;
    static constexpr int kCommissioningLedId = 1331;
    static constexpr int kDryRunLedId = 1332;

    CFormViewF7(wxWindow* parent, CKerfpilotDoc& document);

    // The button and text of a marker (byte * 8 + bit); none when M.txt does not list it.
    CContinueButton* MarkerButton(int index) const { return markerButtons_.at(index).Button; }
    CColorStatic* MarkerText(int index) const { return markerButtons_.at(index).Text; }
    CDynamicLed& CommissioningLed() const { return *commissioningLed_; }
    CDynamicLed& DryRunLed() const { return *dryRunLed_; }
    bool Unlocked() const { return access_.Unlocked(); }
    // An entered password is being checked (off the screen's thread).
    bool CheckingPassword() const { return access_.Checking(); }

private:
    struct Marker {
        CColorStatic* Text = nullptr;
        CContinueButton* Button = nullptr;
        bool Hold = false;
    };

    void SetUpControls() override;
    void RefreshAreas() override;
    void RefreshMarker(int byte, int bit) override;

    void CreateMarkerButtons();
    void OnMarkerButton(int index, bool pressed);
    void OnSelection(int id, const PlcMarker& marker);
    void OnShow(wxShowEvent& event);
    void AskPassword();
    void OnPasswordChecked();
    void ShowRefusal(PasswordCheck result);
    void EnableWriting(bool enable);
    void ShowCaption(const Marker& marker, int index);
    void ShowSelectionLeds();
    bool MarkerBit(int index) const { return (markers_[index / 8] >> (index % 8)) & 1; }

    DebugAccess access_;
    wxTimer passwordCheck_;  // polls the check's result
    std::array<Marker, 256> markerButtons_{};
    decltype(PlcImage::MB) markers_{};
    CContinueButton* commissioning_ = nullptr;
    CContinueButton* dryRun_ = nullptr;
    CDynamicLed* commissioningLed_ = nullptr;
    CDynamicLed* dryRunLed_ = nullptr;
};
