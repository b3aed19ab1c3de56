/*
 * Answers the prepare-cutting dialog in tests by sending two OK button events to its OK control,
 * then returns the code the dialog closed with.
 */
#pragma once
// Answers the prepare-cutting dialog with OK, pressed twice as the operator must.

#include <wx/testing.h>

#include "kerfpilot/cutting/ui/preparecuttingdialog.h"
#include "platform/win/controltemplate.h"

class ConfirmPrepare : public wxExpectModalBase<CPrepareCuttingDialog, ConfirmPrepare> {
protected:
    int OnInvoked(CPrepareCuttingDialog* dialog) const override {
        // Both presses go through the control's own event handler, as a click would.
        for (int press = 0; press < 2; ++press) {
            wxCommandEvent event(wxEVT_BUTTON, CPrepareCuttingDialog::kOkId);
            win::FindControl(*dialog, CPrepareCuttingDialog::kOkId)
                ->GetEventHandler()
                ->ProcessEvent(event);
        }
        return dialog->GetReturnCode();
    }
};
