/*
 * Builds the range prompt for a numeric field, and shows any field prompt in a modal warning box
 * titled with the application's display name before sending the operator back to that field.
 */
#include "kerfpilot/pattern/ui/dialogfields.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "platform/text/numbers.h"
#include "platform/win/controltemplate.h"

std::string EnterNumberBetween(double low, double high) {
    return text::FormatC("请输入一个介于 %g 和 %g 之间的数字。", low, high);
}

void PromptField(wxWindow& dialog, int id, std::string_view prompt) {
    wxMessageDialog(&dialog, wxString::FromUTF8(prompt.data(), prompt.size()),
                    wxTheApp->GetAppDisplayName(), wxOK | wxICON_EXCLAMATION)
        .ShowModal();
    wxWindow* field = win::FindControl(dialog, id);
    field->SetFocus();
    // Only a text edit has its contents selected, so the next keystroke replaces the bad entry;
    // any other control just takes the focus.
    if (auto* edit = dynamic_cast<wxTextCtrl*>(field)) {
        edit->SelectAll();
    }
}
