/*
 * Gives each kept BIFF record its byte layout. A Fields method names each fixed field with its
 * offset. Records with a variable part also size it in DataSize and move it in Decode and Encode
 * after the base call. DataSize both returns the data size and stores it in dataSize. MULBLANK and
 * MULRK share one column walker, and a FORMULA reads and writes the follower and STRING records
 * behind it as one group. The RK helpers at the end convert between 30-bit RK values and integers
 * or doubles.
 */
#include "kerfpilot/xls/biffrecords.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "kerfpilot/xls/bytecodec.h"

namespace {

// A string field at `offset` up to the end of the record's data.
BiffBytes Tail(const std::vector<char>& data, std::size_t offset) {
    // Clamping the offset gives an empty span instead of an out-of-range subspan when the data
    // ends before the text, so the string's Read then gets no bytes.
    return BiffBytes(data).subspan(std::min(offset, data.size()));
}

// Six bytes: two 2-byte rows, then two 1-byte columns, the layout that ARRAY, SHRFMLA and TABLE
// share at their start.
void RangeFields(CBiffFields& fields, CBiffRange& range) {
    fields(0, range.firstRow);
    fields(2, range.lastRow);
    fields(4, range.firstColumn);
    fields(5, range.lastColumn);
}

// Raw bytes from `offset` to the end of the data.
bool ReadTail(const std::vector<char>& data, std::size_t offset, std::vector<char>& tail) {
    // The offset must not pass the end of data; it always returns true, so it only serves to chain
    // after the base Decode with &&.
    tail.assign(data.begin() + static_cast<std::ptrdiff_t>(offset), data.end());
    return true;
}

void WriteTail(std::vector<char>& data, std::size_t offset, const std::vector<char>& tail) {
    // Nothing is resized here: data must already be at least offset + tail.size() bytes long, the
    // size the record's DataSize counts.
    std::copy(tail.begin(), tail.end(), data.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Toward zero, in 64 bits so that the products below cannot overflow; a value out of range gives
// one fixed number that no product of an in-range value equals.
std::int64_t Truncate(double value) {
    constexpr double kLimit = 1e16;
    // -2^56 is a power of two and so never a multiple of 100, while in-range products are
    // multiples of 100 below 1e18 in magnitude; its own product with 100, about -7.2e18, still
    // fits in 64 bits.
    constexpr std::int64_t kOutOfRange = std::numeric_limits<std::int64_t>::min() / 128;
    // Written as a negation so that NaN, for which both comparisons are false, also takes the
    // out-of-range path.
    if (!(value > -kLimit && value < kLimit)) {
        return kOutOfRange;
    }
    return static_cast<std::int64_t>(value);
}

}  // namespace

// ---- substream and globals records ----

CBiffBof::CBiffBof(std::uint16_t type) : CBiffBof() {
    // Delegates to the default constructor for the record code and 16-byte size, then sets the
    // fixed values; only substreamType depends on the argument.
    version = 0x0600;
    substreamType = type;
    build = 6560;
    buildYear = 1997;
    historyFlags = 0x0000C0C9;
    lowestVersion = 0x00000306;
}

// Four 2-byte fields, then two 4-byte fields at 8 and 12, ending at 16.
void CBiffBof::Fields(CBiffFields& fields) {
    fields(0, version);
    fields(2, substreamType);
    fields(4, build);
    fields(6, buildYear);
    fields(8, historyFlags);
    fields(12, lowestVersion);
}

// Nine 2-byte fields back to back, ending at 18, the default data size.
void CBiffWindow1::Fields(CBiffFields& fields) {
    fields(0, horizontalPosition);
    fields(2, verticalPosition);
    fields(4, width);
    fields(6, height);
    fields(8, optionFlags);
    fields(10, activeSheet);
    fields(12, firstVisibleTab);
    fields(14, selectedSheets);
    fields(16, tabBarRatio);
}

// The 14 given to the base covers only the fixed fields; once the name is set, recordSize is
// recomputed as the data size plus the 4-byte record header.
CBiffFont::CBiffFont() : CBiffRecord(biff::kFont, 14) {
    name.SetWideText(u"Arial");
    recordSize = DataSize() + 4;
}

std::uint32_t CBiffFont::DataSize() {
    // The name follows the 14 fixed bytes.
    return dataSize = static_cast<std::uint32_t>(14 + name.Size());
}

void CBiffFont::Fields(CBiffFields& fields) {
    fields(0, height);
    fields(2, optionFlags);
    fields(4, colourIndex);
    fields(6, weight);
    fields(8, escapement);
    fields(10, underline);
    fields(11, family);
    fields(12, characterSet);
    fields(13, reserved);
}

// The name is read from byte 14 to the end of the data; a Read result of 0 fails the whole decode.
bool CBiffFont::Decode() {
    return CBiffRecord::Decode() && name.Read(Tail(data, 14)) != 0;
}

void CBiffFont::Encode() {
    CBiffRecord::Encode();
    // Writes the name straight after the fixed fields, so data must already hold 14 + name.Size()
    // bytes, the size DataSize gives.
    name.Write(data.data() + 14);
}

// borderStyles and borderColours are 4 bytes each, so fillColours sits at 18 and the record ends
// at 20.
void CBiffXf::Fields(CBiffFields& fields) {
    fields(0, fontIndex);
    fields(2, formatIndex);
    fields(4, typeAndParent);
    fields(6, alignment);
    fields(7, rotation);
    fields(8, indent);
    fields(9, usedAttributes);
    fields(10, borderStyles);
    fields(14, borderColours);
    fields(18, fillColours);
}

std::uint32_t CBiffStyle::DataSize() {
    // A built-in style holds xfIndex, builtInId and outlineLevel in 4 bytes; a user-defined one
    // holds xfIndex and then the name, e.g. 2 + 7 = 9 for a name whose Size is 7.
    return dataSize = static_cast<std::uint32_t>(IsBuiltIn() ? 4 : 2 + name.Size());
}

void CBiffStyle::Fields(CBiffFields& fields) {
    fields(0, xfIndex);
}

bool CBiffStyle::Decode() {
    if (!CBiffRecord::Decode()) {
        return false;
    }
    // xfIndex, as left by the base Decode, chooses the layout: with bit 0x8000 set, as in the
    // default, bytes 2 and 3 hold builtInId and outlineLevel; otherwise a name starts at byte 2.
    if (!IsBuiltIn()) {
        return name.Read(Tail(data, 2)) != 0;
    }
    // A built-in layout shorter than 4 bytes is refused rather than read past the end.
    if (data.size() < 4) {
        return false;
    }
    // The same BuiltInFields list runs here with true and in Encode with false, so one offset list
    // serves both directions.
    CBiffFields fields(data, true);
    BuiltInFields(fields);
    return true;
}

void CBiffStyle::Encode() {
    CBiffRecord::Encode();
    if (IsBuiltIn()) {
        CBiffFields fields(data, false);
        BuiltInFields(fields);
    } else {
        name.Write(data.data() + 2);
    }
}

void CBiffStyle::BuiltInFields(CBiffFields& fields) {
    fields(2, builtInId);
    fields(3, outlineLevel);
}

CBiffBoundSheet::CBiffBoundSheet() : CBiffRecord(biff::kBoundSheet, 6) {
    // As with the font, the default name changes the size, so recordSize is recomputed after it is
    // set, with the 4 header bytes included.
    name.SetText("Sheet1");
    recordSize = DataSize() + 4;
}

std::uint32_t CBiffBoundSheet::DataSize() {
    return dataSize = static_cast<std::uint32_t>(6 + name.Size());
}

void CBiffBoundSheet::Fields(CBiffFields& fields) {
    // bofPosition is 4 bytes, so the two 1-byte fields sit at 4 and 5 and the name at 6.
    fields(0, bofPosition);
    fields(4, visibility);
    fields(5, sheetType);
}

bool CBiffBoundSheet::Decode() {
    return CBiffRecord::Decode() && name.Read(Tail(data, 6)) != 0;
}

void CBiffBoundSheet::Encode() {
    CBiffRecord::Encode();
    name.Write(data.data() + 6);
}

std::uint32_t CBiffExtSst::DataSize() {
    // A 2-byte count, then 8 bytes per bucket: a 4-byte position, a 2-byte offset and 2 reserved
    // bytes.
    return dataSize = static_cast<std::uint32_t>(2 + 8 * buckets.size());
}

void CBiffExtSst::Fields(CBiffFields& fields) {
    fields(0, stringsPerBucket);
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        fields(2 + 8 * i, buckets[i].position);
        fields(6 + 8 * i, buckets[i].offset);
        fields(8 + 8 * i, buckets[i].reserved);
    }
}

bool CBiffExtSst::Decode() {
    // Fields walks buckets.size() entries, so the vector is sized from the data before the base
    // decode; 18 bytes give (18 - 2) / 8 = 2 buckets, fewer than 2 bytes give none, and a
    // remainder below 8 bytes is ignored.
    buckets.resize(data.size() < 2 ? 0 : (data.size() - 2) / 8);
    return CBiffRecord::Decode();
}

std::uint32_t CBiffIndex::DataSize() {
    return dataSize = static_cast<std::uint32_t>(16 + 4 * dbCellPositions.size());
}

void CBiffIndex::Fields(CBiffFields& fields) {
    fields(0, reserved0);
    fields(4, firstRow);
    fields(8, lastRowPlus1);
    fields(12, reserved1);
}

bool CBiffIndex::Decode() {
    // One entry per block of 32 rows; a sheet has at most 65536 rows.
    constexpr std::int64_t kMaxBlocks = 65536 / 32;
    if (!CBiffRecord::Decode()) {
        return false;
    }
    // Signed 64-bit arithmetic keeps lastRowPlus1 <= firstRow from wrapping; rows 0 to 99
    // (firstRow 0, lastRowPlus1 100) give 99 / 32 + 1 = 4 blocks, and an empty range gives -1 / 32
    // + 1 = 1.
    const std::int64_t blocks = (std::int64_t{lastRowPlus1} - firstRow - 1) / 32 + 1;
    dbCellPositions.assign(
        static_cast<std::size_t>(std::clamp<std::int64_t>(blocks, 1, kMaxBlocks)), 0);
    // Only the positions the data holds are read; the rest stay 0, and bytes past the block count
    // are ignored.
    const std::size_t stored = std::min(dbCellPositions.size(), (data.size() - 16) / 4);
    for (std::size_t i = 0; i < stored; ++i) {
        GetLE(data, dbCellPositions[i], 16 + 4 * i);
    }
    return true;
}

void CBiffIndex::Encode() {
    CBiffRecord::Encode();
    // Writes every position from byte 16, so data must be 16 + 4 bytes per position, as DataSize
    // counts.
    PutLE(data, dbCellPositions.data(), 16, static_cast<unsigned>(dbCellPositions.size()));
}

void CBiffDimensions::Fields(CBiffFields& fields) {
    fields(0, firstRow);
    fields(4, lastRowPlus1);
    fields(8, firstColumn);
    fields(10, lastColumnPlus1);
    fields(12, reserved);
}

void CBiffRow::Fields(CBiffFields& fields) {
    fields(0, row);
    fields(2, firstColumn);
    fields(4, lastColumnPlus1);
    fields(6, height);
    fields(8, reserved0);
    fields(10, reserved1);
    fields(12, optionFlags);
}

std::uint32_t CBiffDbCell::DataSize() {
    // A 4-byte firstRowOffset, then 2 bytes per row offset.
    return dataSize = static_cast<std::uint32_t>(4 + 2 * rowOffsets.size());
}

void CBiffDbCell::Fields(CBiffFields& fields) {
    fields(0, firstRowOffset);
}

bool CBiffDbCell::Decode() {
    if (!CBiffRecord::Decode()) {
        return false;
    }
    // The count comes from the bytes after the first 4, and an odd last byte is dropped, e.g. 11
    // bytes give 3 offsets.
    rowOffsets.resize((data.size() - 4) / 2);
    GetLE(data, rowOffsets.data(), 4, static_cast<unsigned>(rowOffsets.size()));
    return true;
}

void CBiffDbCell::Encode() {
    CBiffRecord::Encode();
    PutLE(data, rowOffsets.data(), 4, static_cast<unsigned>(rowOffsets.size()));
}

void CBiffWindow2::Fields(CBiffFields& fields) {
    fields(0, optionFlags);
    fields(2, firstVisibleRow);
    fields(4, firstVisibleColumn);
    fields(6, gridColourIndex);
    fields(8, reserved0);
    fields(10, previewZoom);
    fields(12, normalZoom);
    fields(14, reserved1);
}

// ---- cell records ----

void CBiffCell::Fields(CBiffFields& fields) {
    // Derived cell records call this first and put their own fields from byte 6.
    fields(0, row);
    fields(2, column);
    fields(4, xf);
}

void CBiffBoolErr::Fields(CBiffFields& fields) {
    CBiffCell::Fields(fields);
    // Two single bytes at 6 and 7 close the 8-byte record.
    fields(6, value);
    fields(7, isError);
}

void CBiffLabelSst::Fields(CBiffFields& fields) {
    CBiffCell::Fields(fields);
    // A 4-byte index, so the record ends at 10.
    fields(6, sstIndex);
}

// The text is an XLUnicodeString: character count, a flags byte of which only the width counts,
// the characters. RSTRING follows it with a count of 4-byte formatting runs.
bool CBiffTextCell::Decode() {
    if (!CBiffRecord::Decode()) {
        return false;
    }
    std::uint16_t count = 0;
    GetLE(data, count, 6);
    // The text is reset because AppendChars adds to it; masking leaves kWide as the only flag
    // kept.
    text = CBiffLongString();
    text.flags = data[8] & CBiffLongString::kWide;
    // Five wide characters take 10 bytes, so the data must hold at least 9 + 10 = 19.
    const std::size_t charBytes = std::size_t{count} * (text.IsWide() ? 2 : 1);
    if (data.size() - 9 < charBytes) {
        return false;
    }
    text.AppendChars(text.flags, BiffBytes(data).subspan(9, charBytes), count);
    // LABEL ends with the characters; only RSTRING goes on to check its runs.
    if (code != biff::kRString) {
        return true;
    }
    const std::size_t runsAt = 9 + charBytes;
    std::uint16_t runs = 0;
    if (data.size() - runsAt < 2) {
        return false;
    }
    GetLE(data, runs, runsAt);
    // The runs must fit in the remaining bytes but are not copied; e.g. 3 runs need 12 bytes after
    // the 2-byte count.
    return data.size() - runsAt - 2 >= 4u * runs;
}

std::uint32_t CBiffTextCell::DataSize() {
    // The fixed part and the characters, plus, for RSTRING, a 2-byte run count that Encode writes
    // as 0.
    return static_cast<std::uint32_t>(RunsOffset() + (code == biff::kRString ? 2 : 0));
}

void CBiffTextCell::Encode() {
    CBiffRecord::Encode();
    // Written from byte 6, in the same layout Decode reads: count, flags, then characters, ending
    // at RunsOffset.
    text.Write(data.data() + 6);
    if (code == biff::kRString) {
        // The run count is written as 0, so an encoded RSTRING carries no runs.
        PutLE(data, std::uint16_t{0}, RunsOffset());
    }
}

void CBiffNumber::Fields(CBiffFields& fields) {
    CBiffCell::Fields(fields);
    // The 8-byte double fills bytes 6 to 13.
    fields(6, value);
}

void CBiffRk::Fields(CBiffFields& fields) {
    CBiffCell::Fields(fields);
    fields(6, rk);
}

// MULBLANK and MULRK: row, first column, one entry per column, the last column in the last two
// bytes.
namespace {

template <typename Entry, typename EntryFields>
bool DecodeColumns(std::vector<char>& data, std::uint16_t firstColumn, std::uint16_t& lastColumn,
                   std::vector<Entry>& entries, std::size_t entrySize, EntryFields entryFields) {
    // The entry count comes from lastColumn, not from the data size, and is checked against the
    // data: row, first column and last column take 6 bytes, so firstColumn 2 and lastColumn 4 in a
    // MULRK need 6 + 6 * 3 = 24 bytes.
    GetLE(data, lastColumn, data.size() - 2);
    // A last column before the first, or entries that would run past the data, fail the decode
    // before anything is resized.
    if (lastColumn < firstColumn ||
        6 + entrySize * (std::size_t{lastColumn} - firstColumn + 1) > data.size()) {
        return false;
    }
    entries.resize(lastColumn - firstColumn + 1u);
    CBiffFields fields(data, true);
    // Entries start at byte 4, entrySize apart: 4, 10 and 16 in the MULRK example.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entryFields(fields, 4 + entrySize * i, entries[i]);
    }
    return true;
}

template <typename Entry, typename EntryFields>
void EncodeColumns(std::vector<char>& data, std::uint16_t lastColumn, std::vector<Entry>& entries,
                   std::size_t entrySize, EntryFields entryFields) {
    // data must already be 6 + entrySize * entries.size() bytes, so that the last two bytes are
    // where DecodeColumns looks.
    CBiffFields fields(data, false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entryFields(fields, 4 + entrySize * i, entries[i]);
    }
    // lastColumn is written as held, not derived from the entry count; Decode derives the count
    // from it, so the two must agree for the record to read back the same.
    fields(data.size() - 2, lastColumn);
}

void XfFields(CBiffFields& fields, std::size_t offset, std::uint16_t& xf) {
    // One 2-byte XF index per column.
    fields(offset, xf);
}

void XfRkFields(CBiffFields& fields, std::size_t offset, CBiffXfRk& entry) {
    // A 2-byte XF, then a 4-byte RK, 6 bytes per column.
    fields(offset, entry.xf);
    fields(offset + 2, entry.rk);
}

}  // namespace

std::uint32_t CBiffMulBlank::DataSize() {
    // Row, first column and last column take 6 bytes, plus one 2-byte XF per column.
    return dataSize = static_cast<std::uint32_t>(6 + 2 * xfs.size());
}

void CBiffMulBlank::Fields(CBiffFields& fields) {
    fields(0, row);
    fields(2, firstColumn);
}

bool CBiffMulBlank::Decode() {
    // Runs after the base decode, since DecodeColumns uses firstColumn for its bounds.
    return CBiffRecord::Decode() && DecodeColumns(data, firstColumn, lastColumn, xfs, 2, XfFields);
}

void CBiffMulBlank::Encode() {
    CBiffRecord::Encode();
    EncodeColumns(data, lastColumn, xfs, 2, XfFields);
}

std::uint32_t CBiffMulRk::DataSize() {
    // The same 6 bytes, plus 6 per column.
    return dataSize = static_cast<std::uint32_t>(6 + 6 * cells.size());
}

void CBiffMulRk::Fields(CBiffFields& fields) {
    fields(0, row);
    fields(2, firstColumn);
}

bool CBiffMulRk::Decode() {
    return CBiffRecord::Decode() &&
           DecodeColumns(data, firstColumn, lastColumn, cells, 6, XfRkFields);
}

void CBiffMulRk::Encode() {
    CBiffRecord::Encode();
    EncodeColumns(data, lastColumn, cells, 6, XfRkFields);
}

// ---- formulas and their followers ----

std::uint32_t CBiffFormulaBytes::DataSize() {
    // fixedSize_ is also the constructor's default size, so the formula bytes follow the fixed
    // fields directly.
    return dataSize = static_cast<std::uint32_t>(fixedSize_ + formulaBytes.size());
}

bool CBiffFormulaBytes::Decode() {
    // Everything after the fixed part is taken as formula bytes.
    return CBiffRecord::Decode() && ReadTail(data, fixedSize_, formulaBytes);
}

void CBiffFormulaBytes::Encode() {
    CBiffRecord::Encode();
    WriteTail(data, fixedSize_, formulaBytes);
}

void CBiffArray::Fields(CBiffFields& fields) {
    // The range takes 0 to 5, then this record's fields follow, 12 bytes fixed as the constructor
    // passes.
    RangeFields(fields, range);
    fields(6, optionFlags);
    fields(8, reserved);
}

void CBiffShrFmla::Fields(CBiffFields& fields) {
    // The range, then a 2-byte useCount at 6, 8 bytes fixed.
    RangeFields(fields, range);
    fields(6, useCount);
}

void CBiffTable::Fields(CBiffFields& fields) {
    // Five 2-byte fields from 6 give the 16 bytes passed to the base.
    RangeFields(fields, range);
    fields(6, optionFlags);
    fields(8, rowInputRow);
    fields(10, rowInputColumn);
    fields(12, columnInputRow);
    fields(14, columnInputColumn);
}

std::u16string CBiffString::CodeUnits() const {
    // Half the data size in code units, read little-endian from byte 0; an odd last byte is left
    // out, e.g. 7 bytes give 3 units.
    std::u16string units(data.size() / 2, u'\0');
    GetLE(data, units.data(), 0, static_cast<unsigned>(units.size()));
    return units;
}

CBiffRecord* CBiffFormula::Follower() {
    // The follower is chosen only by followerCode, so Write and RecordSize include the same record
    // that Read found.
    switch (followerCode) {
        case biff::kArray:
            return &array;
        case biff::kShrFmla:
            return &shrFmla;
        case biff::kShrFmlaOld:
            return &shrFmlaOld;
        case biff::kTable:
            return &table;
        default:
            return nullptr;
    }
}

std::size_t CBiffFormula::Read(BiffBytes stream) {
    // The group is all or nothing: any part that fails to read makes the whole read return 0.
    std::size_t consumed = CBiffRecord::Read(stream);
    if (consumed == 0) {
        return 0;
    }
    // A next code that names none of the four followers resets followerCode to kNoFollower.
    followerCode = PeekRecordCode(stream, consumed);
    CBiffRecord* follower = Follower();
    if (follower == nullptr) {
        followerCode = kNoFollower;
    } else {
        const std::size_t followerSize = follower->Read(stream.subspan(consumed));
        if (followerSize == 0) {
            return 0;
        }
        consumed += followerSize;
    }
    // Reset so that a STRING from an earlier read does not survive; empty data later means no
    // STRING is written.
    string = CBiffString();
    if (PeekRecordCode(stream, consumed) == biff::kString) {
        const std::size_t stringSize = string.Read(stream.subspan(consumed));
        if (stringSize == 0) {
            return 0;
        }
        consumed += stringSize;
    }
    // The total covers every part read, e.g. a 30-byte FORMULA, a 20-byte SHRFMLA and a 12-byte
    // STRING give 62.
    return consumed;
}

std::size_t CBiffFormula::Write(char* out) {
    std::size_t written = CBiffRecord::Write(out);
    if (CBiffRecord* follower = Follower()) {
        written += follower->Write(out + written);
    }
    // The STRING goes out only when its data is non-empty, so a STRING read with no data is not
    // written back.
    if (!string.data.empty()) {
        written += string.Write(out + written);
    }
    return written;
}

std::uint32_t CBiffFormula::DataSize() {
    // A fixed 18 bytes (cell fields, 8-byte result, option flags and reserved), then the formula
    // bytes.
    return dataSize = static_cast<std::uint32_t>(18 + formulaBytes.size());
}

std::uint32_t CBiffFormula::RecordSize() {
    // Adds the same parts that Write emits, so a buffer sized from this holds the whole group.
    std::uint32_t size = CBiffRecord::RecordSize();
    if (CBiffRecord* follower = Follower()) {
        size += follower->RecordSize();
    }
    if (!string.data.empty()) {
        size += string.RecordSize();
    }
    return size;
}

void CBiffFormula::Fields(CBiffFields& fields) {
    CBiffCell::Fields(fields);
    // The result is kept as 8 raw bytes, not interpreted here.
    fields(6, result);
    fields(14, optionFlags);
    fields(16, reserved);
}

bool CBiffFormula::Decode() {
    // The formula bytes run from byte 18 to the end of the data.
    return CBiffRecord::Decode() && ReadTail(data, 18, formulaBytes);
}

void CBiffFormula::Encode() {
    CBiffRecord::Encode();
    WriteTail(data, 18, formulaBytes);
}

// ---- RK numbers ----

bool RkIsInteger(std::uint32_t rk) {
    return (rk & 2) != 0;
}

// The x100 bit divides: an exact division gives back the value the writer scaled, where a
// multiplication by 0.01 can land one unit below it.
int RkToInt(std::uint32_t rk) {
    // Shifting the signed value keeps the sign of the 30-bit integer, so IntToRk(-5) comes back as
    // -5; with bit 0 set the division truncates toward zero, so 1234 gives 12.
    const int value = static_cast<std::int32_t>(rk) >> 2;
    return (rk & 1) != 0 ? value / 100 : value;
}

double RkToDouble(std::uint32_t rk) {
    // The 30 bits become the top of the double and the low 34 bits are zero: rk 0x3FF00000 gives
    // 1.0.
    const double value = std::bit_cast<double>(std::uint64_t{rk & 0xFFFFFFFCu} << 32);
    return (rk & 1) != 0 ? value / 100 : value;
}

std::uint32_t IntToRk(int value) {
    // Shifting as unsigned keeps the top bits from overflowing a signed int; only values from
    // -2^29 to 2^29 - 1 come back unchanged through RkToInt.
    return (static_cast<std::uint32_t>(value) << 2) | 2;
}

std::uint32_t DoubleToRk(double value) {
    std::uint32_t scaled = 0;
    // Scales when the value has a nonzero fraction at two decimals: for 1.5, 1 * 100 = 100 differs
    // from 150, so 150.0 is stored with bit 0; for 3.0 both sides are 300 and nothing is scaled.
    if (Truncate(value) * 100 != Truncate(value * 100)) {
        value *= 100;
        scaled = 1;
    }
    // Keeps bits 34 to 63 of the double in bits 2 to 31 and drops the low 34 bits; 150.0
    // (0x4062C00000000000) gives 0x4062C000, or 0x4062C001 with the scale bit, which RkToDouble
    // turns back into 1.5.
    const std::int64_t bits = std::bit_cast<std::int64_t>(value);
    return (static_cast<std::uint32_t>(bits >> 34) << 2) | scaled;
}

bool HasTwoDecimals(double value) {
    // True when the third and fourth decimals are zero: 1.25 gives 125 * 100 = 12500 against
    // 12500, while 2.125 gives 21200 against 21250.
    return Truncate(value * 100) * 100 == Truncate(value * 10000);
}
