/*
 * Builds wx fonts from a face name and a LOGFONT-style pixel height at 96 dpi. A face that is
 * missing becomes the fallback face. A negative height is the em in pixels, a positive one a cell
 * height divided by the face's cell-to-em ratio, and zero the default 9 points. That ratio is
 * measured once per face on a 1 x 1 memory bitmap and cached.
 */
#include "platform/win/fonts.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/fontenum.h>

#include <algorithm>
#include <map>

namespace win {
namespace {

// 72 points and 96 px to the inch: 0.75 pt per px.
constexpr double kPointsPerPixel = 72.0 / 96.0;
constexpr double kDefaultPoints = 9.0;
constexpr int kNormalWeight = 400;

wxFont FontOfFace(const wxString& face, double points) {
    return wxFont(wxFontInfo(points).FaceName(face));
}

// Cell height over em size differs from face to face; measured once per face.
double CellHeightPerEm(const wxString& face) {
    static std::map<wxString, double> cache;
    const auto known = cache.find(face);
    if (known != cache.end()) {
        return known->second;
    }
    constexpr double kProbeEmPixels = 100.0;
    wxBitmap bitmap(1, 1);
    wxMemoryDC dc(bitmap);
    dc.SetFont(FontOfFace(face, kProbeEmPixels * kPointsPerPixel));
    const int cellHeight = dc.GetFontMetrics().height;
    // The cell height of a 100 px em, over 100; a face that measures 0 counts as 1.
    const double ratio = cellHeight > 0 ? cellHeight / kProbeEmPixels : 1.0;
    cache.emplace(face, ratio);
    return ratio;
}

double PointSize(const wxString& face, int height) {
    if (height < 0) {
        // -16 is an em of 16 px: 12 points.
        return -height * kPointsPerPixel;
    }
    if (height > 0) {
        // A cell of 20 px with a ratio of 1.25 is an em of 16 px, so 12 points.
        return height / CellHeightPerEm(face) * kPointsPerPixel;
    }
    return kDefaultPoints;
}

}  // namespace

std::string ResolveFaceName(std::string_view faceName) {
    const wxString face = wxString::FromUTF8(faceName.data(), faceName.size());
    if (!face.empty() && wxFontEnumerator::IsValidFacename(face)) {
        return std::string(faceName);
    }
    return kFallbackFace;
}

wxFont MakeFont(std::string_view faceName, int height, int weight) {
    const wxString face = wxString::FromUTF8(ResolveFaceName(faceName));
    wxFont font = FontOfFace(face, PointSize(face, height));
    // 0 becomes 400; other weights are clamped into 1..1000, so 1200 gives 1000.
    font.SetNumericWeight(weight == 0 ? kNormalWeight : std::clamp(weight, 1, 1000));
    return font;
}

}  // namespace win
