#include <gtest/gtest.h>

#include "kerfpilot/xls/biffsst.h"
#include "tests/kerfpilot/xls/biff_testsupport.h"

namespace {

CBiffLongString Narrow(std::size_t length, char fill = 'a') {
    CBiffLongString string;
    string.SetText(std::string(length, fill));
    return string;
}

CBiffSst Table(std::vector<CBiffLongString> strings) {
    CBiffSst sst;
    sst.uniqueCount = static_cast<std::uint32_t>(strings.size());
    sst.totalCount = sst.uniqueCount;
    sst.strings = std::move(strings);
    return sst;
}

// Writes the table and reads it back into a new one.
CBiffSst RoundTrip(CBiffSst& sst) {
    std::vector<char> stream = Written(sst);
    CBiffSst read;
    EXPECT_EQ(read.Read(stream), stream.size());
    return read;
}

std::vector<char> SstData(std::uint32_t strings, const std::vector<char>& body) {
    std::vector<char> data =
        Bytes({static_cast<int>(strings), 0, 0, 0, static_cast<int>(strings), 0, 0, 0});
    Append(data, body);
    return data;
}

}  // namespace

TEST(BiffSst, SmallTableIsOneRecord) {
    CBiffSst sst = Table({Narrow(8000), Narrow(210)});  // 8003 + 213 bytes of strings
    EXPECT_EQ(sst.DataSize(), 8224u);
    EXPECT_TRUE(sst.continueOffsets.empty());
    EXPECT_EQ(sst.RecordSize(), 8228u);

    CBiffSst empty;
    EXPECT_EQ(empty.RecordSize(), 12u);
    EXPECT_EQ(Written(empty), Bytes({0xFC, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(BiffSst, Splits20000CharactersOverThreeParts) {
    CBiffLongString string;
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        text.push_back(static_cast<char>('a' + i % 26));
    }
    string.SetText(text);
    CBiffSst sst = Table({string});
    EXPECT_EQ(sst.DataSize(), 20013u);
    EXPECT_EQ(sst.continueOffsets, (std::vector<std::uint32_t>{8224, 16448}));
    EXPECT_EQ(sst.RecordSize(), 20025u);

    const std::vector<char> out = Written(sst);
    // Parts: 8 + 3 + 8213 characters; option byte + 8223; option byte + 3564.
    EXPECT_EQ(PeekRecordCode(out, 4 + 8224), 0x003C);
    EXPECT_EQ(out[4 + 8224 + 4], 0);
    EXPECT_EQ(out[4 + 8224 + 4 + 1], text[8213]);
    EXPECT_EQ(PeekRecordCode(out, 2 * (4 + 8224)), 0x003C);
    EXPECT_EQ(out[2 * (4 + 8224) + 2], static_cast<char>(3565 & 0xFF));
    EXPECT_EQ(out[2 * (4 + 8224) + 4 + 1], text[8213 + 8223]);

    CBiffSst read = RoundTrip(sst);
    ASSERT_EQ(read.strings.size(), 1u);
    EXPECT_EQ(read.strings[0].Utf8(), text);
}

TEST(BiffSst, PartBoundaries) {
    // 11 bytes left: the next string starts the next part with its own header.
    CBiffSst elevenLeft = Table({Narrow(8202), Narrow(20, 'b')});
    elevenLeft.DataSize();
    EXPECT_EQ(elevenLeft.continueOffsets, (std::vector<std::uint32_t>{8213}));
    const std::vector<char> out = Written(elevenLeft);
    EXPECT_EQ(std::vector<char>(out.begin() + 4 + 8213 + 4, out.begin() + 4 + 8213 + 8),
              Bytes({20, 0, 0, 'b'}));

    // A UTF-16 string cut with an even count of bytes left ends its part one byte early.
    CBiffLongString wide;
    wide.SetWideText(std::u16string(6000, u'\u4e2d'));
    CBiffSst evenLeft = Table({Narrow(101), wide});
    EXPECT_EQ(evenLeft.DataSize(), 112u + 3 + 12000 + 1);
    EXPECT_EQ(evenLeft.continueOffsets, (std::vector<std::uint32_t>{8223}));
    EXPECT_EQ(RoundTrip(evenLeft).strings[1].Utf16(), wide.Utf16());

    // A string that fills a new part exactly is placed whole; the next one starts another part.
    CBiffSst exact = Table({Narrow(8205), Narrow(8221, 'c'), Narrow(1, 'd')});
    exact.DataSize();
    EXPECT_EQ(exact.continueOffsets, (std::vector<std::uint32_t>{8216, 16440}));
    CBiffSst read = RoundTrip(exact);
    EXPECT_EQ(read.strings[1].Utf8(), std::string(8221, 'c'));
    EXPECT_EQ(read.strings[2].Utf8(), "d");
}

TEST(BiffSst, ReadsRichAndPhoneticStringsAsPlainOnes) {
    const std::vector<char> body =
        Bytes({2, 0, 0x08, 1, 0, 'h', 'i', 0,   0,    0,   0,  // runs
               1, 0, 0x04, 2, 0, 0,   0,   'y', 0xAB, 0xCD});  // phonetic
    std::vector<char> stream = RawRecord(biff::kSst, SstData(2, body));
    CBiffSst sst;
    ASSERT_EQ(sst.Read(stream), stream.size());
    EXPECT_EQ(sst.strings[0].Utf8(), "hi");
    EXPECT_EQ(sst.strings[1].Utf8(), "y");
    EXPECT_EQ(WrittenData(sst), SstData(2, Bytes({2, 0, 0, 'h', 'i', 1, 0, 0, 'y'})));
}

TEST(BiffSst, ContinuedCharactersKeepEveryCharacter) {
    // 8-bit start; the continuation's option byte says UTF-16.
    std::vector<char> stream = RawRecord(biff::kSst, SstData(2, Bytes({5, 0, 0, 'a', 'b', 'c'})));
    Append(stream, RawRecord(0x003C, Bytes({1, 'd', 0, 0x2D, 0x4E, 2, 0, 0, 'o', 'k'})));
    CBiffSst sst;
    ASSERT_EQ(sst.Read(stream), stream.size());
    EXPECT_TRUE(sst.strings[0].IsWide());
    EXPECT_EQ(sst.strings[0].Utf16(), u"abcd\u4e2d");
    EXPECT_EQ(sst.strings[1].Utf8(), "ok");

    // ASCII in UTF-16 continues an 8-bit string as it is; Latin-1 bytes widen.
    stream = RawRecord(biff::kSst, SstData(1, Bytes({4, 0, 0, 'a'})));
    Append(stream, RawRecord(0x003C, Bytes({1, 'b', 0})));
    Append(stream, RawRecord(0x003C, Bytes({0, 'c', 0xE9})));
    ASSERT_EQ(sst.Read(stream), stream.size());
    EXPECT_EQ(sst.strings[0].Utf16(), u"abc\u00e9");
}

TEST(BiffSst, RefusesTablesThatClaimMoreThanTheyHold) {
    CBiffSst sst;
    EXPECT_EQ(sst.Read(RawRecord(biff::kSst, SstData(3, Bytes({1, 0, 0, 'a'})))), 0u);
    EXPECT_EQ(sst.Read(RawRecord(biff::kSst, SstData(1, Bytes({9, 0, 0, 'a', 'b'})))), 0u);
    // Characters that go on past the last part.
    std::vector<char> stream = RawRecord(biff::kSst, SstData(1, Bytes({3, 0, 1, 'a', 0})));
    Append(stream, RawRecord(0x003C, Bytes({1, 'b', 0})));
    EXPECT_EQ(sst.Read(stream), 0u);
    // A count that takes more than the table can hold is not reserved up front.
    EXPECT_EQ(sst.Read(RawRecord(biff::kSst, Bytes({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}))), 0u);
}
