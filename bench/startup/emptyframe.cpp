// The yardstick of the station's start-up: an empty wxWidgets frame of the station's size.

#include <wx/wx.h>

class EmptyFrameApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, wxASCII_STR("empty"), wxDefaultPosition,
                                  wxSize(1024, 768));
        frame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(EmptyFrameApp);
