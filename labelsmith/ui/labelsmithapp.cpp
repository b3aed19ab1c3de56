#include "labelsmith/ui/labelsmithapp.h"

#include <wx/cmdline.h>
#include <wx/fileconf.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>

#include <optional>
#include <string>
#include <vector>

#include "kerfpilot/base/appfolder.h"
#include "kerfpilot/base/fileerrortext.h"
#include "labelsmith/documenttype.h"
#include "labelsmith/ui/mainframe.h"
#include "labelsmith/userfolders.h"
#include "platform/text/files.h"
#include "platform/text/numbers.h"
#include "platform/win/questionbox.h"
#include "platform/win/session.h"

namespace {

constexpr const char* kProfileLinesLeftOut =
    "设置文件第 %d 行起有无法读取的行，已跳过；该文件保持原样，最近的文件不会保存：";

// Once the window is up, so that what is said has a window to stand on: what the start could not
// do, said one after the other, then the file named on the command line opened, which says its own
// failure. A session's end on the way ends it.
void FinishStart(labelsmith::CMainFrame* frame, const std::vector<std::string>& notices,
                 const std::optional<std::filesystem::path>& file) {
    frame->CallAfter([frame, notices, file] {
        for (const std::string& notice : notices) {
            if (win::SessionEnd::Ending()) {
                return;
            }
            wxMessageBox(wxString::FromUTF8(notice), wxASCII_STR("Labelsmith"),
                         wxOK | wxICON_WARNING, frame);
        }
        if (file && !win::SessionEnd::Ending()) {
            frame->OpenDocumentFile(*file);
        }
    });
}

}  // namespace

std::unique_ptr<wxFileConfig> OpenProfile(const std::filesystem::path& profile, int& firstLeftOut) {
    firstLeftOut = 0;
    std::string bytes;
    if (files::ReadWholeFile(profile, bytes, files::kMaxSiteFileBytes)) {
        const ProfileLines lines = HoldableProfileLines(bytes);
        if (lines.FirstLeftOut > 0) {
            firstLeftOut = lines.FirstLeftOut;
            // Held in memory only: the file the lines came from is never written over.
            wxMemoryInputStream held(lines.Held.data(), lines.Held.size());
            return std::make_unique<wxFileConfig>(held, wxConvUTF8);
        }
    }
    return std::make_unique<wxFileConfig>(wxASCII_STR("Labelsmith"), wxEmptyString,
                                          wxString::FromUTF8(profile.string()), wxEmptyString,
                                          wxCONFIG_USE_LOCAL_FILE);
}

CLabelsmithApp::CLabelsmithApp() = default;
CLabelsmithApp::~CLabelsmithApp() = default;

bool CLabelsmithApp::OnInit() {
    SetAppName(wxASCII_STR("Labelsmith"));
    locale_ = win::UseChineseLocale();
    win::ShowMessageBoxIcons();
    const std::filesystem::path profile = PrepareProfile(XdgConfigHome(), HomeFolder());
    const std::error_code profileRefusal = ProfileRefusal(profile);
    int firstLeftOut = 0;
    if (profile.empty() || profileRefusal) {
        wxConfigBase::DontCreateOnDemand();  // nowhere to keep the recent files
    } else {
        wxConfigBase::Set(OpenProfile(profile, firstLeftOut).release());
    }
    RegisterDocumentType(XdgDataHome(), AppFolder() / "Labelsmith");

    wxCmdLineParser parser(argc, argv);
    parser.AddParam(wxEmptyString, wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL);
    if (parser.Parse() != 0) {
        return false;
    }
    frame_ = new labelsmith::CMainFrame;
    frame_->Show();
    std::vector<std::string> notices;
    if (profileRefusal) {
        notices.push_back(ProfileRefusalText(profile, profileRefusal));
    } else if (firstLeftOut > 0) {
        notices.push_back(
            FileFailureText(text::FormatC(kProfileLinesLeftOut, firstLeftOut), profile, {}));
    }
    std::optional<std::filesystem::path> file;
    if (parser.GetParamCount() > 0) {
        std::error_code ignored;
        file = std::filesystem::absolute(
            std::filesystem::path(std::string(parser.GetParam(0).ToUTF8().data())), ignored);
    }
    FinishStart(frame_, notices, file);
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
