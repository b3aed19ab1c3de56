#pragma once
// The station's application: a single instance, the start-up in its fixed order (start-up
// texts, splash, settings, document, frame and first screen, menu texts, the frame shown), and
// the application's menu commands.

#include <wx/app.h>

#include <memory>

#include "kerfpilot/base/startuptexts.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "kerfpilot/shell/ui/mainframe.h"

class wxSingleInstanceChecker;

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

    ScreenCreators screens_;
    StartupTexts startupTexts_;
    std::unique_ptr<wxSingleInstanceChecker> instanceChecker_;
    std::unique_ptr<CKerfpilotDoc> document_;
    CMainFrame* frame_ = nullptr;
};

// The lock that keeps the station a single instance.
inline constexpr char kInstanceName[] = "QMX";

// True when no other station runs; otherwise shows the already-running box and gives false.
bool ConfirmSingleInstance(const wxSingleInstanceChecker& checker, const StartupTexts& texts);

// Start-up's frame (hidden), the document's creation and the first screen.
CMainFrame* CreateStationWindows(CKerfpilotDoc& document, ScreenCreators screens);
// Start-up's last step: the menu texts, the frame shown, then the PLC link where the site
// wants it.
void ShowStationFrame(CMainFrame& frame);
