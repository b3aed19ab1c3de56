// Test main of the GUI tests: wx runs without a main loop, a failed wx assertion fails the test,
// and a modal dialog that no test announced with wxTEST_DIALOG fails the test instead of
// blocking it.
//
// The wx library of the system is built with its checks on (wxDEBUG_LEVEL 1): a wxCHECK that a
// release build still makes (it returns quietly and the call does nothing) comes here as well as
// every wxASSERT. The programs themselves switch the handler off in their release build; these
// tests set it again, so such a call shows here even where the program hides it.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/init.h>
#include <wx/modalhook.h>

#include <atomic>
#include <cstdio>

#include "tests/support/allowdialog.h"

namespace {

// Assertions while no test runs (the start and the end of wx) fail the whole program.
std::atomic<int> assertionsOutsideTests{0};

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    if (testing::UnitTest::GetInstance()->current_test_info() == nullptr) {
        ++assertionsOutsideTests;
        std::fprintf(stderr, "wx assertion outside a test in %s (%s:%d): %s %s\n",
                     func.ToUTF8().data(), file.ToUTF8().data(), line, cond.ToUTF8().data(),
                     msg.ToUTF8().data());
        return;
    }
    ADD_FAILURE_AT(file.ToUTF8().data(), line)
        << "wx assertion in " << func.ToUTF8().data() << ": " << cond.ToUTF8().data() << " "
        << msg.ToUTF8().data();
}

class UnexpectedDialogHook : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        if (AllowDialog::Allows(*dialog)) {
            return wxID_NONE;
        }
        ADD_FAILURE() << "unexpected modal dialog \"" << dialog->GetTitle().ToUTF8().data() << "\"";
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    wxSetAssertHandler(FailOnAssert);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "wx could not start: no display?\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    UnexpectedDialogHook hook;
    hook.Register();
    const int result = RUN_ALL_TESTS();
    hook.Unregister();
    wxEntryCleanup();
    return assertionsOutsideTests > 0 ? 1 : result;
}
