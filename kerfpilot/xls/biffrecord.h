#pragma once
// The record layer of a BIFF8 workbook stream: one record with its CONTINUE parts, and the two
// string forms that records embed.
//
// Reads take the bytes from the record's first byte to the end of the stream's data and return
// the bytes consumed, or 0 when the record does not fit there or its fields do not fit its data.
// Writes go to a buffer that holds RecordSize() bytes and return the bytes written.

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kerfpilot/xls/bytecodec.h"

using BiffBytes = std::span<const char>;

// One pass over a record's fixed fields at their offsets: reads them from the data, or writes
// them into it, so that each record lists its fields once.
class CBiffFields {
public:
    CBiffFields(std::vector<char>& recordData, bool reading) : data(recordData), read(reading) {}

    template <std::integral Value>
    void operator()(std::size_t offset, Value& value) {
        if (read) {
            GetLE(data, value, offset);
        } else {
            PutLE(data, value, offset);
        }
    }
    // An IEEE double, low byte first.
    void operator()(std::size_t offset, double& value);
    // Raw bytes, kept as they stand.
    template <std::size_t Size>
    void operator()(std::size_t offset, std::array<char, Size>& bytes) {
        if (read) {
            std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), Size, bytes.begin());
        } else {
            std::copy(bytes.begin(), bytes.end(),
                      data.begin() + static_cast<std::ptrdiff_t>(offset));
        }
    }

private:
    std::vector<char>& data;
    bool read;
};

class CBiffRecord {
public:
    static constexpr std::uint32_t kMaxPartData = 8224;
    static constexpr std::uint16_t kContinueCode = 0x003C;

    CBiffRecord() = default;
    // All fields fixed: the data is never shorter than its default size.
    CBiffRecord(std::uint16_t recordCode, std::uint32_t defaultDataSize);
    // `fixedSize`: the data bytes of the fields that every record of the class holds.
    CBiffRecord(std::uint16_t recordCode, std::uint32_t defaultDataSize, std::uint32_t fixedSize);
    virtual ~CBiffRecord() = default;
    CBiffRecord(const CBiffRecord&) = default;
    CBiffRecord& operator=(const CBiffRecord&) = default;

    virtual std::size_t Read(BiffBytes stream);
    virtual std::size_t Write(char* out);
    virtual std::uint32_t DataSize();
    virtual std::uint32_t RecordSize();

    std::uint16_t code = 0;
    std::vector<char> data;
    std::uint32_t dataSize = 0;
    std::uint32_t recordSize = 4;
    std::vector<std::uint32_t> continueOffsets;

protected:
    // Decode checks that the fixed fields fit the data and takes them out of it; Encode puts
    // them into the data, which Write has sized to DataSize(). Classes with more than fixed
    // fields extend both.
    virtual bool Decode();
    virtual void Encode();
    virtual void Fields(CBiffFields&) {}

private:
    // The bytes written by the parts of the data, headers included.
    std::uint32_t PartsSize() const;
    std::vector<std::uint32_t> PartStarts() const;

    std::uint32_t fixedDataSize = 0;
};

// The 16-bit code of the record at `offset`, or -1 when fewer than 4 bytes are left there.
int PeekRecordCode(BiffBytes stream, std::size_t offset);

// Reads the record at `offset` into a throwaway record; returns its size, 0 when it does not fit.
std::size_t SkipRecord(BiffBytes stream, std::size_t offset);

// Helpers of the containers that hold records (or record holders) one after another.
template <typename Record>
std::size_t ReadAppended(std::vector<Record>& records, BiffBytes stream) {
    return records.emplace_back().Read(stream);
}

template <typename Records>
std::uint32_t SumRecordSizes(Records& records) {
    std::uint32_t size = 0;
    for (auto& record : records) {
        size += record.RecordSize();
    }
    return size;
}

template <typename Records>
std::size_t WriteRecords(Records& records, char* out) {
    std::size_t written = 0;
    for (auto& record : records) {
        written += record.Write(out + written);
    }
    return written;
}

// Texts held in 8 bits are plain ASCII: a text with any other character is held as UTF-16, so that
// no reader takes its bytes for another code page. 8-bit texts in and out are UTF-8.
class CBiffShortString {
public:
    static constexpr std::size_t kMaxChars = 255;

    std::size_t Read(BiffBytes bytes);
    std::size_t Write(char* out) const;
    std::size_t Size() const;
    std::size_t Length() const;
    // Texts longer than kMaxChars are cut there.
    void SetText(std::string_view utf8);
    void SetWideText(std::u16string_view utf16);
    void Clear();

    bool IsWide() const { return unicode != 0; }
    std::string Utf8() const;
    std::u16string Utf16() const;

    std::u16string wideText;
    std::string text;
    std::uint8_t unicode = 0;
};

class CBiffLongString {
public:
    static constexpr std::size_t kMaxChars = 65535;
    static constexpr std::uint8_t kWide = 0x01;
    static constexpr std::uint8_t kPhonetic = 0x04;
    static constexpr std::uint8_t kRichText = 0x08;

    std::size_t Read(BiffBytes bytes);
    std::size_t Write(char* out) const;
    std::size_t Size() const { return 3 + CharBytes(); }
    std::size_t CharBytes() const;
    // Texts longer than kMaxChars are cut there.
    void SetText(std::string_view utf8);
    void SetWideText(std::u16string_view utf16);

    // For a string whose characters are split over CONTINUE parts: the header at the start of
    // `bytes` and the first `chars` characters; returns the bytes read and the header's character
    // count, or 0 when they do not fit.
    std::size_t ReadHead(BiffBytes bytes, std::size_t chars, std::uint16_t& totalChars);
    // `chars` more characters, 8-bit or UTF-16 after `optionByte`, from `bytes`.
    void AppendChars(std::uint8_t optionByte, BiffBytes bytes, std::size_t chars);
    // The header size that the flags read so far announce: count, flags, runs, phonetic size.
    std::size_t HeaderSize() const;

    bool IsWide() const { return (flags & kWide) != 0; }
    std::size_t Length() const { return IsWide() ? wideChars.size() : chars.size(); }
    std::string Utf8() const;
    std::u16string Utf16() const;

    std::u16string wideChars;
    std::string chars;
    std::uint8_t flags = 0xFF;
    std::uint16_t richRuns = 0;
    std::uint32_t phoneticSize = 0;

private:
    void PromoteToWide();
};
