#pragma once
// The about box of the station's help menu.

#include <wx/dialog.h>

class MenuTextList;

class CAboutDlg : public wxDialog {
public:
    // Menu.txt's texts 4..7 replace the caption, the two lines and the button when more than 8
    // texts are held.
    CAboutDlg(wxWindow* parent, const MenuTextList& menuTexts);
};
