#pragma once
// The station's application: a single instance per program folder, the start-up in its fixed
// order (start-up texts, splash, settings, document, frame and first screen, menu texts, the
// frame shown), the application's menu commands, and the end of a session (SIGTERM, SIGINT,
// SIGHUP), which closes the station through its exit without asking.

#include <wx/app.h>
#include <wx/weakref.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "kerfpilot/base/instancelock.h"
#include "kerfpilot/base/startuptexts.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "kerfpilot/shell/ui/mainframe.h"
#include "platform/gl/driverpreload.h"
#include "platform/win/session.h"

class wxLocale;

class CKerfpilotApp : public wxApp {
public:
    explicit CKerfpilotApp(ScreenCreators screens);
    ~CKerfpilotApp() override;

    bool OnInit() override;
    int OnExit() override;

protected:
    // The program brings up the OPC server the link will reach, once the instance is confirmed,
    // and takes it down after the document is gone.
    virtual void StartPlcServer() {}
    virtual void StopPlcServer() {}

private:
    void OnAppAbout(wxCommandEvent& event);
    void OnAppExit(wxCommandEvent& event);
    void OnHelpFinder(wxCommandEvent& event);

    // First, so that the GL driver loads while the toolkit starts: the first screen draws in GL.
    gl::DriverPreload glDriver_;
    ScreenCreators screens_;
    StartupTexts startupTexts_;
    std::unique_ptr<wxLocale> locale_;
    std::unique_ptr<win::SessionEnd> sessionEnd_;
    InstanceLock instanceLock_;
    std::unique_ptr<CKerfpilotDoc> document_;
    wxWeakRef<CMainFrame> frame_;  // gone once the frame has closed
};

// The lock that keeps the station a single instance, a file in the program folder.
inline constexpr char kInstanceName[] = "QMX";

// Takes the lock in the folder. True when no other station runs there; otherwise shows the
// already-running box and gives false. A lock that cannot be taken for another reason is said in
// a box, and the station runs without it.
bool ConfirmSingleInstance(InstanceLock& lock, const std::filesystem::path& folder,
                           const StartupTexts& texts);

// Start-up's frame (hidden), the document's creation and the first screen.
CMainFrame* CreateStationWindows(CKerfpilotDoc& document, ScreenCreators screens);
// Start-up's last step: the menu texts, the frame shown, then the PLC link where the site
// wants it.
void ShowStationFrame(CMainFrame& frame);
