#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "platform/postek/stamp.h"

namespace postek {
namespace {

constexpr const char* kFaceName = "WenQuanYi Micro Hei";
constexpr int kMaxTextHeight = 2000;
constexpr int kMaxTextWidth = 12000;  // wider than any label: the rest would be clipped anyway

// The face is found and opened once for the life of the library.
FT_Face ChineseFace() {
    static FT_Library library = nullptr;
    static FT_Face face = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        if (FT_Init_FreeType(&library) != 0 || !FcInit()) {
            return;
        }
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFaceName));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* file = nullptr;
        int index = 0;
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face) != 0) {
                face = nullptr;
            }
        }
        if (match) {
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    });
    return face;
}

// The glyph's bitmap with its origin at (penX, baseline) of the stamp, clipped to the stamp.
void DrawGlyph(const FT_GlyphSlot glyph, int penX, int baseline, Stamp& stamp) {
    const FT_Bitmap& bitmap = glyph->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const int y = baseline - glyph->bitmap_top + static_cast<int>(row);
        for (unsigned column = 0; column < bitmap.width; ++column) {
            const int x = penX + glyph->bitmap_left + static_cast<int>(column);
            if (x >= 0 && x < stamp.Width && y >= 0 && y < stamp.Height &&
                bitmap.buffer[row * bitmap.pitch + column] >= 128) {
                stamp.Dots[static_cast<std::size_t>(y) * stamp.Width + x] = 1;
            }
        }
    }
}

}  // namespace

std::u32string ToCodePoints(const std::u16string& units) {
    std::u32string points;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        points.push_back(c);
    }
    return points;
}

Stamp RenderText(const std::u32string& text, int height) {
    FT_Face face = ChineseFace();
    const long cellUnits = face ? face->ascender - face->descender : 0;
    if (face == nullptr || cellUnits <= 0 || text.empty() || height <= 0 ||
        height > kMaxTextHeight) {
        return {};
    }
    // The height is the cell (ascent plus descent), as a positive LOGFONT height is on the
    // screen and on a system printer: the em is the smaller part of it.
    const FT_F26Dot6 em = std::lround(64.0 * height * face->units_per_EM / cellUnits);
    if (FT_Set_Char_Size(face, 0, em, 72, 72) != 0) {
        return {};
    }
    const int baseline = static_cast<int>(std::lround(double(height) * face->ascender / cellUnits));
    // Unhinted, as a PDF lays texts out: advances in 16.16 pixels, summed without rounding.
    std::vector<FT_Fixed> penPositions;
    FT_Fixed pen = 0;
    for (char32_t c : text) {
        penPositions.push_back(pen);
        if (FT_Load_Char(face, c, FT_LOAD_NO_HINTING) == 0) {
            pen += face->glyph->linearHoriAdvance;
        }
    }
    Stamp stamp;
    stamp.Width = static_cast<int>(std::clamp<FT_Fixed>((pen + 0x8000) >> 16, 1, kMaxTextWidth));
    stamp.Height = height;
    stamp.Dots.assign(static_cast<std::size_t>(stamp.Width) * stamp.Height, 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (FT_Load_Char(face, text[i], FT_LOAD_NO_HINTING | FT_LOAD_RENDER) == 0) {
            DrawGlyph(face->glyph, static_cast<int>((penPositions[i] + 0x8000) >> 16), baseline,
                      stamp);
        }
    }
    return stamp;
}

}  // namespace postek
