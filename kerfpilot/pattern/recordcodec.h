#pragma once
// Little-endian field-by-field encoding of the binary records that pattern files and the undo
// store hold. Text fields are fixed-size UTF-16 arrays, NUL-terminated.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The UTF-8 text cut to at most maxUnits UTF-16 units, never inside a surrogate pair.
std::string TruncateToUtf16Units(std::string_view utf8, std::size_t maxUnits);

class ByteWriter {
public:
    explicit ByteWriter(std::string& out) : out_(out) {}

    void PutInt32(std::int32_t value);
    void PutFloat(float value);
    void PutDouble(double value);
    void PutZeros(std::size_t count);
    // The text, cut to fieldUnits - 1 units, then NULs up to fieldUnits units.
    void PutUtf16Field(std::string_view utf8, std::size_t fieldUnits);

private:
    void PutUint32(std::uint32_t value);
    std::string& out_;
};

// Reads fields in order; a read past the end gives zero and clears Ok(), so a decoder checks
// Ok() once at the end instead of before every field.
class ByteReader {
public:
    explicit ByteReader(std::string_view data) : data_(data) {}

    bool Ok() const { return ok_; }
    std::size_t Remaining() const { return data_.size() - pos_; }

    std::int32_t GetInt32();
    float GetFloat();
    double GetDouble();
    void Skip(std::size_t count);
    // The text of a field of fieldUnits UTF-16 units, up to its first NUL.
    std::string GetUtf16Field(std::size_t fieldUnits);

private:
    bool Take(std::size_t count, const unsigned char*& bytes);
    std::uint32_t GetUint32();

    std::string_view data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};
