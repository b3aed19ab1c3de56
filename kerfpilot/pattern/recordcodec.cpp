/*
 * Serialises fixed-layout binary records. ByteWriter appends 32-bit little-endian words; floats
 * and doubles go in as their bit patterns, a double as its low word and then its high word. Text
 * goes in as a fixed-width UTF-16 field padded with NULs. ByteReader undoes each step in the same
 * order, and after the first overrun every later read fails. Text is cut through TruncatedUtf16,
 * so a cut never splits a surrogate pair.
 */
#include "kerfpilot/pattern/recordcodec.h"

#include <bit>

#include "platform/text/encoding.h"

namespace {

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

std::u16string TruncatedUtf16(std::string_view utf8, std::size_t maxUnits) {
    std::u16string units = text::Utf8ToUtf16(utf8);
    if (units.size() > maxUnits) {
        units.resize(maxUnits);
        // Dropping a trailing high surrogate keeps pairs whole. Take maxUnits 3 and the units a,
        // b, D83D, DE00: the resize leaves a, b, D83D, and the pop leaves a, b.
        if (!units.empty() && IsHighSurrogate(units.back()))
            units.pop_back();
    }
    return units;
}

}  // namespace

std::string TruncateToUtf16Units(std::string_view utf8, std::size_t maxUnits) {
    if (utf8.size() <= maxUnits)  // every UTF-16 unit takes at least one UTF-8 byte
        return std::string(utf8);
    return text::Utf16ToUtf8(TruncatedUtf16(utf8, maxUnits));
}

void ByteWriter::PutUint32(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out_.push_back(static_cast<char>((value >> shift) & 0xFF));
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

void ByteWriter::PutUtf16Field(std::string_view utf8, std::size_t fieldUnits) {
    // One unit is held back for the terminating NUL, so fieldUnits must be at least 1.
    const std::u16string units = TruncatedUtf16(utf8, fieldUnits - 1);
    for (char16_t unit : units) {
        out_.push_back(static_cast<char>(unit & 0xFF));
        out_.push_back(static_cast<char>(unit >> 8));
    }
    // Every field takes exactly fieldUnits * 2 bytes. With 8 units and "abc", it writes 6 text
    // bytes and then 10 zero bytes.
    PutZeros((fieldUnits - units.size()) * 2);
}

bool ByteReader::Take(std::size_t count, const unsigned char*& bytes) {
    // Once ok_ is false, every later Take fails without moving pos_, so the reader stays at the
    // first overrun.
    if (!ok_ || Remaining() < count) {
        ok_ = false;
        return false;
    }
    bytes = reinterpret_cast<const unsigned char*>(data_.data() + pos_);
    pos_ += count;
    return true;
}

std::uint32_t ByteReader::GetUint32() {
    const unsigned char* bytes = nullptr;
    if (!Take(4, bytes))
        return 0;
    // The top byte is widened to 32 bits before the 24-bit shift. The lower bytes are promoted to
    // int and fit in it.
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24);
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
    // The low word is read first, matching the order PutDouble writes.
    return std::bit_cast<double>(low | (high << 32));
}

void ByteReader::Skip(std::size_t count) {
    const unsigned char* bytes = nullptr;
    Take(count, bytes);
}

std::string ByteReader::GetUtf16Field(std::size_t fieldUnits) {
    const unsigned char* bytes = nullptr;
    // On an overrun this returns empty text. Otherwise it consumes the whole field even when a NUL
    // ends the text early.
    if (!Take(fieldUnits * 2, bytes))
        return {};
    std::u16string units;
    for (std::size_t i = 0; i < fieldUnits; ++i) {
        const auto unit = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        if (unit == 0)
            break;
        units.push_back(unit);
    }
    return text::Utf16ToUtf8(units);
}
