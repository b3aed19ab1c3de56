#include "kerfpilot/plc/ui/formviewf7.h"

#include <sodium.h>
#include <wx/textdlg.h>
#include <wx/uiaction.h>

#include "kerfpilot/controls/ui/colorstatic.h"
#include "kerfpilot/controls/ui/continuebutton.h"
#include "platform/win/controltemplate.h"
#include "tests/kerfpilot/plc/ui/machinestation.h"
#include "tests/kerfpilot/shell/ui/expectmessagebox.h"

namespace {

using station::ScreenId;

// Answers the password question with the entry.
class ExpectPassword : public wxExpectModalBase<wxPasswordEntryDialog, ExpectPassword> {
public:
    explicit ExpectPassword(std::string entry) : entry_(std::move(entry)) {}

protected:
    int OnInvoked(wxPasswordEntryDialog* dialog) const override {
        EXPECT_EQ(Utf8(dialog->GetTitle()), "机床调试");
        dialog->SetValue(wxString::FromUTF8(entry_));
        return wxID_OK;
    }

private:
    std::string entry_;
};

class MarkerScreen : public MachineStation {
protected:
    void SetUp() override {
        char hash[crypto_pwhash_STRBYTES];
        ASSERT_GE(sodium_init(), 0);
        ASSERT_EQ(crypto_pwhash_str(hash, "1234", 4, crypto_pwhash_OPSLIMIT_MIN,
                                    crypto_pwhash_MEMLIMIT_MIN),
                  0);
        folder.WriteFile("F7.pas", std::string(hash) + "\r\n");
    }

    // The station on the log screen; then F7 shown and the password given.
    CFormViewF7& ShowUnlocked() {
        Start<CStatusScreen>(ScreenId::F8);
        wxTEST_DIALOG(ShowF7(), ExpectPassword("1234"));
        return Screen();
    }
    void ShowF7() {
        frame->SwitchView(static_cast<win::LParam>(ScreenId::F7));
        wxTheApp->ProcessPendingEvents();
    }
    CFormViewF7& Screen() const { return dynamic_cast<CFormViewF7&>(*frame->ActiveScreen()); }

    // A click, or a hold's press (1) and release (0), as the button reports it.
    void Report(int id, int pressed = 0) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetInt(pressed);
        Screen().GetEventHandler()->ProcessEvent(event);
    }
};

TEST_F(MarkerScreen, AWrongPasswordLeavesTheScreenOnlyShowingThePlc) {
    WriteAnsiFile("M.txt", "M03 M0.3 调机 选择 TOGGLE\r\n");
    Start<CStatusScreen>(ScreenId::F8);
    wxTEST_DIALOG(ShowF7(), ExpectPassword("4321"),
                  ExpectMessageBox(wxID_OK, "密码错误！", "机床调试"));
    CFormViewF7& screen = Screen();
    EXPECT_FALSE(screen.Unlocked());
    EXPECT_FALSE(screen.MarkerButton(3)->IsEnabled());
    EXPECT_FALSE(win::FindControl(screen, CFormViewF7::kCommissioningId)->IsEnabled());
    EXPECT_EQ(screen.MarkerText(3)->Text(), "调机 选择");
    plc->ClearJournal();
    Report(1424 + 3);
    EXPECT_TRUE(plc->Writes().empty());

    plc->SetMarker(0, 3, true);  // the screen still shows the PLC
    Update();
    EXPECT_EQ(Utf8(screen.MarkerButton(3)->GetLabel()), "ON");
}

TEST_F(MarkerScreen, AfterThePasswordAToggleWritesTheInverseOfItsCaption) {
    WriteAnsiFile("M.txt", "M03 M0.3 调机 选择 TOGGLE\r\n");
    CFormViewF7& screen = ShowUnlocked();
    EXPECT_TRUE(screen.MarkerButton(3)->IsEnabled());
    EXPECT_EQ(Utf8(screen.MarkerButton(3)->GetLabel()), "OFF");
    Report(1424 + 3);
    EXPECT_TRUE(plc->Marker(0, 3));
    EXPECT_EQ(Utf8(screen.MarkerButton(3)->GetLabel()), "ON");
    EXPECT_EQ(screen.CommissioningLed().State().ColourCode(), led::kGreen);

    Report(CFormViewF7::kCommissioningId);  // M0.3 is 1
    EXPECT_FALSE(plc->Marker(0, 3));
    EXPECT_EQ(screen.CommissioningLed().State().ColourCode(), led::kRed);

    // Leaving locks the screen; coming back asks again.
    frame->SwitchView(static_cast<win::LParam>(ScreenId::F8));
    EXPECT_FALSE(screen.Unlocked());
    wxTEST_DIALOG(ShowF7(), ExpectPassword("1234"));
    EXPECT_TRUE(screen.Unlocked());
}

TEST_F(MarkerScreen, ACrawlButtonHoldsItsMarkerAndKeepsItsCaptionThroughADataChange) {
    WriteAnsiFile("M.txt", "M21 M2.1 锯座 前进 crawl\r\n");
    CFormViewF7& screen = ShowUnlocked();
    CContinueButton& crawl = *screen.MarkerButton(17);
    wxUIActionSimulator mouse;
    mouse.MouseMove(crawl.GetScreenRect().GetPosition() + wxPoint(10, 5));
    mouse.MouseDown();
    wxYield();
    wxTheApp->ProcessPendingEvents();
    EXPECT_TRUE(plc->Marker(2, 1));
    EXPECT_EQ(Utf8(crawl.GetLabel()), "ON");
    plc->SetMarker(2, 1, false);  // a data change while held
    Update();
    EXPECT_EQ(Utf8(crawl.GetLabel()), "ON");

    mouse.MouseUp();
    wxYield();
    wxTheApp->ProcessPendingEvents();
    EXPECT_FALSE(plc->Marker(2, 1));
    EXPECT_EQ(Utf8(crawl.GetLabel()), "OFF");
    const auto& writes = plc->Writes();
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes[writes.size() - 2].Value, 1.0);
    EXPECT_EQ(writes.back().Value, 0.0);
}

TEST_F(MarkerScreen, AHoldReleasedDuringALinkDropIsReleasedOnceTheLinkIsBack) {
    WriteAnsiFile("M.txt", "M21 M2.1 锯座 前进 CRAWL\r\n");
    CFormViewF7& screen = ShowUnlocked();
    Report(1424 + 17, 1);
    EXPECT_TRUE(plc->Marker(2, 1));
    plc->DropLink();
    Update();
    EXPECT_EQ(LinkLed(), led::kRed);
    Report(1424 + 17, 0);
    EXPECT_TRUE(Logged("写入PLC失败：锯座 前进 0"));
    EXPECT_TRUE(plc->Marker(2, 1));
    plc->RestoreLink();
    Update();
    EXPECT_FALSE(plc->Marker(2, 1));
    EXPECT_EQ(LinkLed(), led::kGreen);
    EXPECT_EQ(Utf8(screen.MarkerButton(17)->GetLabel()), "OFF");
}

TEST_F(MarkerScreen, ScreenshotWith108Markers) {
    std::string list;
    for (int i = 0; i < 108; ++i) {
        list += "M" + std::to_string(i / 8) + std::to_string(i % 8) + " x 标记 " +
                std::to_string(i) + " TOGGLE\r\n";
    }
    WriteAnsiFile("M.txt", list);
    CFormViewF7& screen = ShowUnlocked();
    EXPECT_NE(screen.MarkerButton(107), nullptr);
    CheckScreenshot("f7");
}

}  // namespace
