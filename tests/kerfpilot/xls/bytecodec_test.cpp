/*
 * PutLE and GetLE copy integers and arrays to and from a byte buffer in little-endian order at a
 * byte offset. They return how much they moved: bytes for an integer, elements for an array. An
 * optional count keeps an integer to its low bytes or sets an array's element count, and the
 * std::vector forms work inside the vector's existing size.
 */
#include "kerfpilot/xls/bytecodec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Bytes(const char* buffer, std::size_t count) {
    return std::string(buffer, count);
}

TEST(ByteCodec, StoresLowBytesFirstAndOnlyTheCountGiven) {
    char buffer[8] = {};
    // -2 as int32 is FE FF FF FF; with a count of 2 only FE FF are written and the rest of the
    // buffer stays zero.
    EXPECT_EQ(PutLE(buffer, std::int32_t{-2}, 0), 4u);
    EXPECT_EQ(Bytes(buffer, 4), std::string("\xFE\xFF\xFF\xFF", 4));

    char narrow[4] = {};
    EXPECT_EQ(PutLE(narrow, std::int32_t{-2}, 0, 2), 2u);
    EXPECT_EQ(Bytes(narrow, 4), std::string("\xFE\xFF\0\0", 4));

    char wide[10];
    std::fill(std::begin(wide), std::end(wide), '\x55');
    // Offset 1 and count 6 place the six low bytes 08 down to 03 in wide[1..6] and leave the 0x55
    // filler around them.
    EXPECT_EQ(PutLE(wide, std::int64_t{0x0102030405060708}, 1, 6), 6u);
    EXPECT_EQ(Bytes(wide, 10), std::string("\x55\x08\x07\x06\x05\x04\x03\x55\x55\x55", 10));

    char signature[8];
    PutLE(signature, static_cast<std::int64_t>(0xE11AB1A1E011CFD0ull), 0, 8);
    EXPECT_EQ(Bytes(signature, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
}

TEST(ByteCodec, NarrowReadsDoNotExtendTheSign) {
    const char bytes[] = {'\xFE', '\xFF', '\x80'};
    std::int32_t asInt = 0;
    // Two bytes FE FF read into an int32 give 65534, not -2; only the int16 read, which fills its
    // whole width, comes out negative.
    EXPECT_EQ(GetLE(bytes, asInt, 0, 2), 2u);
    EXPECT_EQ(asInt, 65534);
    std::int16_t asShort = 0;
    GetLE(bytes, asShort, 0);
    EXPECT_EQ(asShort, -2);
    signed char asSigned = 0;
    GetLE(bytes, asSigned, 2);
    EXPECT_EQ(asSigned, -128);
    unsigned char asUnsigned = 0;
    GetLE(bytes, asUnsigned, 2);
    EXPECT_EQ(asUnsigned, 128);

    const char full[] = {'\xFE', '\xFF', '\xFF', '\xFF'};
    std::uint32_t asUnsigned32 = 0;
    GetLE(full, asUnsigned32, 0);
    EXPECT_EQ(asUnsigned32, 0xFFFFFFFEu);
    std::int32_t asSigned32 = 0;
    GetLE(full, asSigned32, 0);
    EXPECT_EQ(asSigned32, -2);
}

TEST(ByteCodec, ArraysMoveElementsAndCountThem) {
    char buffer[70] = {};
    const char16_t name[32] = u"Root Entry";
    // The count is in elements: 32 char16_t units take 64 bytes, and unit 9, 'y', lands at byte 2
    // + 18 = 20.
    EXPECT_EQ(PutLE(buffer, name, 2, 32), 32u);
    EXPECT_EQ(buffer[2], 'R');
    EXPECT_EQ(buffer[3], 0);
    EXPECT_EQ(buffer[20], 'y');
    char16_t back[32] = {};
    EXPECT_EQ(GetLE(buffer, back, 2, 32), 32u);
    EXPECT_EQ(std::u16string(back), u"Root Entry");

    char untouched[2] = {'a', 'b'};
    const char text[] = "xy";
    EXPECT_EQ(PutLE(untouched, text, 0, 0), 0u);
    EXPECT_EQ(Bytes(untouched, 2), "ab");
}

TEST(ByteCodec, VectorFormsNeverResize) {
    std::vector<char> bytes(6, 0);
    PutLE(bytes, std::int16_t{0x1234}, 4);
    EXPECT_EQ(bytes.size(), 6u);
    EXPECT_EQ(bytes[4], 0x34);
    EXPECT_EQ(bytes[5], 0x12);
    const char text[] = "abc";
    PutLE(bytes, text, 0, 3);
    char16_t unit = 0;
    GetLE(bytes, unit, 4);
    EXPECT_EQ(unit, 0x1234);
    char first = 0;
    GetLE(bytes, first, 0);
    EXPECT_EQ(first, 'a');
    EXPECT_EQ(bytes.size(), 6u);
}

}  // namespace
