#include "labelsmith/ui/labelsmithapp.h"

#include <wx/cmdline.h>
#include <wx/fileconf.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "kerfpilot/base/appfolder.h"
#include "kerfpilot/base/fileerrortext.h"
#include "labelsmith/documenttype.h"
#include "labelsmith/ui/mainframe.h"
#include "labelsmith/userfolders.h"
#include "platform/win/questionbox.h"
#include "platform/win/session.h"

namespace {

constexpr const char* kProfileRefused = "设置文件无法读取，最近的文件不会保存：";

}  // namespace

CLabelsmithApp::CLabelsmithApp() = default;
CLabelsmithApp::~CLabelsmithApp() = default;

bool CLabelsmithApp::OnInit() {
    SetAppName(wxASCII_STR("Labelsmith"));
    locale_ = win::UseChineseLocale();
    win::ShowMessageBoxIcons();
    const std::filesystem::path profile = PrepareProfile(XdgConfigHome(), HomeFolder());
    const std::error_code profileRefusal = ProfileRefusal(profile);
    if (profile.empty() || profileRefusal) {
        wxConfigBase::DontCreateOnDemand();  // nowhere to keep the recent files
    } else {
        wxConfigBase::Set(new wxFileConfig(GetAppName(), wxEmptyString,
                                           wxString::FromUTF8(profile.string()), wxEmptyString,
                                           wxCONFIG_USE_LOCAL_FILE));
    }
    RegisterDocumentType(XdgDataHome(), AppFolder() / "Labelsmith");

    wxCmdLineParser parser(argc, argv);
    parser.AddParam(wxEmptyString, wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL);
    if (parser.Parse() != 0) {
        return false;
    }
    frame_ = new labelsmith::CMainFrame;
    frame_->Show();
    if (parser.GetParamCount() > 0) {
        // Opened once the window is up, so that what it says has a window to stand on.
        std::error_code ignored;
        const auto file = std::filesystem::absolute(
            std::filesystem::path(std::string(parser.GetParam(0).ToUTF8().data())), ignored);
        frame_->CallAfter([frame = frame_, file] { frame->OpenDocumentFile(file); });
    }
    if (profileRefusal) {
        const wxString text =
            wxString::FromUTF8(FileFailureText(kProfileRefused, profile, profileRefusal));
        frame_->CallAfter([frame = frame_, text] {
            wxMessageBox(text, wxASCII_STR("Labelsmith"), wxOK | wxICON_WARNING, frame);
        });
    }
    // From now on the end of a session saves the layout as the exit does, without asking.
    sessionEnd_ = std::make_unique<win::SessionEnd>();
    sessionEnd_->SetWindow(frame_);
    return true;
}

int CLabelsmithApp::OnExit() {
    if (wxConfigBase* config = wxConfigBase::Get()) {
        config->Flush();
    }
    return wxApp::OnExit();
}
