// The progress dialog of long work: it waits half a second before it shows, and work that
// reports its last step is never held by it.

#include "kerfpilot/controls/ui/workprogressdialog.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/utils.h>

namespace {

TEST(WorkProgressDialog, ShowsOnlyAfterHalfASecondAndPassesTheLastStep) {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxString());
    frame->Show();
    {
        CWorkProgressDialog progress(frame, "排料");
        EXPECT_TRUE(progress.Update(1, 10, "一"));
        EXPECT_EQ(progress.Dialog(), nullptr);
        wxMilliSleep(CWorkProgressDialog::kShowAfterMs + 50);
        EXPECT_TRUE(progress.Update(5, 10, "二"));
        ASSERT_NE(progress.Dialog(), nullptr);
        EXPECT_TRUE(progress.Dialog()->IsShown());
        // At the maximum wx's dialog would wait for a close of its own.
        wxMilliSleep(100);
        EXPECT_TRUE(progress.Update(10, 10, "三"));
        EXPECT_TRUE(progress.Dialog()->IsShown());
    }
    frame->Destroy();
    wxTheApp->ProcessIdle();
}

}  // namespace
