#pragma once
// The label editor's application: its settings, its recent files and its main window.

#include <wx/app.h>

#include <filesystem>
#include <memory>

class wxFileConfig;
class wxLocale;

namespace win {
class SessionEnd;
}
namespace labelsmith {
class CMainFrame;
}

class CLabelsmithApp : public wxApp {
public:
    CLabelsmithApp();
    ~CLabelsmithApp() override;

    bool OnInit() override;
    int OnExit() override;

private:
    std::unique_ptr<wxLocale> locale_;
    labelsmith::CMainFrame* frame_ = nullptr;
    std::unique_ptr<win::SessionEnd> sessionEnd_;
};

// The settings file (the recent files) as the configuration. A file with lines the configuration
// cannot hold is read without them and kept in memory only, so that the file stays as it was;
// firstLeftOut is then the number of the first line left out, else 0.
std::unique_ptr<wxFileConfig> OpenProfile(const std::filesystem::path& profile, int& firstLeftOut);
