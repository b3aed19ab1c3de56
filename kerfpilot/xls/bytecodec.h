#pragma once
// Little-endian fields of the compound file and the BIFF records. Every multi-byte value goes
// through PutLE/GetLE so that nothing depends on the host's byte order or struct layout.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace xls_detail {

template <typename T>
concept CodecValue = std::integral<T> && !std::same_as<T, bool>;

template <CodecValue T>
constexpr unsigned Width(unsigned count) {
    return (count == 0 || count > sizeof(T)) ? static_cast<unsigned>(sizeof(T)) : count;
}

}  // namespace xls_detail

// Stores the low `count` bytes of `value` (0: its natural width) at buffer[index...]; returns the
// number of bytes stored.
template <xls_detail::CodecValue T>
unsigned PutLE(char* buffer, T value, std::size_t index, unsigned count = 0) {
    const unsigned n = xls_detail::Width<T>(count);
    auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (unsigned i = 0; i < n; ++i) {
        buffer[index + i] = static_cast<char>(bits & 0xFF);
        bits = static_cast<std::make_unsigned_t<T>>(bits >> 8);
    }
    return n;
}

// Reads `count` bytes (0: the natural width) from buffer[index...] into `value`; a narrower field
// fills the upper bytes with zeros, without sign extension. Returns the number of bytes read.
template <xls_detail::CodecValue T>
unsigned GetLE(const char* buffer, T& value, std::size_t index, unsigned count = 0) {
    const unsigned n = xls_detail::Width<T>(count);
    std::make_unsigned_t<T> bits = 0;
    for (unsigned i = 0; i < n; ++i) {
        const auto byte =
            static_cast<std::make_unsigned_t<T>>(static_cast<unsigned char>(buffer[index + i]));
        bits = static_cast<std::make_unsigned_t<T>>(bits | (byte << (8 * i)));
    }
    value = static_cast<T>(bits);
    return n;
}

// The byte-vector forms never resize the vector: the caller sizes it first.
template <xls_detail::CodecValue T>
unsigned PutLE(std::vector<char>& buffer, T value, std::size_t index, unsigned count = 0) {
    return PutLE(buffer.data(), value, index, count);
}

template <xls_detail::CodecValue T>
unsigned GetLE(const std::vector<char>& buffer, T& value, std::size_t index, unsigned count = 0) {
    return GetLE(buffer.data(), value, index, count);
}

// Arrays: `count` elements (0 moves none), each at its natural width; returns the elements moved.
template <xls_detail::CodecValue T>
unsigned PutLE(char* buffer, const T* values, std::size_t index, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        PutLE(buffer, values[i], index + std::size_t{i} * sizeof(T));
    }
    return count;
}

template <xls_detail::CodecValue T>
unsigned GetLE(const char* buffer, T* values, std::size_t index, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        GetLE(buffer, values[i], index + std::size_t{i} * sizeof(T));
    }
    return count;
}

template <xls_detail::CodecValue T>
unsigned PutLE(std::vector<char>& buffer, const T* values, std::size_t index, unsigned count) {
    return PutLE(buffer.data(), values, index, count);
}

template <xls_detail::CodecValue T>
unsigned GetLE(const std::vector<char>& buffer, T* values, std::size_t index, unsigned count) {
    return GetLE(buffer.data(), values, index, count);
}
