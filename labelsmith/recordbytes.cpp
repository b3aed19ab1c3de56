/*
 * Writes and reads label record fields as little-endian bytes. Integers go out byte by byte from
 * the lowest. Floats travel as their IEEE bit pattern through the same 32-bit path, and texts as
 * fixed-width blocks of UTF-16 units. A reader's position advances only on a read that succeeds; a
 * failed read leaves both the position and the output untouched.
 */
#include "labelsmith/recordbytes.h"

#include <bit>

namespace label {

void RecordWriter::PutInt32(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    // 0x01020304 is written as the bytes 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) {
        bytes_.push_back(static_cast<char>((bits >> shift) & 0xFF));
    }
}

void RecordWriter::PutUInt16(std::uint16_t value) {
    bytes_.push_back(static_cast<char>(value & 0xFF));
    bytes_.push_back(static_cast<char>(value >> 8));
}

void RecordWriter::PutFloat(float value) {
    // bit_cast keeps the exact bits, so NaNs and negative zero survive a write and read unchanged.
    PutInt32(static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(value)));
}

void RecordWriter::PutUtf16Block(std::u16string_view text, std::size_t units) {
    for (std::size_t i = 0; i < units; ++i) {
        // Units past the text are written as zero, so the block always takes exactly units * 2
        // bytes.
        PutUInt16(i < text.size() ? text[i] : 0);
    }
}

bool RecordReader::GetInt32(std::int32_t& value) {
    if (Remaining() < 4) {
        return false;
    }
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        // Each byte goes through unsigned char first, so a char with its high bit set is not
        // sign-extended into the upper bits.
        bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[position_ + i]))
                << (8 * i);
    }
    position_ += 4;
    value = static_cast<std::int32_t>(bits);
    return true;
}

bool RecordReader::GetUInt16(std::uint16_t& value) {
    if (Remaining() < 2) {
        return false;
    }
    value = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes_[position_]) |
                                       static_cast<unsigned char>(bytes_[position_ + 1]) << 8);
    position_ += 2;
    return true;
}

bool RecordReader::GetFloat(float& value) {
    std::int32_t bits = 0;
    if (!GetInt32(bits)) {
        return false;
    }
    value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    return true;
}

bool RecordReader::GetUtf16Block(std::u16string& text, std::size_t units) {
    // The whole block is checked up front, so the per-unit GetUInt16 calls below cannot fail and
    // their results are not checked.
    if (Remaining() < 2 * units) {
        return false;
    }
    text.clear();
    bool ended = false;
    for (std::size_t i = 0; i < units; ++i) {
        std::uint16_t unit = 0;
        GetUInt16(unit);
        // Units after the first zero are still read but dropped, so the position always ends just
        // past the whole block.
        ended = ended || unit == 0;
        if (!ended) {
            text.push_back(static_cast<char16_t>(unit));
        }
    }
    return true;
}

bool RecordReader::Skip(std::size_t count) {
    if (Remaining() < count) {
        return false;
    }
    position_ += count;
    return true;
}

}  // namespace label
