#pragma once
// The log screen's choice of a log file: GTK's chooser inside a box of our own size, since GTK's
// own dialog sizes itself taller than the 1024 x 768 screen.

#include <wx/dialog.h>

#include <filesystem>

class wxFileCtrl;

class CLogFileDialog : public wxDialog {
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 560;

    // Opens in the folder, showing log files first; only an existing file can be chosen.
    CLogFileDialog(wxWindow* parent, const std::filesystem::path& folder);

    std::filesystem::path Path() const;
    const std::filesystem::path& StartFolder() const { return startFolder_; }
    wxString Wildcard() const;

private:
    std::filesystem::path startFolder_;
    wxFileCtrl* files_;
};
