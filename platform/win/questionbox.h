#pragma once
// The programs' yes/no questions in a message box, with the same Chinese button texts
// everywhere: 是(&Y), 否(&N) and 取消; and the icons of message boxes.

#include <wx/defs.h>
#include <wx/string.h>

class wxWindow;

namespace win {

// From now on every message box of the program shows the icon of its kind (information,
// question, warning, error) as GTK draws it; GTK 3 itself shows none. A box without a parent
// window comes up centred on the screen with the keyboard, window manager or not, and fits the
// screen however long its text: long paths break across lines and are shortened in the middle.
void ShowMessageBoxIcons();

// Style: wxYES_NO, with wxCANCEL for a third answer, and an icon. Gives wxID_YES, wxID_NO or
// wxID_CANCEL.
int AskQuestion(wxWindow* parent, const wxString& text, const wxString& caption, long style);

// The answer as a caller's own enumeration of Yes, No and Cancel.
template <class Answer>
Answer AnswerOf(int buttonId) {
    switch (buttonId) {
        case wxID_YES:
            return Answer::Yes;
        case wxID_NO:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

}  // namespace win
