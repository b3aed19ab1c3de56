/*
 * Wraps a wxFileCtrl in a dialog of fixed size with Chinese 打开 and 取消 buttons. Activating a file
 * in the control ends the dialog with OK. The OK button closes it only when the selected path is
 * an existing regular file; otherwise the click is swallowed and the dialog stays open.
 */
#include "kerfpilot/shell/ui/logfiledialog.h"

#include <wx/button.h>
#include <wx/filectrl.h>
#include <wx/sizer.h>

#include "platform/win/dialogfit.h"

namespace {

constexpr char kWildcard[] = "日志文件 (*.log)|*.log|所有文件 (*.*)|*.*";

std::filesystem::path PathOf(const wxString& text) {
    // Converts through UTF-8 so that Chinese file names survive whatever the locale.
    return std::filesystem::u8path(text.ToUTF8().data());
}

}  // namespace

CLogFileDialog::CLogFileDialog(wxWindow* parent, const std::filesystem::path& folder)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("打开日志文件"), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      startFolder_(folder),
      files_(new wxFileCtrl(this, wxID_ANY, wxString::FromUTF8(folder.string()), wxString(),
                            wxString::FromUTF8(kWildcard), wxFC_OPEN)) {
    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, wxString::FromUTF8("打开")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, wxString::FromUTF8("取消")));
    buttons->Realize();
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(files_, 1, wxEXPAND | wxALL, 6);
    column->Add(buttons, 0, wxEXPAND | wxALL, 6);
    SetSizer(column);
    win::SizeTemplateDialog(*this, wxSize(kWidth, kHeight));
    // Activation ends the dialog directly, without the OK button's regular-file check.
    files_->Bind(wxEVT_FILECTRL_FILEACTIVATED, [this](wxFileCtrlEvent&) { EndModal(wxID_OK); });
    // OK with nothing chosen (or a folder) chooses nothing.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent& event) {
            std::error_code error;
            if (std::filesystem::is_regular_file(Path(), error)) {
                // Skip lets wxDialog's default OK handling end the modal dialog; without it the
                // click does nothing.
                event.Skip();
            }
        },
        wxID_OK);
}

std::filesystem::path CLogFileDialog::Path() const {
    return PathOf(files_->GetPath());
}

wxString CLogFileDialog::Wildcard() const {
    return wxString::FromUTF8(kWildcard);
}
