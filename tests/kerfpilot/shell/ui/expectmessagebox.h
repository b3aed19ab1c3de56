/*
 * Used inside wxTEST_DIALOG: the message dialog's strings are checked with non-fatal gtest
 * expectations, then the answer given at construction is returned through wxExpectModal, so a
 * failed check still closes the dialog.
 */
#pragma once
// Answers a message box and checks its text and caption, and its OK button's label when given.

#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <string>

// Compares through UTF-8 so Chinese dialog texts match the UTF-8 literals in the tests byte for
// byte.
inline std::string Utf8(const wxString& text) {
    return std::string(text.ToUTF8().data());
}

class ExpectMessageBox : public wxExpectModal<wxMessageDialog> {
public:
    ExpectMessageBox(int answer, std::string text, std::string caption, std::string okLabel = {})
        : wxExpectModal<wxMessageDialog>(answer),
          text_(std::move(text)),
          caption_(std::move(caption)),
          okLabel_(std::move(okLabel)) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(Utf8(dialog->GetMessage()), text_);
        EXPECT_EQ(Utf8(dialog->GetTitle()), caption_);
        // An empty okLabel_ skips this check, so an empty OK label can never be asserted.
        if (!okLabel_.empty()) {
            EXPECT_EQ(Utf8(dialog->GetOKLabel()), okLabel_);
        }
        return wxExpectModal<wxMessageDialog>::OnInvoked(dialog);
    }

private:
    std::string text_;
    std::string caption_;
    std::string okLabel_;
};
