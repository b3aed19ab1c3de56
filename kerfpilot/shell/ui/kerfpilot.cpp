// The station's application: opens the full-screen frame.

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/wx.h>

namespace {

constexpr int kFrameWidth = 1024;
constexpr int kFrameHeight = 768;

class CKerfpilotApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8("Kerfpilot"),
                                  wxDefaultPosition, wxSize(kFrameWidth, kFrameHeight),
                                  wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX));
        new wxPanel(frame);
        frame->Show();
        return true;
    }
};

}  // namespace

wxIMPLEMENT_APP(CKerfpilotApp);
