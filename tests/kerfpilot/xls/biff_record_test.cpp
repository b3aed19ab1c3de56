/*
 * Exercises the record and string layer: CBiffRecord splits its data into parts of up to 8224
 * bytes, each part after the first headed by the CONTINUE code 0x003C. Read joins those parts back
 * and notes where each began in continueOffsets, so writing can reproduce them. Short and long
 * strings are checked byte for byte in their 8-bit and UTF-16 forms. Each Read here that runs out
 * of bytes must return 0 rather than a partial size.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "kerfpilot/xls/biffrecord.h"
#include "tests/kerfpilot/xls/biff_testsupport.h"

namespace {

// Fills the buffer with 0, 1, 2 and onward, so a byte copied from the wrong offset of the data
// differs from the expected one.
std::vector<char> Counting(std::size_t size) {
    std::vector<char> data(size);
    std::iota(data.begin(), data.end(), 0);
    return data;
}

}  // namespace

TEST(BiffRecord, WritesDataInPartsOf8224Bytes) {
    struct Case {
        std::size_t dataSize;
        std::vector<std::size_t> partSizes;
    };
    // Zero bytes still yield one empty part, and 16448 bytes yield exactly two full parts with no
    // empty third one.
    for (const Case& c :
         {Case{0, {0}}, Case{8224, {8224}}, Case{8225, {8224, 1}}, Case{16448, {8224, 8224}}}) {
        CBiffRecord record(0x1234, 0);
        record.data = Counting(c.dataSize);
        record.dataSize = static_cast<std::uint32_t>(c.dataSize);
        const std::vector<char> out = Written(record);
        // Each part adds a 4-byte header, so 8225 bytes come out as 8225 + 2 × 4 = 8233.
        EXPECT_EQ(out.size(), c.dataSize + 4 * c.partSizes.size()) << c.dataSize;
        // Each part: its code (the record's, then CONTINUE), its length, its bytes.
        std::size_t at = 0;
        std::size_t dataAt = 0;
        for (std::size_t part = 0; part < c.partSizes.size(); ++part) {
            const int code = part == 0 ? 0x1234 : 0x003C;
            EXPECT_EQ(PeekRecordCode(out, at), code);
            const auto length =
                static_cast<std::size_t>(static_cast<unsigned char>(out[at + 2]) |
                                         static_cast<unsigned char>(out[at + 3]) << 8);
            EXPECT_EQ(length, c.partSizes[part]);
            EXPECT_TRUE(std::equal(out.begin() + at + 4, out.begin() + at + 4 + length,
                                   record.data.begin() + dataAt));
            at += 4 + length;
            dataAt += length;
        }
    }
}

TEST(BiffRecord, ReadJoinsContinuePartsAndWritesThemBack) {
    std::vector<char> stream = RawRecord(0x00FC, Counting(100));
    Append(stream, RawRecord(0x003C, Counting(8224)));
    Append(stream, RawRecord(0x003C, Counting(5)));
    Append(stream, RawRecord(0x000A, {}));

    CBiffRecord record;
    // Read consumes 4 + 100, 4 + 8224 and 4 + 5 bytes, 8341 in all, and stops at the 0x000A record
    // because its code is not CONTINUE.
    ASSERT_EQ(record.Read(stream), 8341u);
    EXPECT_EQ(record.code, 0x00FC);
    EXPECT_EQ(record.dataSize, 8329u);
    EXPECT_EQ(record.data.size(), 8329u);
    // Each offset is where a CONTINUE's bytes start in the joined data: 100, then 100 + 8224 =
    // 8324.
    EXPECT_EQ(record.continueOffsets, (std::vector<std::uint32_t>{100, 8324}));
    EXPECT_EQ(record.RecordSize(), 8341u);
    // Writing splits at those offsets rather than every 8224 bytes, so the output equals the input
    // without its last 4-byte record.
    EXPECT_EQ(Written(record), std::vector<char>(stream.begin(), stream.end() - 4));
}

TEST(BiffRecord, RefusesARecordThatRunsPastTheStream) {
    CBiffRecord record;
    std::vector<char> stream = RawRecord(0x0203, Counting(14));
    // The record needs 4 + 14 = 18 bytes; 17 lacks one data byte, and 3 lacks even a full header.
    EXPECT_EQ(record.Read(BiffBytes(stream).first(17)), 0u);
    EXPECT_EQ(record.Read(BiffBytes(stream).first(3)), 0u);
    Append(stream, RawRecord(0x003C, Counting(10)));
    // A cut inside the CONTINUE refuses the whole record, not just its last part.
    EXPECT_EQ(record.Read(BiffBytes(stream).first(stream.size() - 1)), 0u);
    EXPECT_EQ(record.Read(stream), stream.size());
}

TEST(BiffShortString, WritesArialInBothWidths) {
    CBiffShortString name;
    name.SetWideText(u"Arial");
    std::vector<char> out(name.Size());
    // Length byte, option byte 1, then five UTF-16LE code units: 2 + 10 = 12.
    EXPECT_EQ(name.Write(out.data()), 12u);
    EXPECT_EQ(out, Bytes({5, 1, 'A', 0, 'r', 0, 'i', 0, 'a', 0, 'l', 0}));

    name.SetText("Arial");
    out.assign(name.Size(), 0);
    EXPECT_EQ(name.Write(out.data()), 7u);
    EXPECT_EQ(out, Bytes({5, 0, 'A', 'r', 'i', 'a', 'l'}));
}

TEST(BiffShortString, KeepsEveryCharacterOfAn8BitText) {
    // Latin-1 bytes from a file widen to their code points; UTF-8 given here is stored wide.
    CBiffShortString name;
    const std::vector<char> latin1 = Bytes({4, 0, 'c', 'a', 'f', 0xE9});
    EXPECT_EQ(name.Read(latin1), 6u);
    EXPECT_TRUE(name.IsWide());
    EXPECT_EQ(name.Utf16(), u"caf\u00e9");

    // Characters outside Latin-1 make the string wide, so two code units take 2 + 4 = 6 bytes.
    name.SetText("报表");
    EXPECT_TRUE(name.IsWide());
    EXPECT_EQ(name.Utf8(), "报表");
    EXPECT_EQ(name.Size(), 6u);

    // The character count is a single byte, so the text is cut to 255 characters.
    name.SetText(std::string(300, 'x'));
    EXPECT_EQ(name.Length(), 255u);
}

TEST(BiffLongString, WritesPlainStringsOnly) {
    CBiffLongString empty;
    empty.SetText("");
    std::vector<char> out(empty.Size());
    EXPECT_EQ(empty.Write(out.data()), 3u);
    EXPECT_EQ(out, Bytes({0, 0, 0}));
    empty.SetWideText(u"");
    EXPECT_EQ(empty.Write(out.data()), 3u);
    // An empty string still keeps its width in the option byte.
    EXPECT_EQ(out, Bytes({0, 0, 1}));

    // Rich-text runs and a phonetic block are skipped when read and never written.
    const std::vector<char> rich =
        Bytes({2, 0, 0x0D, 1, 0, 6, 0, 0, 0, 'a', 0, 'b', 0, 1, 2, 3, 4, 9, 9, 9, 9, 9, 9, 0x55});
    CBiffLongString string;
    // The bytes are: count 2, option 0x0D, a run count, a 4-byte phonetic size, "ab" in UTF-16,
    // one 4-byte run and six phonetic bytes, giving 3 + 2 + 4 + 4 + 4 + 6 = 23; the spare 0x55 is
    // left unread.
    EXPECT_EQ(string.Read(rich), rich.size() - 1);
    EXPECT_EQ(string.Utf16(), u"ab");
    out.assign(string.Size(), 0);
    EXPECT_EQ(string.Write(out.data()), 7u);
    EXPECT_EQ(out, Bytes({2, 0, 1, 'a', 0, 'b', 0}));

    // Dropping the spare byte and one phonetic byte leaves the phonetic block short, so nothing is
    // read.
    EXPECT_EQ(string.Read(BiffBytes(rich).first(rich.size() - 2)), 0u);
}

TEST(BiffLongString, AnEmptyStringStillSkipsItsRuns) {
    // Option 0x08 with a run count of 1 makes Read skip 4 run bytes even with no characters: 3 + 2
    // + 4 = 9.
    const std::vector<char> rich = Bytes({0, 0, 0x08, 1, 0, 1, 2, 3, 4});
    CBiffLongString string;
    EXPECT_EQ(string.Read(rich), rich.size());
    EXPECT_EQ(string.Length(), 0u);
}
