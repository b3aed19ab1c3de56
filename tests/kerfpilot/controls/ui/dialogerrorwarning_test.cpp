// The frame's fault window: shown and hidden through the frame, flashing while
// shown.

#include "kerfpilot/controls/ui/dialogerrorwarning.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/statbmp.h>

#include "kerfpilot/controls/ui/colorstatic.h"
#include "platform/text/encoding.h"
#include "platform/win/controltemplate.h"
#include "tests/support/tempappfolder.h"

namespace {

const wxColour kRed(255, 0, 0);
const wxColour kGreen(0, 255, 0);

std::string Utf8(const wxString& text) {
    return std::string(text.ToUTF8().data());
}

class FaultWindow : public ::testing::Test {
protected:
    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, wxString());
        dialog_ = new CDialogErrorWarning(frame_);
    }
    void TearDown() override {
        // wx defers deleting a destroyed top-level window, so idle processing runs here to finish
        // deleting the frame before the next test.
        frame_->Destroy();
        wxTheApp->ProcessIdle();
    }

    void Show(const std::string& text) {
        // The text is set before showing, so the window appears already holding the new fault.
        dialog_->SetMessageText(text);
        dialog_->ShowWarning(true);
    }

    TempAppFolder folder_;
    wxFrame* frame_ = nullptr;
    CDialogErrorWarning* dialog_ = nullptr;
};

TEST_F(FaultWindow, ShowsTheTextFlashingBetweenGreenAndRed) {
    EXPECT_FALSE(dialog_->IsShown());
    EXPECT_EQ(dialog_->TextLine().Background(), kRed);
    EXPECT_EQ(dialog_->TextLine().FontHeight(), 20);
    Show("故障：1   急停");
    EXPECT_TRUE(dialog_->IsShown());
    EXPECT_TRUE(dialog_->IsFlashing());
    EXPECT_EQ(dialog_->TextLine().Text(), "故障：1   急停");
    // Each blink tick swaps the background, so two ticks in a row give two different colours, each
    // green or red.
    dialog_->OnBlinkTick();
    const wxColour first = dialog_->TextLine().Background();
    dialog_->OnBlinkTick();
    const wxColour second = dialog_->TextLine().Background();
    EXPECT_NE(first, second);
    EXPECT_TRUE(first == kGreen || first == kRed);
    EXPECT_TRUE(second == kGreen || second == kRed);
    // A new fault replaces the text at once and keeps flashing.
    Show("故障：2");
    EXPECT_EQ(dialog_->TextLine().Text(), "故障：2");
    EXPECT_TRUE(dialog_->IsFlashing());
}

TEST_F(FaultWindow, ConfirmingOrClosingHidesItWithoutATimerUntilTheNextFault) {
    Show("故障：1");
    wxCommandEvent ok(wxEVT_BUTTON, 1);
    // Clicking control 1 hides the window and stops the flashing.
    win::FindControl(*dialog_, 1)->GetEventHandler()->ProcessEvent(ok);
    EXPECT_FALSE(dialog_->IsShown());
    EXPECT_FALSE(dialog_->IsFlashing());
    Show("故障：3");
    EXPECT_TRUE(dialog_->IsShown());
    dialog_->Close();
    EXPECT_FALSE(dialog_->IsShown());
    EXPECT_FALSE(dialog_->IsFlashing());
    // Closing only hides the window; it is not deleted and can show the next fault.
    EXPECT_FALSE(dialog_->IsBeingDeleted());
    Show("故障：4");
    dialog_->ShowWarning(false);
    EXPECT_FALSE(dialog_->IsShown());
    EXPECT_FALSE(dialog_->IsFlashing());
}

// Only the fault the window shows is marked cleared: another text, or a hidden window, stays as it
// is.
TEST_F(FaultWindow, AClearedFaultStaysShownSteadyAndSaysSo) {
    const struct {
        const char* Shown;
        const char* Cleared;
        bool Marked;
    } cases[] = {
        {"故障：2   锯座电机过载", "2   锯座电机过载", true},
        {"故障：12  锯座电机过载", "2   锯座电机过载", false},
        {"与PLC的连接失败", "2   锯座电机过载", false},
        {"故障：9   ", "9   ", true},
        {"故障：9   ", "", false},
    };
    // Each Show resets the cleared mark, so a marked case does not carry over into the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shown);
        Show(c.Shown);
        // The fault is marked only when the shown text is the fault prefix followed by exactly
        // this condition: 2 does not match 12, a text without the prefix stays as it is, and an
        // empty condition marks nothing.
        dialog_->ShowFaultCleared(c.Cleared);
        EXPECT_TRUE(dialog_->IsShown());
        EXPECT_EQ(dialog_->ShowsFaultCleared(), c.Marked);
        EXPECT_EQ(dialog_->IsFlashing(), !c.Marked);
        // A marked fault gains a second line saying it is cleared, stops flashing and stays green.
        EXPECT_EQ(dialog_->TextLine().Text(),
                  c.Marked ? std::string(c.Shown) + "\n（此故障已解除）" : c.Shown);
        if (c.Marked) {
            EXPECT_EQ(dialog_->TextLine().Background(), kGreen);
        }
    }
    dialog_->ShowWarning(false);
    // A hidden window ignores a cleared fault, staying hidden and unmarked.
    dialog_->ShowFaultCleared("9   ");
    EXPECT_FALSE(dialog_->IsShown());
    EXPECT_FALSE(dialog_->ShowsFaultCleared());
}

TEST_F(FaultWindow, ShowsTheWarningIconInItsPlace) {
    const auto icon = [this] {
        // The first static bitmap among the dialog's children is taken as the icon; showing a
        // fault must give it a bitmap without moving it.
        for (wxWindow* child : dialog_->GetChildren()) {
            if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(child)) {
                return bitmap;
            }
        }
        return static_cast<wxStaticBitmap*>(nullptr);
    }();
    ASSERT_NE(icon, nullptr);
    const wxRect place = icon->GetRect();
    Show("急停");
    EXPECT_TRUE(icon->GetBitmap().IsOk());
    EXPECT_EQ(icon->GetRect(), place);
}

TEST_F(FaultWindow, TakesItsTextsAndCaptionFromErrorWarningTxt) {
    folder_.WriteFile(
        "UI_Language/ErrorWarning.txt",
        text::Utf8ToCodePage("1 OK\r\n1225 Warning\r\n6001 Fault\r\n7000 unused\r\n"));
    // Each number in the file goes to its own place: 1 labels control 1, 1225 fills the text line,
    // 6001 the caption, and 7000 appears in none of them.
    dialog_->LoadLanguageTexts();
    EXPECT_EQ(Utf8(win::FindControl(*dialog_, 1)->GetLabel()), "OK");
    EXPECT_EQ(dialog_->TextLine().Text(), "Warning");
    EXPECT_EQ(Utf8(dialog_->GetTitle()), "Fault");
}

}  // namespace
