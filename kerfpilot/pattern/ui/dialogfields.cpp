#include "kerfpilot/pattern/ui/dialogfields.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "platform/win/controltemplate.h"

namespace {

// Ids 1 and 2 of a language file name OK and Cancel.
constexpr int kFileOkId = 1;
constexpr int kFileCancelId = 2;

}  // namespace

void PromptField(wxWindow& dialog, int id, std::string_view prompt) {
    wxMessageDialog(&dialog, wxString::FromUTF8(prompt.data(), prompt.size()),
                    wxTheApp->GetAppDisplayName(), wxOK | wxICON_EXCLAMATION)
        .ShowModal();
    wxWindow* field = win::FindControl(dialog, id);
    field->SetFocus();
    if (auto* edit = dynamic_cast<wxTextCtrl*>(field)) {
        edit->SelectAll();
    }
}

void ApplyDialogTexts(wxDialog& dialog, SharedLanguageTable& texts,
                      const std::filesystem::path& appFolder, std::string_view fileName) {
    if (texts.LoadedCount() == 0) {
        texts.Load(appFolder, fileName);
    }
    WindowTexts shown = texts.Table().TextsToApply();
    for (auto& [id, text] : shown.ControlTexts) {
        id = id == kFileOkId ? wxID_OK : id == kFileCancelId ? wxID_CANCEL : id;
    }
    win::ApplyControlTexts(dialog, shown.ControlTexts, shown.Caption);
}
