#pragma once
// Byte helpers for the BIFF record tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "kerfpilot/xls/biffrecords.h"

inline std::vector<char> Bytes(std::initializer_list<int> values) {
    std::vector<char> bytes;
    for (int value : values) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

inline void Append(std::vector<char>& to, const std::vector<char>& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// A record header and its data, as a file holds them.
inline std::vector<char> RawRecord(std::uint16_t code, const std::vector<char>& data) {
    std::vector<char> bytes = Bytes({code & 0xFF, code >> 8, static_cast<int>(data.size() & 0xFF),
                                     static_cast<int>(data.size() >> 8)});
    Append(bytes, data);
    return bytes;
}

// What a record or container writes; its record size must be what it writes.
template <typename Record>
std::vector<char> Written(Record& record) {
    std::vector<char> out(record.RecordSize(), '\x55');
    EXPECT_EQ(record.Write(out.data()), out.size());
    return out;
}

// The data of the record written, without its 4-byte header.
template <typename Record>
std::vector<char> WrittenData(Record& record) {
    const std::vector<char> out = Written(record);
    return std::vector<char>(out.begin() + 4, out.end());
}

template <typename Record>
Record Cell(std::uint16_t row, std::uint16_t column) {
    Record record;
    record.row = row;
    record.column = column;
    return record;
}
