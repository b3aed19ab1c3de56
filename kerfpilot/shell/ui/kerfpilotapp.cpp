#include "kerfpilot/shell/ui/kerfpilotapp.h"

#include <wx/msgdlg.h>
#include <wx/snglinst.h>

#include "kerfpilot/base/appfolder.h"
#include "kerfpilot/base/defaultsettings.h"
#include "kerfpilot/shell/ui/aboutdlg.h"
#include "kerfpilot/shell/ui/helpfile.h"
#include "kerfpilot/shell/ui/stationscreen.h"
#include "kerfpilot/shell/ui/wndsplash.h"

CKerfpilotApp::CKerfpilotApp(ScreenCreators screens) : screens_(std::move(screens)) {
    SetAppName(wxASCII_STR("Kerfpilot"));
    Bind(wxEVT_MENU, &CKerfpilotApp::OnAppAbout, this, menu_id::kAbout);
    Bind(wxEVT_MENU, &CKerfpilotApp::OnAppExit, this, menu_id::kExit);
    Bind(wxEVT_MENU, &CKerfpilotApp::OnHelpFinder, this, menu_id::kHelpTopics);
    Bind(wxEVT_MENU, &CKerfpilotApp::OnHelpFinder, this, menu_id::kHelp);
}

CKerfpilotApp::~CKerfpilotApp() = default;

bool CKerfpilotApp::OnInit() {
    startupTexts_.Load(AppFolder());
    instanceChecker_ = std::make_unique<wxSingleInstanceChecker>();
    instanceChecker_->Create(wxASCII_STR(kInstanceName));
    if (!ConfirmSingleInstance(*instanceChecker_, startupTexts_)) {
        return false;
    }
    StartupLogText() = startupTexts_.LogText();
    StartPlcServer();

    auto* splash = new CWndSplash;
    splash->Show();
    splash->Update();
    StationDefaults().ReadBladeThickness(AppFolder());
    StationDefaults().ReadLimits(AppFolder());
    splash->SetStatusText(startupTexts_.CreatingStatusText());

    document_ = std::make_unique<CKerfpilotDoc>();
    frame_ = CreateStationWindows(*document_, screens_);
    splash->Destroy();
    ShowStationFrame(*frame_);
    SetTopWindow(frame_);
    startupTexts_.Clear();
    return true;
}

int CKerfpilotApp::OnExit() {
    // The frame has closed the document by now; the lock goes last.
    document_.reset();
    StopPlcServer();
    instanceChecker_.reset();
    return wxApp::OnExit();
}

void CKerfpilotApp::OnAppAbout(wxCommandEvent&) {
    CAboutDlg about(frame_, frame_->MenuTexts());
    about.ShowModal();
}

void CKerfpilotApp::OnAppExit(wxCommandEvent&) {
    // The frame asks first, as closing it any other way does.
    frame_->CallAfter([frame = frame_] { frame->Close(); });
}

void CKerfpilotApp::OnHelpFinder(wxCommandEvent&) {
    OpenHelpFile(frame_, HelpFinderFile());
}

bool ConfirmSingleInstance(const wxSingleInstanceChecker& checker, const StartupTexts& texts) {
    if (!checker.IsAnotherRunning()) {
        return true;
    }
    wxMessageDialog box(nullptr, wxString::FromUTF8(texts.AlreadyRunningText()),
                        wxString::FromUTF8(texts.AlreadyRunningCaption()), wxOK);
    box.SetOKLabel(wxString::FromUTF8("确定"));
    box.ShowModal();
    return false;
}

CMainFrame* CreateStationWindows(CKerfpilotDoc& document, ScreenCreators screens) {
    auto* frame = new CMainFrame(document, std::move(screens));
    document.OnNewDocument();
    frame->SwitchView(static_cast<win::LParam>(station::ScreenId::F2));
    return frame;
}

void ShowStationFrame(CMainFrame& frame) {
    frame.LoadMenuTexts();
    frame.Show();
    frame.Update();
    frame.StartSitePlcLink();
}
