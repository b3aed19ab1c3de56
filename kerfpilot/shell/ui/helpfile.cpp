#include "kerfpilot/shell/ui/helpfile.h"

#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "kerfpilot/base/appfolder.h"

std::filesystem::path HelpFinderFile() {
    return AppFolder() / "Kerfpilot.CHM";
}

void OpenHelpFile(wxWindow* parent, const std::filesystem::path& file) {
    std::error_code error;
    const wxString path = wxString::FromUTF8(file.string());
    if (std::filesystem::is_regular_file(file, error) && wxLaunchDefaultApplication(path)) {
        return;
    }
    wxMessageDialog box(parent, wxString::FromUTF8("无法打开帮助文件：\n") + path,
                        wxASCII_STR("Kerfpilot"), wxOK | wxICON_WARNING);
    box.SetOKLabel(wxString::FromUTF8("确定"));
    box.ShowModal();
}
