// The press-and-hold button's reports and the bitmap button's click and latch.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <vector>

#include "kerfpilot/controls/ui/continuebutton.h"
#include "kerfpilot/controls/ui/pushbutton.h"

namespace {

constexpr int kButtonId = 1022;

class Buttons : public ::testing::Test {
protected:
    // Each wxEVT_BUTTON reaching the panel records its int as a report and its id, so a test sees
    // what its button sent and in what order.
    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxSize(400, 300));
        panel_ = new wxPanel(frame_);
        panel_->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
            reports_.push_back(event.GetInt());
            ids_.push_back(event.GetId());
        });
        frame_->Show();
    }
    // Destroying the frame also destroys the panel and the buttons each test creates with new,
    // since a wx parent owns its children.
    void TearDown() override { frame_->Destroy(); }

    void Mouse(wxWindow& window, wxEventType type, wxPoint at) {
        // The event goes straight to the window's handler, with the position in that window's
        // coordinates, so no real mouse is needed.
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetEventObject(&window);
        window.GetEventHandler()->ProcessEvent(event);
    }
    // The posted reports arrive with the event loop.
    std::vector<int> Reports() {
        wxTheApp->ProcessPendingEvents();
        return reports_;
    }

    wxFrame* frame_ = nullptr;
    wxPanel* panel_ = nullptr;
    std::vector<int> reports_;
    std::vector<int> ids_;
};

TEST_F(Buttons, HeldButtonReportsThePressAndTheReleaseWithTheirState) {
    auto* button =
        new CContinueButton(panel_, kButtonId, "故障恢复", wxPoint(10, 10), wxSize(100, 40));
    button->SetMode(CContinueButton::kPressAndHold);
    Mouse(*button, wxEVT_LEFT_DOWN, {5, 5});
    EXPECT_TRUE(button->IsPressed());
    EXPECT_FALSE(button->IsReady());
    // In press-and-hold mode the press reports 1 and the release reports 0, both under the
    // button's id.
    EXPECT_EQ(Reports(), (std::vector<int>{1}));
    Mouse(*button, wxEVT_LEFT_UP, {5, 5});
    EXPECT_FALSE(button->IsPressed());
    EXPECT_TRUE(button->IsReady());
    EXPECT_EQ(Reports(), (std::vector<int>{1, 0}));
    EXPECT_EQ(ids_, (std::vector<int>{kButtonId, kButtonId}));
}

TEST_F(Buttons, DraggingOffAHeldButtonReleasesAtOnceAndTheButtonUpAddsNothing) {
    auto* button =
        new CContinueButton(panel_, kButtonId, "故障恢复", wxPoint(10, 10), wxSize(100, 40));
    button->SetMode(CContinueButton::kPressAndHold);
    Mouse(*button, wxEVT_LEFT_DOWN, {5, 5});
    Mouse(*button, wxEVT_MOTION, {50, 20});  // still inside
    EXPECT_EQ(Reports(), (std::vector<int>{1}));
    // x 150 lies beyond the button's width of 100, so this move counts as the release and reports
    // 0 at once.
    Mouse(*button, wxEVT_MOTION, {150, 20});
    EXPECT_EQ(Reports(), (std::vector<int>{1, 0}));
    Mouse(*button, wxEVT_LEFT_UP, {150, 20});
    EXPECT_EQ(Reports(), (std::vector<int>{1, 0}));
}

TEST_F(Buttons, OrdinaryModeReportsOneClick) {
    auto* button =
        new CContinueButton(panel_, kButtonId, "故障恢复", wxPoint(10, 10), wxSize(100, 40));
    Mouse(*button, wxEVT_LEFT_DOWN, {5, 5});
    // An ordinary button reports nothing on the press and one click on the release.
    EXPECT_TRUE(Reports().empty());
    Mouse(*button, wxEVT_LEFT_UP, {5, 5});
    EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(Buttons, BitmapButtonClicksOnReleaseOverIt) {
    auto* button = new CPushButton(panel_, 1013, wxPoint(10, 10), wxSize(45, 44));
    Mouse(*button, wxEVT_LEFT_DOWN, {5, 5});
    EXPECT_TRUE(button->IsSelected());
    Mouse(*button, wxEVT_LEFT_UP, {5, 5});
    EXPECT_EQ(Reports().size(), 1u);
    EXPECT_EQ(ids_.back(), 1013);
    Mouse(*button, wxEVT_LEFT_DOWN, {5, 5});
    Mouse(*button, wxEVT_MOTION, {100, 5});
    EXPECT_FALSE(button->IsSelected());
    // x 100 lies past the button's width of 45, so the move deselects it and the release there
    // clicks nothing.
    Mouse(*button, wxEVT_LEFT_UP, {100, 5});
    EXPECT_EQ(Reports().size(), 1u);  // let go off the button: no click
}

TEST_F(Buttons, LatchedButtonStaysPushedAndAPatternButtonFollowsTheMouse) {
    auto* tool = new CPushButton(panel_, 1055, wxPoint(10, 10), wxSize(30, 33));
    tool->SetPushed(true);
    EXPECT_TRUE(tool->IsPushed());
    Mouse(*tool, wxEVT_LEFT_DOWN, {5, 5});
    Mouse(*tool, wxEVT_LEFT_UP, {5, 5});
    EXPECT_TRUE(tool->IsPushed());  // the screen, not the mouse, unlatches it
    auto* pattern = new CPushButton(panel_, 1024, wxPoint(50, 10), wxSize(32, 35));
    // In this latch mode the button is selected only while the mouse holds it down.
    pattern->SetLatchMode(0);
    Mouse(*pattern, wxEVT_LEFT_DOWN, {5, 5});
    EXPECT_TRUE(pattern->IsSelected());
    Mouse(*pattern, wxEVT_LEFT_UP, {5, 5});
    EXPECT_FALSE(pattern->IsSelected());
}

}  // namespace
