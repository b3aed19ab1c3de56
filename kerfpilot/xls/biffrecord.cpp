/*
 * Reads and writes BIFF8 records, each a 4-byte header of code and data length followed by data,
 * with CONTINUE records carrying data beyond one part. Read joins the parts into one buffer and
 * remembers where each CONTINUE part began; Decode and Encode run the subclass's Fields list over
 * that buffer; Write re-encodes, then splits the data again at the remembered offsets while they
 * still fit, else every kMaxPartData bytes. The string classes keep text in 8 bits only while it
 * is ASCII.
 */
#include "kerfpilot/xls/biffrecord.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/text/encoding.h"

namespace {

bool IsAscii(std::string_view s) {
    return std::none_of(s.begin(), s.end(), [](char c) { return (c & 0x80) != 0; });
}

// BIFF8 8-bit characters are Latin-1 code units: each widens to the UTF-16 unit of equal value.
std::u16string WidenLatin1(std::string_view bytes) {
    std::u16string wide(bytes.size(), u'\0');
    std::transform(bytes.begin(), bytes.end(), wide.begin(),
                   [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
    return wide;
}

// At most `limit` units, never ending inside a surrogate pair.
std::u16string_view CutUtf16(std::u16string_view s, std::size_t limit) {
    if (s.size() <= limit) {
        return s;
    }
    // Only a high surrogate as the last kept unit is dropped: with limit 255 and a high surrogate
    // at index 254, 254 units are kept.
    const bool endsInPair = limit > 0 && s[limit - 1] >= 0xD800 && s[limit - 1] <= 0xDBFF;
    return s.substr(0, endsInPair ? limit - 1 : limit);
}

std::u16string ReadUnits(const char* at, std::size_t count) {
    std::u16string units(count, u'\0');
    GetLE(at, units.data(), 0, static_cast<unsigned>(count));
    return units;
}

}  // namespace

CBiffRecord::CBiffRecord(std::uint16_t recordCode, std::uint32_t defaultDataSize)
    : CBiffRecord(recordCode, defaultDataSize, defaultDataSize) {}

CBiffRecord::CBiffRecord(std::uint16_t recordCode, std::uint32_t defaultDataSize,
                         std::uint32_t fixedSize)
    : code(recordCode),
      dataSize(defaultDataSize),
      recordSize(defaultDataSize + 4),
      fixedDataSize(fixedSize) {}

void CBiffFields::operator()(std::size_t offset, double& value) {
    // The double travels as its 64-bit pattern so that the integral overload handles byte order;
    // on a write the round trip leaves the value unchanged.
    auto bits = std::bit_cast<std::uint64_t>(value);
    (*this)(offset, bits);
    value = std::bit_cast<double>(bits);
}

bool CBiffRecord::Decode() {
    if (data.size() < fixedDataSize) {
        return false;
    }
    CBiffFields fields(data, true);
    Fields(fields);
    return true;
}

void CBiffRecord::Encode() {
    CBiffFields fields(data, false);
    Fields(fields);
}

int PeekRecordCode(BiffBytes stream, std::size_t offset) {
    // The offset test comes first so that the subtraction cannot wrap: with 10 bytes and offset 7
    // only 3 are left, giving -1.
    if (offset > stream.size() || stream.size() - offset < 4) {
        return -1;
    }
    std::uint16_t value = 0;
    GetLE(stream.data(), value, offset);
    return value;
}

std::size_t SkipRecord(BiffBytes stream, std::size_t offset) {
    CBiffRecord skipped;
    return skipped.Read(stream.subspan(offset));
}

std::size_t CBiffRecord::Read(BiffBytes stream) {
    if (PeekRecordCode(stream, 0) < 0) {
        return 0;
    }
    std::uint16_t partSize = 0;
    GetLE(stream.data(), code, 0);
    GetLE(stream.data(), partSize, 2);
    if (stream.size() - 4 < partSize) {
        return 0;
    }
    data.assign(stream.data() + 4, stream.data() + 4 + partSize);
    dataSize = partSize;
    recordSize = partSize + 4;
    continueOffsets.clear();
    // Each following record coded 0x003C is another part, its offset taken in data coordinates
    // before appending. A first part of 8224 bytes and a continue of 100 give continueOffsets
    // {8224}, dataSize 8324 and recordSize 8332.
    while (PeekRecordCode(stream, recordSize) == kContinueCode) {
        GetLE(stream.data(), partSize, recordSize + 2);
        if (stream.size() - recordSize - 4 < partSize) {
            return 0;
        }
        const char* part = stream.data() + recordSize + 4;
        continueOffsets.push_back(dataSize);
        data.insert(data.end(), part, part + partSize);
        dataSize += partSize;
        recordSize += partSize + 4;
    }
    return Decode() ? recordSize : 0;
}

std::size_t CBiffRecord::Write(char* out) {
    dataSize = DataSize();
    // DataSize may be overridden to compute the size from the fields; the buffer is resized to it
    // so that Encode writes inside it.
    data.resize(dataSize);
    Encode();
    std::size_t written = 0;
    std::uint32_t begin = 0;
    const std::vector<std::uint32_t> starts = PartStarts();
    // One part more than there are starts: the first carries the record's code, the rest the
    // CONTINUE code. 20000 data bytes without usable stored offsets give starts {8224, 16448},
    // parts of 8224, 8224 and 3552 bytes, and 20012 bytes written.
    for (std::size_t part = 0; part <= starts.size(); ++part) {
        const std::uint32_t end = part < starts.size() ? starts[part] : dataSize;
        PutLE(out, part == 0 ? code : kContinueCode, written);
        PutLE(out, static_cast<std::uint16_t>(end - begin), written + 2);
        std::copy(data.begin() + begin, data.begin() + end, out + written + 4);
        written += 4 + end - begin;
        begin = end;
    }
    return written;
}

std::uint32_t CBiffRecord::DataSize() {
    return dataSize;
}

std::uint32_t CBiffRecord::RecordSize() {
    dataSize = DataSize();
    recordSize = PartsSize();
    return recordSize;
}

std::uint32_t CBiffRecord::PartsSize() const {
    return dataSize + 4 * static_cast<std::uint32_t>(PartStarts().size() + 1);
}

// The stored part offsets while they still describe the data (a record changed after it was read
// may have outgrown them); otherwise a new part every kMaxPartData bytes.
std::vector<std::uint32_t> CBiffRecord::PartStarts() const {
    std::uint32_t previous = 0;
    // An empty offset list is never reused: a record read as one part is split afresh, which for
    // data up to 8224 bytes gives no starts.
    bool storedFit = !continueOffsets.empty();
    for (std::size_t i = 0; storedFit && i <= continueOffsets.size(); ++i) {
        const std::uint32_t next = i < continueOffsets.size() ? continueOffsets[i] : dataSize;
        // Every part, the last one up to dataSize included, must not run backwards and must fit
        // the 16-bit length field; offsets {8224} with data grown to 80000 leave a last part of
        // 71776 bytes, so the regular split is used.
        storedFit = next >= previous && next - previous <= 0xFFFF;
        previous = next;
    }
    if (storedFit) {
        return continueOffsets;
    }
    std::vector<std::uint32_t> starts;
    for (std::uint32_t start = kMaxPartData; start < dataSize; start += kMaxPartData) {
        starts.push_back(start);
    }
    return starts;
}

// ---- CBiffShortString ----

std::size_t CBiffShortString::Read(BiffBytes bytes) {
    if (bytes.size() < 2) {
        return 0;
    }
    const std::size_t length = static_cast<unsigned char>(bytes[0]);
    const std::uint8_t flags = static_cast<unsigned char>(bytes[1]);
    // Any nonzero flags byte means 2-byte units: length 3 with flags 1 takes 6 character bytes and
    // Read returns 8.
    const std::size_t charBytes = flags != 0 ? 2 * length : length;
    if (bytes.size() - 2 < charBytes) {
        return 0;
    }
    const std::string_view narrow(bytes.data() + 2, charBytes);
    if (flags != 0) {
        SetWideText(ReadUnits(narrow.data(), length));
        unicode = flags;
    } else if (IsAscii(narrow)) {
        SetText(narrow);
    } else {
        // An 8-bit text with any byte of 0x80 or above is widened as Latin-1, so only ASCII stays
        // narrow.
        SetWideText(WidenLatin1(narrow));
    }
    return 2 + charBytes;
}

std::size_t CBiffShortString::Write(char* out) const {
    const std::size_t length = Length();
    out[0] = static_cast<char>(length);
    out[1] = static_cast<char>(unicode);
    if (IsWide()) {
        PutLE(out, wideText.data(), 2, static_cast<unsigned>(length));
    } else {
        std::memcpy(out + 2, text.data(), length);
    }
    return Size();
}

std::size_t CBiffShortString::Size() const {
    return 2 + (IsWide() ? 2 : 1) * Length();
}

std::size_t CBiffShortString::Length() const {
    return IsWide() ? wideText.size() : text.size();
}

void CBiffShortString::SetText(std::string_view utf8) {
    if (!IsAscii(utf8)) {
        SetWideText(text::Utf8ToUtf16(utf8));
        return;
    }
    Clear();
    // For ASCII, bytes and characters agree, so the cut falls at 255 characters; other text is cut
    // in UTF-16 units by SetWideText.
    text = utf8.substr(0, kMaxChars);
}

void CBiffShortString::SetWideText(std::u16string_view utf16) {
    Clear();
    unicode = 1;
    wideText = CutUtf16(utf16, kMaxChars);
}

void CBiffShortString::Clear() {
    wideText.clear();
    text.clear();
    unicode = 0;
}

std::string CBiffShortString::Utf8() const {
    return IsWide() ? text::Utf16ToUtf8(wideText) : text;
}

std::u16string CBiffShortString::Utf16() const {
    return IsWide() ? wideText : WidenLatin1(text);
}

// ---- CBiffLongString ----

std::size_t CBiffLongString::HeaderSize() const {
    // Count and flags take 3 bytes, a run count 2 more and a phonetic size 4 more: flags 0x0D give
    // 9.
    return 3 + ((flags & kRichText) != 0 ? 2 : 0) + ((flags & kPhonetic) != 0 ? 4 : 0);
}

std::size_t CBiffLongString::ReadHead(BiffBytes bytes, std::size_t charsInPart,
                                      std::uint16_t& totalChars) {
    if (bytes.size() < 3) {
        return 0;
    }
    GetLE(bytes.data(), totalChars, 0);
    flags = static_cast<std::uint8_t>(bytes[2]);
    richRuns = 0;
    phoneticSize = 0;
    wideChars.clear();
    chars.clear();
    const std::size_t header = HeaderSize();
    const std::size_t charBytes = charsInPart * (IsWide() ? 2 : 1);
    // A part count beyond the header's total is rejected, and the header is checked to fit before
    // the character bytes are compared with what is left, so no subtraction wraps.
    if (charsInPart > totalChars || bytes.size() < header || bytes.size() - header < charBytes) {
        return 0;
    }
    std::size_t position = 3;
    if ((flags & kRichText) != 0) {
        position += GetLE(bytes.data(), richRuns, position);
    }
    if ((flags & kPhonetic) != 0) {
        GetLE(bytes.data(), phoneticSize, position);
    }
    AppendChars(flags, bytes.subspan(header, charBytes), charsInPart);
    return header + charBytes;
}

void CBiffLongString::AppendChars(std::uint8_t optionByte, BiffBytes bytes, std::size_t count) {
    const std::u16string units = (optionByte & kWide) != 0
                                     ? ReadUnits(bytes.data(), count)
                                     : WidenLatin1(std::string_view(bytes.data(), count));
    const bool fitsNarrow =
        std::all_of(units.begin(), units.end(), [](char16_t u) { return u < 0x80; });
    // Characters stay narrow only while the string and the new units are all ASCII; otherwise the
    // narrow ones are widened first so that order is kept: "AB" then 0xE9 gives a wide "ABé".
    if (!IsWide() && fitsNarrow) {
        chars.append(units.begin(), units.end());
        return;
    }
    PromoteToWide();
    wideChars += units;
}

void CBiffLongString::PromoteToWide() {
    if (!IsWide()) {
        wideChars = WidenLatin1(chars);
        chars.clear();
        flags |= kWide;
    }
}

std::size_t CBiffLongString::Read(BiffBytes bytes) {
    std::uint16_t count = 0;
    if (bytes.size() < 3) {
        return 0;
    }
    GetLE(bytes.data(), count, 0);
    // The header's count serves as both the characters in this part and the total, so the whole
    // string must lie in these bytes.
    const std::size_t headAndChars = ReadHead(bytes, count, count);
    // Four bytes per rich run plus the phonetic block are skipped, not kept: 2 runs and 10
    // phonetic bytes add 18. The sum is taken in 64 bits.
    const std::uint64_t trailing = 4ull * richRuns + phoneticSize;
    if (headAndChars == 0 || bytes.size() - headAndChars < trailing) {
        return 0;
    }
    return headAndChars + trailing;
}

std::size_t CBiffLongString::Write(char* out) const {
    const std::size_t length = Length();
    PutLE(out, static_cast<std::uint16_t>(length), 0);
    // Only the wide bit is written, with no run count or phonetic size, matching Size(), which
    // counts 3 header bytes and the characters.
    out[2] = static_cast<char>(flags & kWide);
    if (IsWide()) {
        PutLE(out, wideChars.data(), 3, static_cast<unsigned>(length));
    } else {
        std::memcpy(out + 3, chars.data(), length);
    }
    return Size();
}

std::size_t CBiffLongString::CharBytes() const {
    return IsWide() ? 2 * wideChars.size() : chars.size();
}

void CBiffLongString::SetText(std::string_view utf8) {
    if (!IsAscii(utf8)) {
        SetWideText(text::Utf8ToUtf16(utf8));
        return;
    }
    wideChars.clear();
    chars = utf8.substr(0, kMaxChars);
    flags = 0;
    richRuns = 0;
    phoneticSize = 0;
}

void CBiffLongString::SetWideText(std::u16string_view utf16) {
    chars.clear();
    wideChars = CutUtf16(utf16, kMaxChars);
    flags = kWide;
    richRuns = 0;
    phoneticSize = 0;
}

std::string CBiffLongString::Utf8() const {
    return IsWide() ? text::Utf16ToUtf8(wideChars) : chars;
}

std::u16string CBiffLongString::Utf16() const {
    return IsWide() ? wideChars : WidenLatin1(chars);
}
