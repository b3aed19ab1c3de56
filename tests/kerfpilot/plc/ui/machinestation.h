#pragma once
// The station started as a site with the PLC link runs it: the link setting on, a simulated
// S7-200 standing by, the program's own screens. The PLC's updates come when a test pumps them.

#include <gtest/gtest.h>
#include <sodium.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "kerfpilot/app/stationscreens.h"
#include "kerfpilot/controls/ui/dynamicled.h"
#include "kerfpilot/controls/ui/numkeyboarddlg.h"
#include "kerfpilot/controls/ui/numkeyboardstatic.h"
#include "kerfpilot/plc/ui/formviewf7.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "kerfpilot/shell/ui/kerfpilotapp.h"
#include "kerfpilot/shell/ui/statusscreen.h"
#include "platform/opc/simulateds7200.h"
#include "platform/text/encoding.h"
#include "platform/win/controltemplate.h"
#include "tests/support/tempappfolder.h"

// Events and paints a little while, as the display catches up.
inline void Settle(int milliseconds = 100) {
    const wxLongLong until = wxGetLocalTimeMillis() + milliseconds;
    while (wxGetLocalTimeMillis() < until) {
        wxYield();
        wxTheApp->ProcessPendingEvents();
        wxMilliSleep(5);
    }
}

// A tap of the operator's finger on the window, and what follows it.
inline void Tap(wxWindow& window) {
    wxUIActionSimulator mouse;
    mouse.MouseMove(window.GetScreenRect().GetPosition() + wxPoint(8, 6));
    mouse.MouseClick();
    Settle(150);
}

// The field tapped, then the digits and OK on the keypad that opened; false when none opened.
inline bool EnterByTaps(CNumKeyBoardStatic& field, const std::string& digits) {
    Tap(field);
    CNumKeyboardDlg* keypad = field.Keypad();
    if (!keypad || !keypad->IsShown()) {
        return false;
    }
    for (const char digit : digits) {
        Tap(*win::FindControl(*keypad, CNumKeyboardDlg::kFirstDigitId + (digit - '0')));
    }
    Tap(*win::FindControl(*keypad, CNumKeyboardDlg::kOkId));
    return true;
}

// The caption a button showed when it was last painted, once the display has caught up.
class PaintedCaption {
public:
    explicit PaintedCaption(wxWindow& button) : button_(button) {
        button.Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            painted_ = std::string(button_.GetLabel().ToUTF8().data());
            event.Skip();
        });
        button.Refresh();  // what it shows now, painted again
    }
    std::string operator()() const {
        Settle();
        return painted_;
    }

private:
    wxWindow& button_;
    std::string painted_;
};

class MachineStation : public ::testing::Test {
protected:
    void TearDown() override {
        if (frame) {
            frame->Destroy();
            wxTheApp->ProcessIdle();
        }
    }

    // Start-up with the link: a PLC slow to answer the first connect comes up at a later tick.
    void StartWithLink() {
        folder.WriteFile("ini/plclink.txt", "1\r\n");
        frame = CreateStationWindows(document, StationScreens());
        ShowStationFrame(*frame);
        const wxLongLong until = wxGetLocalTimeMillis() + 10000;
        while (document.Plc.Connected != 1 && frame->RetryingPlcLink() &&
               wxGetLocalTimeMillis() < until) {
            Settle(20);
        }
        EXPECT_EQ(document.Plc.Connected, 1);
        Update();  // the PLC answers what the start sent it: the parameter list
    }

    // Start-up with the link, then the screen.
    template <typename Screen>
    Screen& Start(station::ScreenId id) {
        StartWithLink();
        frame->SwitchView(static_cast<win::LParam>(id));
        auto* screen = dynamic_cast<Screen*>(frame->ActiveScreen());
        EXPECT_NE(screen, nullptr);
        return *screen;
    }

    // The M-signal screen checks an entered password off its own thread: the events (the check's
    // answer, its message and a new question among them) are handled until it is done.
    void WaitForPasswordCheck() const {
        const auto* screen = dynamic_cast<const CFormViewF7*>(frame->ActiveScreen());
        while (screen && screen->CheckingPassword()) {
            wxYield();
            wxMilliSleep(5);
        }
    }

    // One update of the PLC, delivered to the shown screen.
    void Update() {
        plc->Pump();
        wxTheApp->ProcessPendingEvents();
    }

    int LinkLed() const {
        auto* screen = dynamic_cast<CStatusScreen*>(frame->ActiveScreen());
        return screen->StatusRow().LinkLed().State().ColourCode();
    }

    // A site's file in its ANSI code page.
    void WriteAnsiFile(const std::string& name, const std::string& utf8) {
        folder.WriteFile(name, text::Utf8ToCodePage(utf8));
    }

    // The M-signal screen's password file with the password's hash.
    void WritePasswordFile(const std::string& password) {
        char hash[crypto_pwhash_STRBYTES];
        ASSERT_GE(sodium_init(), 0);
        ASSERT_EQ(crypto_pwhash_str(hash, password.data(), password.size(),
                                    crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN),
                  0);
        folder.WriteFile("F7.pas", std::string(hash) + "\r\n");
    }

    bool Logged(const std::string& line) const { return LogCount(line) > 0; }
    // How many event lines of the code end in the text.
    int LogCount(const std::string& line, int code = 0) const {
        const std::string ending = " " + std::to_string(code) + " " + line;
        int count = 0;
        for (const std::string& logged : document.LogLines) {
            count += logged.ends_with(ending) ? 1 : 0;
        }
        return count;
    }

    // The frame as shown on the display.
    wxImage ShownPixels() const {
        // The display shows what was painted once the paint events have come.
        frame->Refresh();
        const wxLongLong until = wxGetLocalTimeMillis() + 300;
        while (wxGetLocalTimeMillis() < until) {
            wxYield();
            wxMilliSleep(10);
        }
        const wxRect rect = frame->GetScreenRect();
        wxBitmap shot(rect.width, rect.height, 24);
        {
            wxScreenDC screen;
            wxMemoryDC memory(shot);
            memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
        }
        return shot.ConvertToImage();
    }
    // Every control of the shown screen lies inside the 1024 x 768 frame; the screen is saved as
    // name.png where KP_SCREENSHOT_DIR names a folder, for a look. The display is read once per
    // process: later reads gave the first picture again.
    void CheckScreenshot(const std::string& name) const {
        const wxWindow* screen = frame->ActiveScreen();
        const wxRect frameArea(wxPoint(0, 0), wxSize(1024, 768));
        for (const wxWindow* child : screen->GetChildren()) {
            if (child->IsShown()) {
                const wxRect inFrame(child->GetScreenPosition() - frame->GetScreenPosition(),
                                     child->GetSize());
                EXPECT_TRUE(frameArea.Contains(inFrame)) << child->GetId();
            }
        }
        if (const char* folder = std::getenv("KP_SCREENSHOT_DIR")) {
            ShownPixels().SaveFile(wxString::FromUTF8(std::string(folder) + "/" + name + ".png"),
                                   wxBITMAP_TYPE_PNG);
        }
    }

    std::shared_ptr<opc::SimulatedS7200> plc = std::make_shared<opc::SimulatedS7200>();
    opc::ServerRegistration registration = plc->Register();
    TempAppFolder folder;
    DefaultSettings defaults;
    CKerfpilotDoc document{defaults};
    CMainFrame* frame = nullptr;
};
