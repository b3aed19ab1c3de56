// The GUI harness itself: an announced dialog is answered, the program folder is private.

#include <gtest/gtest.h>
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
