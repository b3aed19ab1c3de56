#pragma once
// What the editor's window tests share: answering its dialogs, driving the mouse and saving
// screenshots.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "labelsmith/labeleditor.h"
#include "labelsmith/postekprinting.h"
#include "labelsmith/ui/propertydialogs.h"
#include "platform/win/controltemplate.h"
#include "tests/kerfpilot/shell/ui/expectmessagebox.h"

// Answers a dialog after letting the test set its controls; OK only when the dialog accepts.
template <class Dialog>
class AnswerDialog : public wxExpectModalBase<Dialog, AnswerDialog<Dialog>> {
public:
    explicit AnswerDialog(std::function<void(Dialog&)> fill = {}, int answer = wxID_OK)
        : fill_(std::move(fill)), answer_(answer) {}

protected:
    int OnInvoked(Dialog* dialog) const override {
        if (fill_) {
            fill_(*dialog);
        }
        return answer_ == wxID_OK && !dialog->TransferDataFromWindow() ? wxID_CANCEL : answer_;
    }

private:
    std::function<void(Dialog&)> fill_;
    int answer_;
};

inline std::function<void(CDialogSetLine&)> LineWidth(int width) {
    return [width](CDialogSetLine& dialog) {
        win::SetControlText(dialog, control_id::kLineWidth, std::to_string(width));
    };
}

// The message of a label the label printer did not print: the text for the result, and after it,
// where the printer library gave a reason, that reason naming the queue.
class ExpectPrintFailure : public wxExpectModal<wxMessageDialog> {
public:
    ExpectPrintFailure(PostekJobResult result, std::string queue)
        : wxExpectModal<wxMessageDialog>(wxID_OK),
          said_(*PrintFailureText(result)),
          queue_(std::move(queue)) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        const std::string text = Utf8(dialog->GetMessage());
        EXPECT_EQ(text.substr(0, said_.size()), said_);
        if (text.size() > said_.size()) {
            EXPECT_EQ(text.find("\n原因："), said_.size()) << text;
            EXPECT_NE(text.find(queue_), std::string::npos) << text;
        }
        EXPECT_EQ(Utf8(dialog->GetTitle()), editor_text::kApplicationTitle);
        return wxExpectModal<wxMessageDialog>::OnInvoked(dialog);
    }

private:
    std::string said_;
    std::string queue_;
};

// Lets the display and the window catch up.
inline void Settle() {
    for (int i = 0; i < 5; ++i) {
        wxYield();
        wxMilliSleep(10);
    }
}

// A drag with the left button, in the window's client coordinates.
inline void Drag(wxWindow& window, wxPoint from, wxPoint to) {
    wxUIActionSimulator mouse;
    mouse.MouseMove(window.ClientToScreen(from));
    Settle();
    mouse.MouseDown();
    Settle();
    mouse.MouseMove(window.ClientToScreen((from + to) / 2));
    Settle();
    mouse.MouseMove(window.ClientToScreen(to));
    Settle();
    mouse.MouseUp();
    Settle();
}

// Saves what the screen shows of the window, for a person to look at, when KP_SCREENSHOT_DIR
// names a folder.
inline void SaveScreenshot(wxWindow& window, const std::string& name) {
    const char* folder = std::getenv("KP_SCREENSHOT_DIR");
    if (folder == nullptr || *folder == '\0') {
        return;
    }
    window.Refresh();
    window.Update();
    for (int i = 0; i < 4; ++i) {
        Settle();
        wxMilliSleep(50);
    }
    const wxRect rect = window.GetScreenRect();
    const auto file = std::filesystem::path(folder) / (name + ".png");
    const std::string crop = std::to_string(rect.width) + "x" + std::to_string(rect.height) + "+" +
                             std::to_string(rect.x) + "+" + std::to_string(rect.y);
    EXPECT_EQ(
        std::system(("xwd -root -silent | convert xwd:- -crop " + crop + " '" + file.string() + "'")
                        .c_str()),
        0);
}
