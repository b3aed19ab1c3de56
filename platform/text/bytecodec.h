#pragma once
// Little-endian field-by-field encoding of binary records and settings files, so that a file
// layout never depends on the compiler's struct layout. Text fields are fixed-size UTF-16 arrays.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// The UTF-8 text as at most maxUnits UTF-16 units, never cut inside a surrogate pair.
std::u16string Utf16Truncated(std::string_view utf8, std::size_t maxUnits);
std::string TruncateToUtf16Units(std::string_view utf8, std::size_t maxUnits);

// The 32-bit value at the offset; the caller checks that four bytes are there.
std::uint32_t Uint32At(std::string_view bytes, std::size_t offset);

// Appends fields to a string.
class ByteWriter {
public:
    explicit ByteWriter(std::string& out) : out_(out) {}

    void PutUint16(std::uint16_t value);
    void PutUint32(std::uint32_t value);
    void PutInt32(std::int32_t value);
    void PutFloat(float value);
    void PutDouble(double value);
    void PutZeros(std::size_t count);
    void PutBytes(std::string_view bytes) { out_.append(bytes); }
    // The units as they stand, without a terminator.
    void PutUtf16Units(std::u16string_view units);
    // The text, cut to fieldUnits - 1 units, then NULs up to fieldUnits units.
    void PutUtf16Field(std::string_view utf8, std::size_t fieldUnits);

private:
    std::string& out_;
};

// Reads fields in order; a read past the end gives zero (or empty) and clears Ok(), so a decoder
// checks Ok() once at the end instead of before every field.
class ByteReader {
public:
    explicit ByteReader(std::string_view data) : data_(data) {}

    bool Ok() const { return ok_; }
    std::size_t Remaining() const { return data_.size() - pos_; }
    std::size_t Position() const { return pos_; }

    std::uint16_t GetUint16();
    std::uint32_t GetUint32();
    std::int32_t GetInt32();
    float GetFloat();
    double GetDouble();
    void Skip(std::size_t count);
    // The units of a field of fieldUnits UTF-16 units up to its first NUL, or the whole field
    // when it holds none.
    std::u16string GetUtf16Units(std::size_t fieldUnits);
    // The same field's text as UTF-8.
    std::string GetUtf16Field(std::size_t fieldUnits);

private:
    const char* Take(std::size_t count);

    std::string_view data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace text
