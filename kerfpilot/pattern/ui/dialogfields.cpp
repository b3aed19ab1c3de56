#include "kerfpilot/pattern/ui/dialogfields.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "platform/win/controltemplate.h"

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
