#pragma once
// The command console of the editor screens (control 1028): a multi-line text box over a
// ConsoleBuffer. Enter sends the input after the prompt to the target as the console-command
// message; Up and Down recall earlier inputs; letters go in upper case; every way GTK edits the
// text (keys, cut and paste, the context menu, a middle-click paste, a drop) changes the input
// only or is undone. The wheel scrolls back through earlier answers.

#include <wx/textctrl.h>

#include <string>
#include <string_view>
#include <vector>

#include "kerfpilot/editor/consolebuffer.h"
#include "platform/win/usermessage.h"

class CConsoleBox : public wxTextCtrl {
public:
    CConsoleBox(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size);

    void SetTarget(wxEvtHandler* target, win::MessageId message);
    void SetPrompt(std::string_view prompt);
    void SetHistorySize(int n);

    int PrintMessage(std::string_view format, std::string_view builtInFormat,
                     const std::vector<FormatArg>& args);
    int PrintMessage(std::string_view formatted);
    void PrintLine(std::string_view line);
    void SetInput(std::string_view input);
    // Submits the input as Enter does: the target runs it, then it goes into the history.
    void SubmitLine();

    const ConsoleBuffer& Buffer() const { return buffer_; }

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnPaste(wxClipboardTextEvent& event);
    void OnCut(wxClipboardTextEvent& event);
    void OnTextChanged(wxCommandEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    // Takes the control's selection, with the caret at its own end.
    void ReadSelection();
    // Before a key acts: the selection SetInput made stands until the operator moves the caret,
    // whatever GTK did to the control's selection on its way to us.
    void TakeSelectionForKey();
    // The buffer's text and selection into the control.
    void ShowBuffer();
    // After an edit the control made itself: keep it when only the input changed.
    void Reconcile();
    void AfterCaretMove();

    ConsoleBuffer buffer_;
    wxEvtHandler* target_ = nullptr;
    win::MessageId message_ = 0;
    bool showing_ = false;
    bool reconcilePending_ = false;
    bool keepInputSelection_ = false;
};
