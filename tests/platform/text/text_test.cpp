/*
 * Checks conversion between UTF-8, UTF-16 and the GBK code page, including what malformed input
 * and unmappable characters turn into. Checks the guess between UTF-8 and the ANSI code page for
 * imported lists. Checks number parsing and formatting that do not follow the user's locale.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/text/encoding.h"
#include "platform/text/numbers.h"

namespace {

TEST(Encoding, Utf8AndUtf16RoundTrip) {
    const std::string s = "板材 A-1 \xF0\x9F\x98\x80";  // includes a character beyond the BMP
    const std::u16string u = text::Utf8ToUtf16(s);
    // The seven characters inside the BMP take one unit each, and the emoji takes a surrogate
    // pair.
    EXPECT_EQ(u.size(), 7u + 2u);
    EXPECT_EQ(text::Utf16Length(s), u.size());
    EXPECT_EQ(text::Utf16ToUtf8(u), s);
}

TEST(Encoding, MalformedUtf8BecomesReplacementCharacter) {
    EXPECT_EQ(text::Utf8ToUtf16("a\xFF"
                                "b"),
              u"a\uFFFDb");
    // Each of the two bytes of the cut sequence becomes its own replacement character.
    EXPECT_EQ(text::Utf8ToUtf16("\xE6\x9D"), u"\uFFFD\uFFFD");  // cut short at the end
}

TEST(Encoding, GbkRoundTrip) {
    const std::string gbk = "\xB0\xE5\xB2\xC4";  // 板材
    EXPECT_EQ(text::CodePageToUtf8(gbk), "板材");
    EXPECT_EQ(text::Utf8ToCodePage("板材"), gbk);
    EXPECT_EQ(text::Utf16ToCodePage(u"板材", -1), gbk);
    EXPECT_EQ(text::CodePageToUtf16(gbk, 0), u"板材");
}

// Each unmappable character becomes a single '#', however many bytes it takes in UTF-8.
TEST(Encoding, UnmappableCharacterIsWrittenAsHash) {
    // GBK holds neither the emoji nor the Hangul syllable.
    EXPECT_EQ(text::Utf8ToCodePage("a\xF0\x9F\x98\x80"
                                   "b\xEA\xB0\x80"
                                   "c"),
              "a#b#c");
}

TEST(Encoding, CodePage65001IsUtf8) {
    EXPECT_EQ(text::Utf8ToCodePage("板", text::kCodePageUtf8), "板");
    EXPECT_EQ(text::CodePageToUtf8("板", text::kCodePageUtf8), "板");
}

TEST(Encoding, UndecodableGbkByteIsReplaced) {
    // The byte GBK can't decode becomes U+FFFD, which is written in UTF-8 as three bytes.
    EXPECT_EQ(text::CodePageToUtf8("a\xFF"
                                   "b"),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(Encoding, Utf8ValidityTellsUtf8FromGbk) {
    EXPECT_TRUE(text::IsValidUtf8("plain, 板材 \xF0\x9F\x98\x80 \xEF\xBF\xBD"));
    EXPECT_FALSE(text::IsValidUtf8("\xB0\xE5\xB2\xC4"));  // 板材 in GBK
    EXPECT_FALSE(text::IsValidUtf8("\xE6\x9D"));          // cut short
    EXPECT_FALSE(text::IsValidUtf8("\xC0\xAF"));          // overlong '/'
    EXPECT_FALSE(text::IsValidUtf8("\xED\xA0\x80"));      // a surrogate
}

TEST(Encoding, GbkThatHappensToBeValidUtf8IsReadAsGbk) {
    // Each of these GBK texts is also well-formed UTF-8 (two-byte sequences beyond Greek).
    for (const char* material : {"杉木", "木", "桐木", "暖", "樱", "木皮", "杉木 18"}) {
        const std::string list =
            "L,W,Q,M,T\r\n720,560,2," + text::Utf8ToCodePage(material) + ",18\r\n";
        ASSERT_TRUE(text::IsValidUtf8(list)) << material;
        // Being valid UTF-8 is not enough: DetectUtf8OrAnsi still reads these lists as ANSI.
        EXPECT_EQ(text::DetectUtf8OrAnsi(list), text::kCodePageAnsi) << material;
    }
    EXPECT_EQ(text::DetectUtf8OrAnsi(text::Utf8ToCodePage("长度,材料\n600,橡木\n")),
              text::kCodePageAnsi);
}

TEST(Encoding, Utf8IsReadAsUtf8WithOrWithoutItsMark) {
    const struct {
        const char* bytes;
        int codePage;
    } cases[] = {
        {"L,W,M\n720,560,杉木\n", text::kCodePageUtf8},
        {"\xEF\xBB\xBFL,W,M\n720,560,杉木\n", text::kCodePageUtf8},
        {"\xEF\xBB\xBFL,W,M\n720,560,Oak\n", text::kCodePageUtf8},
        {"长度,角度°,材料\n600,45,Ø18 橡木\n", text::kCodePageUtf8},  // Latin beside Chinese
        {"L,W\n720,560\n", text::kCodePageAnsi},  // plain ASCII reads the same either way
        {"材料\nДуб\n", text::kCodePageAnsi},     // Cyrillic pairs are too like GBK to trust
    };
    // A byte order mark decides for UTF-8 even over an ASCII body, while plain ASCII without one
    // is left to ANSI.
    for (const auto& c : cases) {
        EXPECT_EQ(text::DetectUtf8OrAnsi(c.bytes), c.codePage) << c.bytes;
    }
}

TEST(Numbers, IntegerPrefix) {
    const struct {
        const char* in;
        int out;
    } cases[] = {{"42", 42},
                 {"  -7x", -7},
                 {"+3 4", 3},
                 {"abc", 0},
                 {"", 0},
                 {"\t12\t", 12},
                 {"99999999999", 2147483647}};
    // Leading blanks and one sign are taken, reading stops at the first non-digit, no digits gives
    // 0, and a value past int's range is clamped to 2147483647.
    for (const auto& c : cases) {
        EXPECT_EQ(text::ParseIntPrefix(c.in), c.out) << c.in;
    }
}

TEST(Numbers, DoublePrefixAndFormatIgnoreUserLocale) {
    EXPECT_DOUBLE_EQ(text::ParseDoublePrefix(" 2440.5mm"), 2440.5);
    EXPECT_DOUBLE_EQ(text::ParseDoublePrefix("x"), 0.0);
    // 87.25 is exact in binary, so it is a true tie, and printf rounds it to the even digit,
    // giving 87.2.
    EXPECT_EQ(text::FormatC("%.1f%%", 87.25), "87.2%");
    EXPECT_EQ(text::FormatC("%d块", 3), "3块");
}

TEST(Numbers, FormatFixedWritesWhatPrintfWrites) {
    for (const double value :
         {0.0, 81.0, 600.2, 2440.0, 0.05, 0.25, 1234567.85, -4.75, -0.04, 1e20, 2.675}) {
        // A width of 6 pads -0.04 to "  -0.0", keeping the sign, and 1e20 is wider than the width
        // and is written whole.
        EXPECT_EQ(text::FormatFixed(value, 6, 1), text::FormatC("%6.1f", value)) << value;
    }
    EXPECT_EQ(text::FormatFixed(std::nan(""), 6, 1), text::FormatC("%6.1f", std::nan("")));
}

}  // namespace
