#pragma once
// Answers the progress dialog of long work with a click on its 取消, as the operator does, once
// the dialog is on the screen; saves a picture of the screen with the dialog first.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/eventfilter.h>
#include <wx/progdlg.h>
#include <wx/time.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <string>

class CancelProgress : public wxEventFilter {
public:
    // The picture goes beside the installed program, under that name.
    explicit CancelProgress(std::string screenshotName)
        : screenshotName_(std::move(screenshotName)) {
        wxEvtHandler::AddFilter(this);
    }
    ~CancelProgress() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override {
        if (clicked_ || event.GetEventType() != wxEVT_PAINT) {
            return Event_Skip;
        }
        auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
        auto* dialog =
            window ? dynamic_cast<wxProgressDialog*>(wxGetTopLevelParent(window)) : nullptr;
        if (!dialog || !dialog->IsShownOnScreen()) {
            return Event_Skip;
        }
        // The first paints come before GTK has put the dialog's pixels on the screen.
        const wxLongLong now = wxGetLocalTimeMillis();
        if (firstPaint_ == 0) {
            firstPaint_ = now;
        } else if (now - firstPaint_ >= kSettleMs) {
            clicked_ = true;
            Answer(*dialog);
        }
        return Event_Skip;
    }

    bool Clicked() const { return clicked_; }
    // Where the dialog stood, and the size its contents ask for.
    wxRect DialogRect() const { return dialogRect_; }
    wxSize DialogBestSize() const { return bestSize_; }
    std::string CancelLabel() const { return cancelLabel_; }

private:
    void Answer(wxProgressDialog& dialog) {
        dialogRect_ = dialog.GetScreenRect();
        bestSize_ = dialog.GetBestSize();
        auto* cancel = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_CANCEL));
        ASSERT_TRUE(cancel);
        cancelLabel_ = cancel->GetLabel().ToStdString(wxConvUTF8);
        SaveScreen();
        wxUIActionSimulator mouse;
        mouse.MouseMove(cancel->GetScreenRect().GetPosition() + cancel->GetSize() / 2);
        mouse.MouseClick();
    }
    void SaveScreen() const {
        wxScreenDC display;
        wxBitmap shot(1024, 768, 24);
        {
            wxMemoryDC memory(shot);
            memory.Blit(0, 0, 1024, 768, &display, 0, 0);
        }
        const char* programDir = std::getenv("KP_PROGRAM_DIR");
        const std::string path =
            programDir ? std::string(programDir) + "/../" + screenshotName_ : screenshotName_;
        shot.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
    }

    static constexpr int kSettleMs = 300;

    std::string screenshotName_;
    wxLongLong firstPaint_ = 0;
    bool clicked_ = false;
    wxRect dialogRect_;
    wxSize bestSize_;
    std::string cancelLabel_;
};
