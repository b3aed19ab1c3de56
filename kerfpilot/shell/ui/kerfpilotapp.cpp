/*
 * Runs the station's start-up and shutdown around the wx application object. OnInit goes from
 * locale and start-up texts through the single-instance lock, leftover cleanup and the PLC server
 * to the splash, settings, document and frame. OnExit drops the document before stopping the
 * server and releasing the lock. The constructor binds the about, exit and help menu commands,
 * which act on the frame held through a weak reference.
 */
#include "kerfpilot/shell/ui/kerfpilotapp.h"

#include <wx/dialog.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "kerfpilot/base/appfolder.h"
#include "kerfpilot/base/defaultsettings.h"
#include "kerfpilot/base/fileerrortext.h"
#include "kerfpilot/shell/ui/aboutdlg.h"
#include "kerfpilot/shell/ui/helpfile.h"
#include "kerfpilot/shell/ui/stationscreen.h"
#include "kerfpilot/shell/ui/wndsplash.h"
#include "platform/win/questionbox.h"

CKerfpilotApp::CKerfpilotApp(ScreenCreators screens) : screens_(std::move(screens)) {
    SetAppName(wxASCII_STR("Kerfpilot"));
    Bind(wxEVT_MENU, &CKerfpilotApp::OnAppAbout, this, menu_id::kAbout);
    Bind(wxEVT_MENU, &CKerfpilotApp::OnAppExit, this, menu_id::kExit);
    // Both help menu ids open the same help finder file.
    Bind(wxEVT_MENU, &CKerfpilotApp::OnHelpFinder, this, menu_id::kHelpTopics);
    Bind(wxEVT_MENU, &CKerfpilotApp::OnHelpFinder, this, menu_id::kHelp);
}

CKerfpilotApp::~CKerfpilotApp() = default;

bool CKerfpilotApp::OnInit() {
    locale_ = win::UseChineseLocale();
    win::ShowMessageBoxIcons();
    startupTexts_.Load(AppFolder());
    // A session's end while the lock's boxes are shown cancels them and ends the station.
    sessionEnd_ = std::make_unique<win::SessionEnd>();
    // A false return ends the program without starting the main loop. Leftovers are removed only
    // after this check, so a refused second instance never clears the running station's files.
    if (!ConfirmSingleInstance(instanceLock_, AppFolder(), startupTexts_)) {
        return false;
    }
    // OnInit must still return true for the loop to start; the deferred ExitMainLoop then runs
    // inside it.
    if (sessionEnd_->EndedBeforeTheWindow()) {
        // Nothing has started yet and nothing is to be saved: an exit at once.
        CallAfter([this] { ExitMainLoop(); });
        return true;
    }
    // The folder is this station's alone from here on.
    RemoveStationLeftovers(AppFolder());
    StartupLogText() = startupTexts_.LogText();
    StartPlcServer();

    // The splash covers the reading of settings and the building of the frame, and is destroyed
    // once the frame exists.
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
    // The session end learns of the window only once it exists; before then EndedBeforeTheWindow
    // covered it.
    sessionEnd_->SetWindow(frame_);
    // The start-up texts are cleared only after the frame is shown; the already-running box that
    // used them has passed.
    startupTexts_.Clear();
    glDriver_.Finish();
    return true;
}

int CKerfpilotApp::OnExit() {
    // The frame has closed the document by now; the lock goes last.
    document_.reset();
    // The document was reset just before, so the server goes down only after the document is gone.
    StopPlcServer();
    instanceLock_.Release();
    return wxApp::OnExit();
}

void CKerfpilotApp::OnAppAbout(wxCommandEvent&) {
    CAboutDlg about(frame_, frame_->MenuTexts());
    about.ShowModal();
}

// CallAfter runs the close outside this menu handler, and Close without force lets the frame's
// OnClose ask first.
void CKerfpilotApp::OnAppExit(wxCommandEvent&) {
    // The frame asks first, as closing it any other way does.
    frame_->CallAfter([frame = frame_] { frame->Close(); });
}

void CKerfpilotApp::OnHelpFinder(wxCommandEvent&) {
    OpenHelpFile(frame_, HelpFinderFile());
}

bool ConfirmSingleInstance(InstanceLock& lock, const std::filesystem::path& folder,
                           const StartupTexts& texts) {
    const InstanceLock::Result result = lock.Take(folder / kInstanceName);
    // A lock that cannot be created is reported, and the station still runs, so the function
    // returns true.
    if (result == InstanceLock::Result::Failed) {
        wxMessageDialog box(
            nullptr,
            wxString::FromUTF8("无法在程序文件夹中建立运行锁：\n") +
                wxString::FromUTF8(folder.string()) + wxString::FromUTF8("\n原因：") +
                wxString::FromUTF8(FileErrorText(lock.Error())) +
                wxString::FromUTF8("\n本操作站照常运行，但无法阻止同一文件夹中再启动一个操作站。"),
            wxString::FromUTF8("提示信息"), wxOK | wxICON_WARNING);
        box.SetOKLabel(wxString::FromUTF8("确定"));
        box.ShowModal();
        return true;
    }
    // Taken means this station now holds the lock; any other result means another station holds
    // it.
    if (result == InstanceLock::Result::Taken) {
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
    // The frame constructor has already made itself the document's listener, so the new document
    // can report to it.
    document.OnNewDocument();
    // F2 is the first screen shown; SwitchView creates it on demand.
    frame->SwitchView(static_cast<win::LParam>(station::ScreenId::F2));
    return frame;
}

void ShowStationFrame(CMainFrame& frame) {
    frame.LoadMenuTexts();
    frame.Show();
    frame.Update();
    // The link starts last, once the frame is visible, so a link error appears over the shown
    // frame.
    frame.StartSitePlcLink();
}
