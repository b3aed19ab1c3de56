#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <mutex>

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

}  // namespace

Stamp RenderText(const std::u32string& text, int height) {
    FT_Face face = ChineseFace();
    if (face == nullptr || text.empty() || height <= 0 || height > kMaxTextHeight ||
        FT_Set_Pixel_Sizes(face, 0, height) != 0) {
        return {};
    }
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    const int descender = static_cast<int>(face->size->metrics.descender >> 6);
    int width = 0;
    for (char32_t c : text) {
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) {
            width += static_cast<int>(face->glyph->advance.x >> 6);
        }
    }
    Stamp stamp;
    stamp.Width = std::clamp(width, 1, kMaxTextWidth);
    stamp.Height = std::max(ascender - descender, 1);
    stamp.Dots.assign(static_cast<std::size_t>(stamp.Width) * stamp.Height, 0);
    int penX = 0;
    for (char32_t c : text) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) {
            continue;
        }
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const int y = ascender - glyph->bitmap_top + static_cast<int>(row);
            for (unsigned column = 0; column < bitmap.width; ++column) {
                const int x = penX + glyph->bitmap_left + static_cast<int>(column);
                if (x >= 0 && x < stamp.Width && y >= 0 && y < stamp.Height &&
                    bitmap.buffer[row * bitmap.pitch + column] >= 128) {
                    stamp.Dots[static_cast<std::size_t>(y) * stamp.Width + x] = 1;
                }
            }
        }
        penX += static_cast<int>(glyph->advance.x >> 6);
    }
    return stamp;
}

}  // namespace postek
