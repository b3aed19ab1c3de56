/*
 * Checks the S7 item-id and address parsers, and how S7Link packs read requests into a negotiated
 * PDU. An item id is a MicroWin prefix naming the PLC's IP address and two hexadecimal TSAPs,
 * followed by a space-padded address, a type and RW access. ParseItemId accepts only part of what
 * ParseAddress takes. A parsed address gives an item's area, byte, bit and width, which ValueIn
 * uses to read a value and Encode uses to write one, high byte first.
 */
#include "platform/opc/s7itemid.h"

#include <gtest/gtest.h>

#include <numeric>

#include "platform/opc/s7link.h"

namespace {

using namespace opc;
using Width = s7::ItemAddress::Width;

TEST(S7ItemId, ParsesThePlcAndTheItem) {
    const auto id = s7::ParseItemId("MicroWin:2:192.168.2.1:1000:0301,M31.7  ,BOOL,RW");
    ASSERT_TRUE(id);
    // TSAPs are read as hexadecimal: 1000 becomes 0x1000 here, and 10ff becomes 0x10FF below.
    EXPECT_EQ(id->Plc, (s7::Endpoint{"192.168.2.1", 0x1000, 0x0301}));
    EXPECT_EQ(id->Name, "M31.7");
    EXPECT_EQ(id->Where.area, s7::Area::kMarkers);
    EXPECT_EQ(id->Where.byte, 31);
    EXPECT_EQ(id->Where.bit, 7);
    EXPECT_EQ(id->Where.Type(), VT_BOOL);

    const auto real = s7::ParseItemId("MicroWin:2:10.0.0.7:10ff:0302,VD596  ,REAL,RW");
    ASSERT_TRUE(real);
    EXPECT_EQ(real->Plc.LocalTsap, 0x10FF);
    EXPECT_EQ(real->Where.area, s7::Area::kV);
    EXPECT_EQ(real->Where.width, Width::kReal);
    EXPECT_EQ(real->Where.byte, 596);
}

TEST(S7ItemId, RefusesWhatIsNotInTheSyntax) {
    for (const char* id : {
             "MicroWin:2:192.168.2.1:1000:0301,VW38   ,WORD,R",     // access
             "MicroWin:2:192.168.2.256:1000:0301,VW38   ,WORD,RW",  // address
             "MicroWin:2:192.168.2:1000:0301,VW38   ,WORD,RW",
             "MicroWin:2:192.168.2.1:100:0301,VW38   ,WORD,RW",  // TSAP of three digits
             "MicroWin:2:192.168.2.1:10g0:0301,VW38   ,WORD,RW",
             "MicroWin:3:192.168.2.1:1000:0301,VW38   ,WORD,RW",
             "Micro:2:192.168.2.1:1000:0301,VW38   ,WORD,RW",
             "MicroWin:2:192.168.2.1:1000:0301,VW38   ,REAL,RW",  // type word
             "MicroWin:2:192.168.2.1:1000:0301,M32.0  ,BOOL,RW",  // outside the area
             "MicroWin:2:192.168.2.1:1000:0301,M3.8   ,BOOL,RW",
             "MicroWin:2:192.168.2.1:1000:0301,IB16   ,BYTE,RW",
             "MicroWin:2:192.168.2.1:1000:0301,VD10237,REAL,RW",
             "MicroWin:2:192.168.2.1:1000:0301,VB-1   ,BYTE,RW",
             "MicroWin:2:192.168.2.1:1000:0301,IW0    ,WORD,RW",  // words are of V memory
             "MicroWin:2:192.168.2.1:1000:0301,V1.0   ,BOOL,RW",
         }) {
        EXPECT_FALSE(s7::ParseItemId(id)) << id;
    }
    // VD10236 is the highest double word the id accepts; one byte further, VD10237, is refused
    // above.
    EXPECT_TRUE(s7::ParseItemId("MicroWin:2:192.168.2.1:1000:0301,VD10236,REAL,RW"));
}

// The addresses of every width in every area; item ids take only some of them (above).
TEST(S7Address, ParsesEveryWidthInsideItsArea) {
    struct Case {
        const char* text;
        s7::Area area;
        Width width;
        int byte;
        int bit;
    };
    for (const Case& c : {
             Case{"I0.1", s7::Area::kInputs, Width::kBit, 0, 1},
             Case{"IW0", s7::Area::kInputs, Width::kWord, 0, 0},
             Case{"QB15", s7::Area::kOutputs, Width::kByte, 15, 0},
             Case{"M31.7", s7::Area::kMarkers, Width::kBit, 31, 7},
             Case{"V1.0", s7::Area::kV, Width::kBit, 1, 0},
             Case{"VB10", s7::Area::kV, Width::kByte, 10, 0},
             Case{"VD10236", s7::Area::kV, Width::kReal, 10236, 0},
         }) {
        const auto where = s7::ParseAddress(c.text);
        ASSERT_TRUE(where) << c.text;
        EXPECT_EQ(where->area, c.area) << c.text;
        EXPECT_EQ(where->width, c.width) << c.text;
        EXPECT_EQ(where->byte, c.byte) << c.text;
        EXPECT_EQ(where->bit, c.bit) << c.text;
    }
    for (const char* text : {"", "V", "VW", "XB1", "M1", "M1.8", "M1.2.3", "M.1", "QW15", "VD10237",
                             "VD2147483647", "VW-0", "M-0.1", "VW+2", "VW 2", "vw2"}) {
        EXPECT_FALSE(s7::ParseAddress(text)) << text;
    }
}

TEST(S7ItemId, ValuesAreHighByteFirst) {
    const auto word = s7::ParseItemId("MicroWin:2:1.2.3.4:1000:0301,VW2    ,WORD,RW")->Where;
    const auto real = s7::ParseItemId("MicroWin:2:1.2.3.4:1000:0301,VD4    ,REAL,RW")->Where;
    std::uint8_t bytes[8] = {0, 0, 0x12, 0x34, 0x3F, 0xC0, 0x00, 0x00};
    // ValueIn takes the area's bytes and indexes them by the address: VW2 reads bytes 2 and 3,
    // 0x12 then 0x34, as 0x1234, and VD4 reads bytes 4 to 7.
    EXPECT_EQ(word.ValueIn(bytes).uiVal, 0x1234);
    EXPECT_EQ(real.ValueIn(bytes).fltVal, 1.5f);
    EXPECT_EQ(word.Encode(Variant::Word(0xABCD)), "\xAB\xCD");
    EXPECT_EQ(real.Encode(Variant::Real(1.5f)), std::string("\x3F\xC0\x00\x00", 4));
}

// Every request fits the PDU both ways, and the pieces cover the blocks exactly.
TEST(S7LinkRequests, FitTheNegotiatedPdu) {
    const std::vector<S7Block> blocks{{s7::Area::kInputs, 0, 16},
                                      {s7::Area::kOutputs, 0, 16},
                                      {s7::Area::kMarkers, 0, 32},
                                      {s7::Area::kV, 0, 40},
                                      {s7::Area::kV, 400, 200}};
    for (const int pdu : {240, 480, 960}) {
        const auto requests = S7Link::PackRequests(blocks, pdu);
        int covered = 0;
        for (const auto& request : requests) {
            // A request's answer is counted as 14 bytes plus, for each piece, 4 bytes and its data
            // padded to even length; the request itself counts as 12 bytes plus 12 per piece.
            int answer = 14;
            for (const S7Block& piece : request) {
                answer += 4 + piece.Size + piece.Size % 2;
                covered += piece.Size;
            }
            EXPECT_LE(answer, pdu);
            EXPECT_LE(12 + 12 * static_cast<int>(request.size()), pdu);
        }
        // The blocks total 16 + 16 + 32 + 40 + 200 = 304 bytes, and each byte is covered exactly
        // once.
        EXPECT_EQ(covered, 304);
        // In one request the answer would be 14 + 20 + 20 + 36 + 44 + 204 = 338 bytes, which is
        // over 240 and so needs two requests, but fits within 480 and 960.
        EXPECT_EQ(requests.size(), pdu == 240 ? 2u : 1u) << pdu;
    }
    // A block longer than a PDU's data is split.
    const auto split = S7Link::PackRequests({{s7::Area::kV, 0, 1000}}, 240);
    EXPECT_EQ(split.size(), 5u);
    // One piece can carry 240 - 14 - 4 = 222 bytes, so 1000 bytes take four full pieces and a
    // fifth that starts at 4 × 222 = 888.
    EXPECT_EQ(split[0][0].Size, 222);
    EXPECT_EQ(split[4][0].Start, 888);
}

}  // namespace
