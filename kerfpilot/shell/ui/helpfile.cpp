/*
 * Opens help files through the desktop's file association. Any failure gives one warning box whose
 * text starts with the reason and ends with the file's path.
 */
#include "kerfpilot/shell/ui/helpfile.h"

#include <wx/msgdlg.h>

#include "kerfpilot/base/appfolder.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"
#include "platform/win/shellopen.h"

namespace {

constexpr char kCannotOpen[] = "无法打开帮助文件：\n";
constexpr char kNoProgram[] = "本机没有可以打开%s文件的程序，无法打开帮助文件：\n";

// The file's type as its extension names it, in capitals: "PDF".
std::string TypeName(const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    // Example: "manual.pdf" gives ".pdf", then "pdf", then "PDF". A file without an extension
    // gives substr(0) of an empty string, which is empty.
    return text::UpperAscii(std::string_view(extension).substr(extension.empty() ? 0 : 1));
}

}  // namespace

std::filesystem::path HelpFinderFile() {
    return AppFolder() / "Kerfpilot.CHM";
}

void OpenHelpFile(wxWindow* parent, const std::filesystem::path& file) {
    std::error_code error;
    std::string text = kCannotOpen;
    // A missing file and a Failed result both keep the kCannotOpen text; only NoProgram replaces
    // it with the text naming the file type.
    if (std::filesystem::is_regular_file(file, error)) {
        switch (win::ShellOpen(file)) {
            case win::ShellOpenResult::Opened:
                return;
            case win::ShellOpenResult::NoProgram:
                text = text::FormatC(kNoProgram, TypeName(file).c_str());
                break;
            case win::ShellOpenResult::Failed:
                break;
        }
    }
    wxMessageDialog box(parent, wxString::FromUTF8(text + file.string()), wxASCII_STR("Kerfpilot"),
                        wxOK | wxICON_WARNING);
    box.SetOKLabel(wxString::FromUTF8("确定"));
    box.ShowModal();
}
