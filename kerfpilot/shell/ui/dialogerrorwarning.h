#pragma once
// The frame's modeless fault window "故障警告": shown over any screen with the fault text, hidden
// when the fault goes away or the operator confirms it.

#include <wx/dialog.h>

#include <string>

class wxStaticText;

class CDialogErrorWarning : public wxDialog {
public:
    explicit CDialogErrorWarning(wxWindow* parent);

    // The texts of UI_Language/ErrorWarning.txt beside the program.
    void LoadLanguageTexts();

    void SetMessageText(const std::string& text) { messageText_ = text; }
    const std::string& MessageText() const { return messageText_; }
    // True shows the window with the message text, false hides it.
    void ShowWarning(bool show);

private:
    std::string messageText_;
    wxStaticText* textLine_ = nullptr;
};
