#pragma once
// A screen with the status row along its bottom edge. The screens build on it; alone it stands
// in for a screen whose own window is still to come, so that every screen has its F-buttons and
// status lines.

#include "kerfpilot/controls/statustexts.h"
#include "kerfpilot/controls/ui/statusrow.h"
#include "kerfpilot/shell/ui/mainframe.h"
#include "kerfpilot/shell/ui/stationscreen.h"

class CStatusScreen : public CStationScreen {
public:
    CStatusScreen(wxWindow* parent, CKerfpilotDoc& document, station::ScreenId id);

    // The row with its built-in texts.
    void OnInitialUpdate() override;
    CStatusRow& StatusRow() { return statusRow_; }
    void ShowStatus() override { statusRow_.ShowStatus(); }
    std::string FaultRecoveryLogLine(bool started) const override {
        return statusRow_.RecoveryLogLine(started);
    }

protected:
    win::LResult OnClockTick() override { return statusRow_.OnClockTick(); }
    win::LResult OnPlcMessage(win::MessageId message, win::WParam wParam,
                              win::LParam lParam) override {
        return statusRow_.OnPlcMessage(message, wParam, lParam);
    }

private:
    CStatusRow statusRow_;
};
