// What the coloured label, the status LED and the bitmap button draw, read back pixel by pixel.

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <memory>

#include "kerfpilot/controls/ui/colorstatic.h"
#include "kerfpilot/controls/ui/dynamicled.h"
#include "kerfpilot/controls/ui/memorydc.h"
#include "kerfpilot/controls/ui/pushbutton.h"
#include "tests/kerfpilot/controls/ui/pixels.h"
#include "tests/support/tempappfolder.h"

namespace {

// Each test builds its controls on a panel in a frame, and destroying the frame frees them.
class Drawing : public ::testing::Test {
protected:
    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxSize(400, 300));
        panel_ = new wxPanel(frame_);
        panel_->SetBackgroundColour(wxColour(10, 20, 30));
    }
    void TearDown() override { frame_->Destroy(); }

    wxFrame* frame_ = nullptr;
    wxPanel* panel_ = nullptr;
};

TEST_F(Drawing, MemoryDcCopiesItsRectangleToTheTargetOnlyWhenItGoes) {
    // The memory DC covers 10,10 to 29,29 of the target; the 40-by-40 rectangle is cut to it and
    // copied when dc goes out of scope, leaving the rest of the picture white.
    const DrawnPicture picture(wxSize(40, 40), [](wxDC& target) {
        CMemoryDC dc(target, wxRect(10, 10, 20, 20));
        dc->SetBrush(*wxRED_BRUSH);
        dc->SetPen(*wxRED_PEN);
        dc->DrawRectangle(0, 0, 40, 40);  // cut to the rectangle
    });
    EXPECT_EQ(picture.At(10, 10), *wxRED);
    EXPECT_EQ(picture.At(29, 29), *wxRED);
    EXPECT_EQ(picture.At(9, 9), *wxWHITE);
    EXPECT_EQ(picture.At(30, 30), *wxWHITE);
}

TEST_F(Drawing, ColorStaticPaintsItsBackgroundAndTextInItsColours) {
    auto* label = new CColorStatic(panel_, 1, "故障：无", wxPoint(0, 0), wxSize(120, 24));
    const wxColour yellow(255, 255, 0);
    // Black text on yellow: the corner pixel shows the background, and the dark pixels count the
    // glyphs.
    label->SetColors(*wxBLACK, yellow);
    label->SetFontHeight(14);
    const DrawnPicture picture(wxSize(120, 24),
                               [&](wxDC& dc) { label->Draw(dc, wxRect(0, 0, 120, 24)); });
    EXPECT_EQ(picture.At(119, 0), yellow);
    EXPECT_GT(picture.CountDark(), 20);    // the glyphs
    EXPECT_EQ(label->Text(), "故障：无");  // colours change, the text stays
}

TEST_F(Drawing, ColorStaticWithoutTextPaintsOnlyItsBackground) {
    auto* label = new CColorStatic(panel_, 1, "", wxPoint(0, 0), wxSize(60, 20));
    const DrawnPicture picture(wxSize(60, 20),
                               [&](wxDC& dc) { label->Draw(dc, wxRect(0, 0, 60, 20)); });
    // With no text, every one of the 60 * 20 = 1200 pixels is the default background.
    EXPECT_EQ(picture.Count(CColorStatic::kDefaultBackground), 60 * 20);
}

TEST_F(Drawing, ColorStaticClipsOneLineButWrapsWhenMultiLine) {
    std::string words;
    // Sixteen copies of a five-character word run far wider than 80 pixels, so a single centred
    // line leaves rows 40 to 59 bare, while wrapping reaches them.
    for (int i = 0; i < 16; ++i) {
        words += "word ";
    }
    auto* label = new CColorStatic(panel_, 1, words, wxPoint(0, 0), wxSize(80, 60));
    label->SetColors(*wxBLACK, *wxWHITE);
    const auto inkBelowMiddle = [&] {
        const DrawnPicture picture(wxSize(80, 60),
                                   [&](wxDC& dc) { label->Draw(dc, wxRect(0, 0, 80, 60)); });
        int ink = 0;
        for (int y = 40; y < 60; ++y) {
            for (int x = 0; x < 80; ++x) {
                ink += picture.At(x, y) != *wxWHITE;
            }
        }
        return ink;
    };
    EXPECT_EQ(inkBelowMiddle(), 0);  // one centred line
    label->SetMultiLine(true);
    EXPECT_GT(inkBelowMiddle(), 0);  // wrapped onto further lines
}

TEST_F(Drawing, LedShowsItsColourAsALampInItsSquare) {
    auto* lamp = new CDynamicLed(panel_, 1198, wxPoint(5, 7), wxSize(20, 21));
    EXPECT_EQ(lamp->GetSize(), wxSize(20, 20));  // squared on the shorter side
    EXPECT_EQ(lamp->GetPosition(), wxPoint(5, 7));
    const auto draw = [&] {
        return DrawnPicture(wxSize(20, 20),
                            [&](wxDC& dc) { lamp->Draw(dc, wxRect(0, 0, 20, 20), false); });
    };
    EXPECT_EQ(draw().At(8, 12), wxColour(0, 250, 0));  // a new lamp is green
    lamp->UpdateLed(led::kRed, led::kRound, 0);
    const DrawnPicture red = draw();
    EXPECT_EQ(red.At(8, 12), wxColour(250, 0, 0));
    EXPECT_EQ(red.At(0, 0), *wxWHITE);  // outside the circle
    EXPECT_EQ(red.At(5, 5), *wxWHITE);  // the glint
    lamp->UpdateLed(led::kRed, led::kSquare, 0);
    const DrawnPicture square = draw();
    // Unlike the round lamp, the square one is coloured right up to its corner at 1,1.
    EXPECT_EQ(square.At(1, 1), wxColour(250, 0, 0));
    EXPECT_EQ(square.At(0, 10), wxColour(128, 128, 128));   // left edge dark
    EXPECT_EQ(square.At(19, 10), wxColour(192, 192, 192));  // right edge light
}

TEST_F(Drawing, BlinkingLedAlternatesShadesAndStopsAtTheNextTick) {
    auto* lamp = new CDynamicLed(panel_, 1198, wxPoint(0, 0), wxSize(20, 20));
    // A non-zero last argument starts blinking; after one tick, the lamp drawn with true shows the
    // darker blue 0,0,150.
    lamp->SetLed(led::kBlue, led::kRound, 500);
    EXPECT_TRUE(lamp->IsBlinking());
    lamp->OnBlinkTick();
    const DrawnPicture dark(wxSize(20, 20),
                            [&](wxDC& dc) { lamp->Draw(dc, wxRect(0, 0, 20, 20), true); });
    EXPECT_EQ(dark.At(10, 14), wxColour(0, 0, 150));
    // A last argument of 0 does not stop the blinking at once; the lamp blinks until the next tick
    // ends it.
    lamp->UpdateLed(led::kBlue, led::kRound, 0);
    EXPECT_TRUE(lamp->IsBlinking());
    lamp->OnBlinkTick();
    EXPECT_FALSE(lamp->IsBlinking());
}

TEST_F(Drawing, DisabledBitmapButtonFadesItsBitmapOnePixelLower) {
    wxBitmap bitmap(10, 10, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
    }
    auto* button = new CPushButton(panel_, 1011, wxPoint(0, 0), wxSize(30, 30));
    button->SetBitmap(bitmap);
    EXPECT_EQ(button->BitmapSize(), wxSize(10, 10));
    const auto draw = [&] {
        return DrawnPicture(wxSize(30, 30),
                            [&](wxDC& dc) { button->Draw(dc, wxRect(0, 0, 30, 30)); });
    };
    // Unpushed: one pixel right and down of the centre (10..19 becomes 11..20).
    const DrawnPicture enabled = draw();
    EXPECT_EQ(enabled.At(11, 11), *wxBLACK);
    EXPECT_EQ(enabled.At(20, 20), *wxBLACK);
    button->SetPushed(true);
    const DrawnPicture pushed = draw();
    // Pushed, the bitmap sits exactly in the centre, starting at 10,10.
    EXPECT_EQ(pushed.At(10, 10), *wxBLACK);
    button->SetPushed(false);
    // Disabled, the faded bitmap covers x 10..19 and y 11..20: shifted down by one but not right,
    // and blended so it is no longer black.
    button->Disable();
    const DrawnPicture disabled = draw();
    const wxColour faded = disabled.At(12, 15);
    EXPECT_NE(faded, *wxBLACK);  // blended with what lies below
    EXPECT_EQ(disabled.At(10, 11), faded);
    EXPECT_EQ(disabled.At(19, 20), faded);
    EXPECT_NE(disabled.At(10, 10), faded);  // one pixel lower, not to the right
}

TEST_F(Drawing, FunctionKeyBitmapsComeFromTheProgramFolder) {
    TempAppFolder folder;
    auto* button = new CPushButton(panel_, 1011, wxPoint(0, 0), wxSize(45, 44));
    button->SetBitmap(175);  // no file: nothing to show, the default size stays
    EXPECT_EQ(button->BitmapSize(), wxSize(32, 32));
    const auto source =
        std::filesystem::path(getenv("KP_SOURCE_DIR")) / "kerfpilot/res/bmp/175.png";
    // Once the image is copied from the source tree into the program folder, the same call loads
    // it at its own size of 40 by 38.
    folder.WriteFile("bmp/175.png", ReadFileBytes(source));
    button->SetBitmap(175);
    EXPECT_EQ(button->BitmapSize(), wxSize(40, 38));
}

}  // namespace
