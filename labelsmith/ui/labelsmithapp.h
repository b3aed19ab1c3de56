#pragma once
// The label editor's application: its settings, its recent files and its main window.

#include <wx/app.h>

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
    CLabelsmithApp();
    ~CLabelsmithApp() override;

    bool OnInit() override;
    int OnExit() override;

private:
    std::unique_ptr<wxLocale> locale_;
    labelsmith::CMainFrame* frame_ = nullptr;
    std::unique_ptr<win::SessionEnd> sessionEnd_;
};
