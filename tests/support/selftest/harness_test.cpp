// The GUI harness itself: an announced dialog is answered, the program folder is private.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "kerfpilot/base/appfolder.h"
#include "tests/support/tempappfolder.h"

TEST(GuiHarness, AnnouncedMessageBoxIsAnswered) {
    int answer = wxID_NONE;
    wxTEST_DIALOG(answer = wxMessageBox(wxString::FromUTF8("是否退出系统？"),
                                        wxASCII_STR("Kerfpilot"), wxYES_NO),
                  wxExpectModal<wxMessageDialog>(wxYES));
    EXPECT_EQ(answer, wxYES);
}

TEST(GuiHarness, EachTestHasItsOwnProgramFolder) {
    TempAppFolder folder;
    EXPECT_EQ(AppFolder(), folder.Path());
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

// A call that wx refuses (a row in a report list that has no columns yet) does nothing in a
// release build; here it fails the test.
TEST(GuiHarness, AWxCheckFailsTheTest) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, wxASCII_STR("list"));
    auto* list = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    EXPECT_NONFATAL_FAILURE(list->InsertItem(0, wxASCII_STR("0")), "wx assertion");
    frame->Destroy();
}
