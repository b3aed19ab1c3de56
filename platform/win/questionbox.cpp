#include "platform/win/questionbox.h"

#include <wx/msgdlg.h>

namespace win {

int AskQuestion(wxWindow* parent, const wxString& text, const wxString& caption, long style) {
    wxMessageDialog box(parent, text, caption, style);
    box.SetYesNoCancelLabels(wxString::FromUTF8("是(&Y)"), wxString::FromUTF8("否(&N)"),
                             wxString::FromUTF8("取消"));
    return box.ShowModal();
}

}  // namespace win
