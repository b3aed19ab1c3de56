#pragma once
// Byte helpers for the BIFF record tests.

#include <gtest/gtest.h>

#include <algorithm>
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

// The records of a workbook stream, each as its offset and code.
struct StreamRecord {
    std::size_t offset;
    std::uint16_t code;
    std::size_t size;  // header included
};

inline std::vector<StreamRecord> RecordsOf(const std::vector<char>& stream) {
    std::vector<StreamRecord> records;
    for (std::size_t at = 0; at + 4 <= stream.size();) {
        const auto byte = [&stream](std::size_t i) {
            return static_cast<unsigned char>(stream[i]);
        };
        const auto code = static_cast<std::uint16_t>(byte(at) | byte(at + 1) << 8);
        const std::size_t size = 4 + (byte(at + 2) | byte(at + 3) << 8);
        records.push_back({at, code, size});
        at += size;
    }
    return records;
}

// The stream with each BOUNDSHEET offset set to the start of the next sheet's BOF in order (any
// substream but the globals), as a writer sets them.
inline std::vector<char> PlaceBoundSheets(std::vector<char> stream) {
    std::vector<std::size_t> sheetStarts;
    std::vector<std::size_t> boundSheets;
    for (const StreamRecord& record : RecordsOf(stream)) {
        if (record.offset + record.size > stream.size() || record.size < 8) {
            continue;
        }
        if (record.code == biff::kBof && stream[record.offset + 6] != biff::kSubstreamGlobals) {
            sheetStarts.push_back(record.offset);
        }
        if (record.code == biff::kBoundSheet) {
            boundSheets.push_back(record.offset);
        }
    }
    for (std::size_t i = 0; i < boundSheets.size() && i < sheetStarts.size(); ++i) {
        for (int b = 0; b < 4; ++b) {
            stream[boundSheets[i] + 4 + b] = static_cast<char>((sheetStarts[i] >> (8 * b)) & 0xFF);
        }
    }
    return stream;
}

// The stream without the records of those codes, its BOUNDSHEET offsets moved to where the
// sheets now begin.
inline std::vector<char> WithoutRecords(const std::vector<char>& stream,
                                        std::initializer_list<std::uint16_t> codes) {
    std::vector<char> kept;
    for (const StreamRecord& record : RecordsOf(stream)) {
        if (std::find(codes.begin(), codes.end(), record.code) == codes.end()) {
            kept.insert(kept.end(), stream.begin() + static_cast<std::ptrdiff_t>(record.offset),
                        stream.begin() + static_cast<std::ptrdiff_t>(record.offset + record.size));
        }
    }
    return PlaceBoundSheets(kept);
}
