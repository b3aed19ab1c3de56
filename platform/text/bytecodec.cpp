/*
 * Writes and reads binary fields in little-endian order, one field at a time. ByteWriter appends
 * to a string the caller owns. ByteReader walks a view through Take, which clears the ok flag on
 * the first short read and then refuses every later read, so each getter returns zero or empty and
 * a decoder checks Ok() once. Text fields hold a fixed number of UTF-16 units: the writer pads
 * with NULs, and the reader stops at the first NUL but always consumes the whole field.
 */
#include "platform/text/bytecodec.h"

#include <bit>

#include "platform/text/encoding.h"

namespace text {
namespace {

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

}  // namespace

// Converts the whole text, then cuts. If the cut leaves a high surrogate last, its low half fell
// past the limit, so it goes too and the result may hold maxUnits - 1 units. Example: "a😀" is a,
// D83D, DE00; with maxUnits 2 the cut leaves a, D83D, and the result is just "a".
std::u16string Utf16Truncated(std::string_view utf8, std::size_t maxUnits) {
    std::u16string units = Utf8ToUtf16(utf8);
    if (units.size() > maxUnits) {
        units.resize(maxUnits);
        if (!units.empty() && IsHighSurrogate(units.back())) {
            units.pop_back();
        }
    }
    return units;
}

std::string TruncateToUtf16Units(std::string_view utf8, std::size_t maxUnits) {
    // Short text keeps its bytes as they stand. Longer text passes through the UTF-16 round trip,
    // which turns malformed bytes into U+FFFD.
    if (utf8.size() <= maxUnits) {  // every UTF-16 unit takes at least one UTF-8 byte
        return std::string(utf8);
    }
    return Utf16ToUtf8(Utf16Truncated(utf8, maxUnits));
}

// Byte offset + 3 is shifted in first and byte offset last, so the first byte lands lowest: 01 02
// 03 04 gives 0x04030201.
std::uint32_t Uint32At(std::string_view bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    }
    return value;
}

void ByteWriter::PutUint16(std::uint16_t value) {
    out_.push_back(static_cast<char>(value & 0xFF));
    out_.push_back(static_cast<char>(value >> 8));
}

// The low half goes first, so 0x11223344 is written as 44 33 22 11.
void ByteWriter::PutUint32(std::uint32_t value) {
    PutUint16(static_cast<std::uint16_t>(value));
    PutUint16(static_cast<std::uint16_t>(value >> 16));
}

void ByteWriter::PutInt32(std::int32_t value) {
    PutUint32(static_cast<std::uint32_t>(value));
}

void ByteWriter::PutFloat(float value) {
    PutUint32(std::bit_cast<std::uint32_t>(value));
}

void ByteWriter::PutDouble(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    PutUint32(static_cast<std::uint32_t>(bits));
    PutUint32(static_cast<std::uint32_t>(bits >> 32));
}

void ByteWriter::PutZeros(std::size_t count) {
    out_.append(count, '\0');
}

void ByteWriter::PutUtf16Units(std::u16string_view units) {
    for (char16_t unit : units) {
        PutUint16(unit);
    }
}

// Precondition: fieldUnits is at least 1, leaving room for at least one NUL. Example: "abc" in a
// 5-unit field writes 6 bytes of text and 4 zero bytes, 10 in all.
void ByteWriter::PutUtf16Field(std::string_view utf8, std::size_t fieldUnits) {
    const std::u16string units = Utf16Truncated(utf8, fieldUnits - 1);
    PutUtf16Units(units);
    PutZeros((fieldUnits - units.size()) * 2);
}

// On failure the position does not move. Once ok_ is false, later reads fail even where enough
// bytes remain.
const char* ByteReader::Take(std::size_t count) {
    if (!ok_ || Remaining() < count) {
        ok_ = false;
        return nullptr;
    }
    const char* bytes = data_.data() + pos_;
    pos_ += count;
    return bytes;
}

std::uint16_t ByteReader::GetUint16() {
    const char* bytes = Take(2);
    if (bytes == nullptr) {
        return 0;
    }
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[0]) |
                                      static_cast<unsigned char>(bytes[1]) << 8);
}

std::uint32_t ByteReader::GetUint32() {
    const char* bytes = Take(4);
    return bytes == nullptr ? 0 : Uint32At(std::string_view(bytes, 4), 0);
}

std::int32_t ByteReader::GetInt32() {
    return static_cast<std::int32_t>(GetUint32());
}

float ByteReader::GetFloat() {
    return std::bit_cast<float>(GetUint32());
}

double ByteReader::GetDouble() {
    const std::uint64_t low = GetUint32();
    const std::uint64_t high = GetUint32();
    return std::bit_cast<double>(low | (high << 32));
}

void ByteReader::Skip(std::size_t count) {
    Take(count);
}

std::u16string ByteReader::GetUtf16Units(std::size_t fieldUnits) {
    const char* bytes = Take(2 * fieldUnits);
    if (bytes == nullptr) {
        return {};
    }
    // The whole field is taken up front, so the outer position lands after it wherever the NUL
    // falls. A nested reader then splits it into units.
    ByteReader field(std::string_view(bytes, 2 * fieldUnits));
    std::u16string units;
    while (field.Remaining() > 0) {
        const auto unit = static_cast<char16_t>(field.GetUint16());
        if (unit == 0) {
            break;
        }
        units.push_back(unit);
    }
    return units;
}

std::string ByteReader::GetUtf16Field(std::size_t fieldUnits) {
    return Utf16ToUtf8(GetUtf16Units(fieldUnits));
}

}  // namespace text
