#pragma once
// The common part of the machine screens: the status row with the texts of the screen's own
// language file, each screen class's last shown status words, the full refresh on request and
// the link LED's rule for PLC notices. The screens add their own controls and refreshes.

#include <string>
#include <string_view>

#include "kerfpilot/base/languagetable.h"
#include "kerfpilot/controls/machinescreentexts.h"
#include "kerfpilot/shell/ui/statusscreen.h"

class CMachineScreen : public CStatusScreen {
public:
    // The language file, then the status row: its LEDs, first refresh and tool tips.
    void OnInitialUpdate() override;

    const LanguageTable& Texts() const { return texts_; }
    // Message index of the screen's language file, or the built-in text.
    std::string Message(int index, std::string_view builtIn) const;
    const MachineScreenParams& Params() const { return params_; }

protected:
    // The screen must be one of the machine screens.
    CMachineScreen(wxWindow* parent, CKerfpilotDoc& document, station::ScreenId id);

    // The file's control texts onto the screen's controls; without the file the built-in texts
    // stay.
    void LoadLanguageTexts();
    void InitialiseStatusRow();
    // WM_REFRESH_ALL; the base copies the PLC words and rewrites the status lines.
    virtual void RefreshAll();

private:
    const MachineScreenParams& params_;
    LanguageTable texts_;
};
