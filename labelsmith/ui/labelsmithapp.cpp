#include "labelsmith/ui/labelsmithapp.h"

#include <wx/cmdline.h>
#include <wx/fileconf.h>
#include <wx/intl.h>
#include <wx/stdpaths.h>

#include "kerfpilot/base/appfolder.h"
#include "labelsmith/documenttype.h"
#include "labelsmith/ui/mainframe.h"
#include "platform/win/session.h"

std::filesystem::path ProfilePath() {
    const std::filesystem::path folder =
        std::string(wxStandardPaths::Get().GetUserConfigDir().ToUTF8().data());
    return folder / CLabelsmithApp::kProfileKey / "Labelsmith.ini";
}

CLabelsmithApp::CLabelsmithApp() = default;
CLabelsmithApp::~CLabelsmithApp() = default;

bool CLabelsmithApp::OnInit() {
    SetAppName(wxASCII_STR("Labelsmith"));
    locale_ = win::UseChineseLocale();
    const std::filesystem::path profile = ProfilePath();
    std::error_code ignored;
    std::filesystem::create_directories(profile.parent_path(), ignored);
    wxConfigBase::Set(new wxFileConfig(GetAppName(), wxString::FromUTF8(kProfileKey),
                                       wxString::FromUTF8(profile.string())));
    RegisterDocumentType(XdgDataHome(), AppFolder() / "Labelsmith");

    wxCmdLineParser parser(argc, argv);
    parser.AddParam(wxEmptyString, wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL);
    if (parser.Parse() != 0) {
        return false;
    }
    frame_ = new labelsmith::CMainFrame;
    if (parser.GetParamCount() > 0) {
        frame_->OpenDocumentFile(std::string(parser.GetParam(0).ToUTF8().data()));
    }
    frame_->Show();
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
