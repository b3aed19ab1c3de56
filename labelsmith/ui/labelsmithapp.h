#pragma once
// The label editor's application: its settings, its recent files and its main window.

#include <wx/app.h>

#include <filesystem>
#include <memory>

class wxLocale;

namespace win {
class SessionEnd;
}
namespace labelsmith {
class CMainFrame;
}

class CLabelsmithApp : public wxApp {
public:
    // The settings file below the user's configuration folder.
    static constexpr const char* kProfileKey = "应用程序向导生成的本地应用程序";

    CLabelsmithApp();
    ~CLabelsmithApp() override;

    bool OnInit() override;
    int OnExit() override;

private:
    std::unique_ptr<wxLocale> locale_;
    labelsmith::CMainFrame* frame_ = nullptr;
    std::unique_ptr<win::SessionEnd> sessionEnd_;
};

// The settings file of the profile, in the user's configuration folder.
std::filesystem::path ProfilePath();
