#pragma once
// Little-endian field codec for the label records: every value is written and read byte by
// byte, so the file layout never depends on the compiler's struct layout.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace label {

class RecordWriter {
public:
    void PutInt32(std::int32_t value);
    void PutUInt16(std::uint16_t value);
    void PutFloat(float value);
    // Writes the text and a terminator into a zero-filled block of the given number of units.
    void PutUtf16Block(std::u16string_view text, std::size_t units);
    void PutBytes(std::string_view bytes) { bytes_.append(bytes); }

    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// Reads fields from a byte range; every read checks the remaining size first.
class RecordReader {
public:
    explicit RecordReader(std::string_view bytes) : bytes_(bytes) {}

    bool GetInt32(std::int32_t& value);
    bool GetUInt16(std::uint16_t& value);
    bool GetFloat(float& value);
    // The text of a block of `units` UTF-16 units up to its first zero, or the whole block
    // when it holds none.
    bool GetUtf16Block(std::u16string& text, std::size_t units);
    bool Skip(std::size_t count);

    std::size_t Remaining() const { return bytes_.size() - position_; }
    std::size_t Position() const { return position_; }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

}  // namespace label
