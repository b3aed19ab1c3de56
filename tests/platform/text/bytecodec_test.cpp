/*
 * Checks that ByteWriter appends fixed-width little-endian numbers and UTF-16 fields to a string,
 * and that ByteReader reads them back in the same order. It also checks that a reader which runs
 * short returns zeros and reports failure from then on, and that text cut to a UTF-16 length never
 * splits a surrogate pair.
 */
#include "platform/text/bytecodec.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

TEST(ByteCodec, FieldsAreLittleEndianAndReadBack) {
    std::string bytes;
    text::ByteWriter out(bytes);
    out.PutUint16(0x0102);
    out.PutInt32(-2);
    out.PutFloat(1.5f);
    out.PutDouble(-0.25);
    out.PutUtf16Field("a€", 4);
    // 0x0102 goes out low byte first, and -2 as four bytes of two's complement; the UTF-16 field
    // starts at offset 18, after 2 + 4 + 4 + 8 bytes of numbers.
    EXPECT_EQ(bytes.substr(0, 6), "\x02\x01\xFE\xFF\xFF\xFF"s);
    EXPECT_EQ(bytes.substr(18), "a\0\xAC\x20\0\0\0\0"s);

    text::ByteReader in(bytes);
    EXPECT_EQ(in.GetUint16(), 0x0102);
    EXPECT_EQ(in.GetInt32(), -2);
    EXPECT_EQ(in.GetFloat(), 1.5f);
    EXPECT_EQ(in.GetDouble(), -0.25);
    EXPECT_EQ(in.GetUtf16Field(4), "a€");
    EXPECT_TRUE(in.Ok());
    EXPECT_EQ(in.Remaining(), 0u);
}

TEST(ByteCodec, AReadPastTheEndGivesZeroAndStaysFailed) {
    const std::string bytes = "\x01\x02\x03\x04\x05\x06"s;
    text::ByteReader in(bytes);
    EXPECT_EQ(in.GetUint32(), 0x04030201u);
    // Only two bytes are left for four, so the read fails without moving on, which is why the
    // position is still 4 at the end.
    EXPECT_EQ(in.GetInt32(), 0);
    EXPECT_FALSE(in.Ok());
    EXPECT_EQ(in.GetUint16(), 0);  // two bytes are left, but the reader has failed
    EXPECT_EQ(in.GetUtf16Field(1), "");
    EXPECT_EQ(in.Position(), 4u);
}

TEST(ByteCodec, Utf16FieldsKeepATerminatorAndWholeSurrogatePairs) {
    std::string bytes;
    // A 4-unit field keeps one unit for the terminator, which leaves 3 units for text, so the pair
    // is dropped whole.
    text::ByteWriter(bytes).PutUtf16Field("ab😀", 4);  // the pair would need units 3 and 4
    EXPECT_EQ(bytes, "a\0b\0\0\0\0\0"s);
    EXPECT_EQ(text::TruncateToUtf16Units("ab😀", 3), "ab");
    EXPECT_EQ(text::TruncateToUtf16Units("ab😀", 4), "ab😀");

    // A field without a terminator is taken whole, and the next field starts after it.
    const std::string unterminated = "x\0y\0z\0"s;
    text::ByteReader in(unterminated);
    EXPECT_EQ(in.GetUtf16Units(2), u"xy");
    EXPECT_EQ(in.GetUtf16Units(1), u"z");
    EXPECT_TRUE(in.Ok());
}

}  // namespace
