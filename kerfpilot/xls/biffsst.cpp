/*
 * Serializes the shared string table into one data buffer whose part boundaries go into
 * continueOffsets, and parses it back. DataSize runs LayOut with no output to measure the data and
 * set the boundaries. Encode runs LayOut again over data to write the bytes, so both passes give
 * the same layout as long as strings do not change between them. Decode reads each string with
 * ReadSplitString, which uses PartEndAtOrAfter to find where a part ends and the next part's
 * option byte sits.
 */
#include "kerfpilot/xls/biffsst.h"

#include <algorithm>
#include <cstring>

#include "kerfpilot/xls/bytecodec.h"

namespace {

// A string is never cut in its header: with fewer bytes left in a part, it starts the next one.
constexpr std::uint32_t kMinRoomToCut = 12;
// A continuing part gives one byte to its option byte; wide pieces give up one byte more, so that
// they hold whole code units.
constexpr std::uint32_t kNarrowPartChars = CBiffRecord::kMaxPartData - 1;
constexpr std::uint32_t kWidePartChars = CBiffRecord::kMaxPartData - 2;

}  // namespace

std::uint32_t CBiffSst::DataSize() {
    // Also caches the size in dataSize.
    return dataSize = LayOut(nullptr);
}

void CBiffSst::Fields(CBiffFields& fields) {
    // The two counts fill bytes 0 to 7, which is why LayOut and Decode both start the strings at
    // 8.
    fields(0, totalCount);
    fields(4, uniqueCount);
}

void CBiffSst::Encode() {
    CBiffRecord::Encode();
    // The strings follow the counts that the base Encode has written.
    LayOut(data.data());
}

std::uint32_t CBiffSst::LayOut(char* out) {
    continueOffsets.clear();
    std::uint32_t size = 8;
    // partEnd is the offset where the current part's data ends.
    std::uint32_t partEnd = kMaxPartData;
    std::vector<char> cutString;
    for (const CBiffLongString& string : strings) {
        auto charBytes = static_cast<std::uint32_t>(string.CharBytes());
        // Example: with 10 bytes left in a part and a 20-byte string, 23 does not fit and 10 is
        // below kMinRoomToCut, so a new part opens at size.
        if (size + 3 + charBytes > partEnd && partEnd - size < kMinRoomToCut) {
            continueOffsets.push_back(size);
            partEnd = size + kMaxPartData;
        }
        if (size + 3 + charBytes <= partEnd) {
            if (out != nullptr) {
                string.Write(out + size);
            }
            size += 3 + charBytes;
            continue;
        }
        // Cut: the head fills this part; the rest follows in parts that each open with the
        // option byte. UTF-16 pieces hold whole code units.
        const bool wide = string.IsWide();
        // Example: 100 bytes of room is even, so the part ends one byte early. That leaves the
        // header plus 96 character bytes, or 48 code units.
        if (wide && (partEnd - size) % 2 == 0) {
            --partEnd;
        }
        continueOffsets.push_back(partEnd);
        if (out != nullptr) {
            cutString.resize(string.Size());
            string.Write(cutString.data());
            std::memcpy(out + size, cutString.data(), partEnd - size);
        }
        std::uint32_t source = partEnd - size;
        // Example: 100 bytes of room and a 200-character narrow string give a head of 3 header
        // bytes plus 97 characters, with 103 left for later parts.
        charBytes -= source - 3;
        size = partEnd;
        const std::uint32_t capacity = wide ? kWidePartChars : kNarrowPartChars;
        while (true) {
            const std::uint32_t piece = std::min(charBytes, capacity);
            if (out != nullptr) {
                out[size] = static_cast<char>(wide ? CBiffLongString::kWide : 0);
                std::memcpy(out + size + 1, cutString.data() + source, piece);
            }
            // Later strings carry on in this part, so it becomes the current part's end.
            partEnd = size + kMaxPartData;
            size += 1 + piece;
            source += piece;
            charBytes -= piece;
            if (charBytes == 0) {
                break;
            }
            // The piece filled its part and characters remain, so another part opens here.
            continueOffsets.push_back(size);
        }
    }
    return size;
}

bool CBiffSst::Decode() {
    if (!CBiffRecord::Decode()) {
        return false;
    }
    strings.clear();
    // Every string takes at least its 3-byte header, whatever the count claims.
    strings.reserve(std::min<std::size_t>(uniqueCount, (data.size() - 8) / 3));
    std::size_t position = 8;
    for (std::uint32_t i = 0; i < uniqueCount; ++i) {
        CBiffLongString string;
        if (!ReadSplitString(position, string)) {
            return false;
        }
        strings.push_back(std::move(string));
    }
    return true;
}

std::size_t CBiffSst::PartEndAtOrAfter(std::size_t position) const {
    // Relies on continueOffsets ascending. Returns the first boundary at or after position, or the
    // end of data when none is left.
    const auto next = std::lower_bound(continueOffsets.begin(), continueOffsets.end(), position);
    return next == continueOffsets.end() ? data.size() : *next;
}

// The header and runs or phonetic data are read across part boundaries as they stand; only the
// characters carry an option byte at the start of each further part.
bool CBiffSst::ReadSplitString(std::size_t& position, CBiffLongString& string) const {
    // The length and flags bytes must all be present.
    if (position > data.size() || data.size() - position < 3) {
        return false;
    }
    string.flags = static_cast<std::uint8_t>(data[position + 2]);
    std::size_t cursor = position + string.HeaderSize();
    std::size_t width = string.IsWide() ? 2 : 1;
    std::uint16_t remaining = 0;
    GetLE(data, remaining, position);
    std::size_t partEnd = PartEndAtOrAfter(cursor);
    std::size_t count =
        std::min<std::size_t>(remaining, (std::max(partEnd, cursor) - cursor) / width);
    if (string.ReadHead(BiffBytes(data).subspan(position), count, remaining) == 0) {
        return false;
    }
    cursor += count * width;
    remaining = static_cast<std::uint16_t>(remaining - count);
    while (remaining > 0) {
        // Characters remain but no further part exists, so the string is truncated.
        if (partEnd >= data.size()) {
            return false;
        }
        const auto optionByte = static_cast<std::uint8_t>(data[partEnd]);
        cursor = partEnd + 1;
        // Each part's option byte sets its own width, so a string may switch between narrow and
        // wide pieces.
        width = (optionByte & CBiffLongString::kWide) != 0 ? 2 : 1;
        partEnd = PartEndAtOrAfter(cursor);
        count = std::min<std::size_t>(remaining, (partEnd - cursor) / width);
        string.AppendChars(optionByte, BiffBytes(data).subspan(cursor, count * width), count);
        cursor += count * width;
        remaining = static_cast<std::uint16_t>(remaining - count);
    }
    // Computed in 64 bits so the run and phonetic sizes cannot overflow before the bounds check.
    const std::uint64_t trailing = 4ull * string.richRuns + string.phoneticSize;
    if (data.size() - cursor < trailing) {
        return false;
    }
    position = cursor + trailing;
    return true;
}
