#pragma once
// WorkProgress on the screen: once the work has run for half a second, a progress dialog over
// the station shows how far it has come and offers 取消; the rest of the station takes no input
// meanwhile, but goes on drawing and keeps its clock. The dialog closes with this object.

#include <wx/progdlg.h>
#include <wx/stopwatch.h>

#include <memory>

#include "kerfpilot/base/workprogress.h"

class CWorkProgressDialog : public WorkProgress {
public:
    static constexpr long kShowAfterMs = 500;

    CWorkProgressDialog(wxWindow* parent, std::string_view title);
    ~CWorkProgressDialog() override;

    bool Update(long long done, long long total, std::string_view text) override;

    // None until the work has run long enough.
    wxProgressDialog* Dialog() const { return dialog_.get(); }

private:
    void Open(std::string_view text);

    wxWindow* parent_;
    wxString title_;
    wxStopWatch clock_;
    long lastShownMs_ = 0;
    std::unique_ptr<wxProgressDialog> dialog_;
    wxWindow* focusBefore_ = nullptr;
    bool cancelled_ = false;
};
