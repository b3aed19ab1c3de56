#pragma once
// The pattern settings dialog, answered with OK after the test changed its fields.

#include <wx/testing.h>

#include <functional>

#include "kerfpilot/pattern/ui/setpatterninfo.h"

class ExpectSettings : public wxExpectModalBase<CSetPatternInfo, ExpectSettings> {
public:
    using Edit = std::function<void(CSetPatternInfo&)>;
    explicit ExpectSettings(Edit edit) : edit_(edit) {}

protected:
    int OnInvoked(CSetPatternInfo* dialog) const override {
        edit_(*dialog);
        dialog->OnOK();
        return dialog->GetReturnCode() == wxID_OK ? wxID_OK : wxID_CANCEL;
    }

private:
    Edit edit_;
};
