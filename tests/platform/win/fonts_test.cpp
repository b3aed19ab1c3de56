/*
 * Checks how font requests map onto installed faces. ResolveFaceName replaces faces that are not
 * installed with kFallbackFace. MakeFont reads a negative height as the character height in
 * pixels, a positive one as the cell height and zero as the 9-point dialog font, with a weight of
 * 0 giving 400.
 */
#include "platform/win/fonts.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>

namespace {

TEST(Fonts, FacesThatAreNotInstalledFallBackToTheChineseFace) {
    for (const char* face : {"宋体", "SimSun", "黑体", "Arial", "MS Shell Dlg", ""}) {
        EXPECT_EQ(win::ResolveFaceName(face), win::kFallbackFace) << face;
    }
    EXPECT_EQ(win::ResolveFaceName(win::kFallbackFace), win::kFallbackFace);
    EXPECT_EQ(win::ResolveFaceName("DejaVu Sans"), "DejaVu Sans");
}

wxFontMetrics MetricsOf(const wxFont& font) {
    // A 1 x 1 bitmap is enough for a memory DC to measure the font.
    wxBitmap bitmap(1, 1);
    wxMemoryDC dc(bitmap);
    dc.SetFont(font);
    return dc.GetFontMetrics();
}

int WidthOf(const wxFont& font, const char* utf8) {
    wxBitmap bitmap(1, 1);
    wxMemoryDC dc(bitmap);
    dc.SetFont(font);
    return dc.GetTextExtent(wxString::FromUTF8(utf8)).x;
}

TEST(Fonts, NegativeHeightIsTheCharacterHeightInPixels) {
    // A Chinese character is one em wide.
    for (int height : {12, 14, 20}) {
        const wxFont font = win::MakeFont("宋体", -height);
        // The requested face is not installed, so the font is made in the fallback face.
        EXPECT_EQ(font.GetFaceName(), wxASCII_STR(win::kFallbackFace));
        EXPECT_EQ(WidthOf(font, "中"), height);
        EXPECT_GT(MetricsOf(font).height, height);  // the cell adds the face's leading
    }
}

TEST(Fonts, PositiveHeightIsTheCellHeightInPixels) {
    for (int height : {12, 14, 20, 40}) {
        // The cell height must land within one pixel, both for the fallback face and for an
        // installed one.
        EXPECT_NEAR(MetricsOf(win::MakeFont("宋体", height)).height, height, 1) << height;
        EXPECT_NEAR(MetricsOf(win::MakeFont("DejaVu Sans", height)).height, height, 1) << height;
    }
}

TEST(Fonts, ZeroHeightIsTheDialogFontAndWeightZeroIsNormal) {
    const wxFont font = win::MakeFont("Arial", 0);
    EXPECT_DOUBLE_EQ(font.GetFractionalPointSize(), 9.0);
    EXPECT_EQ(font.GetNumericWeight(), 400);
    EXPECT_EQ(win::MakeFont("宋体", 12, 500).GetNumericWeight(), 500);
    EXPECT_EQ(win::MakeFont("宋体", 12, 700).GetWeight(), wxFONTWEIGHT_BOLD);
}

}  // namespace
