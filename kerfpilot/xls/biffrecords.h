/*
 * Declares one class per kept record, each passing its record code and default data size to
 * CBiffRecord. Fixed layouts need only a Fields override, while records with a string, a list or
 * raw formula bytes also override DataSize, Decode and Encode. CBiffCell and CBiffFormulaBytes let
 * their subclasses share the leading cell fields and the layout of a fixed part followed by raw
 * bytes. CBiffFormula owns one instance of each possible follower and reads or writes the one
 * named by followerCode, together with an optional STRING. ReadSubstream walks one BOF-to-EOF
 * substream and hands each record to a caller's callback.
 */
#pragma once
// The BIFF8 records that the workbook keeps, with the defaults of a new workbook, and the RK
// number conversions of the cell records.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "kerfpilot/xls/biffrecord.h"

namespace biff {
constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kWindow1 = 0x003D;
constexpr std::uint16_t kFont = 0x0031;
constexpr std::uint16_t kXf = 0x00E0;
constexpr std::uint16_t kStyle = 0x0293;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kSst = 0x00FC;
constexpr std::uint16_t kExtSst = 0x00FF;
constexpr std::uint16_t kIndex = 0x020B;
constexpr std::uint16_t kDimensions = 0x0200;
constexpr std::uint16_t kRow = 0x0208;
constexpr std::uint16_t kDbCell = 0x00D7;
constexpr std::uint16_t kWindow2 = 0x023E;
constexpr std::uint16_t kBlank = 0x0201;
constexpr std::uint16_t kBoolErr = 0x0205;
constexpr std::uint16_t kLabelSst = 0x00FD;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kRString = 0x00D6;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kRk = 0x027E;
constexpr std::uint16_t kMulBlank = 0x00BE;
constexpr std::uint16_t kMulRk = 0x00BD;
constexpr std::uint16_t kFormula = 0x0006;
constexpr std::uint16_t kArray = 0x0221;
constexpr std::uint16_t kShrFmla = 0x04BC;
constexpr std::uint16_t kShrFmlaOld = 0x00BC;
constexpr std::uint16_t kTable = 0x0036;
constexpr std::uint16_t kString = 0x0207;

constexpr std::uint16_t kSubstreamGlobals = 0x0005;
constexpr std::uint16_t kSubstreamWorksheet = 0x0010;
}  // namespace biff

class CBiffBof : public CBiffRecord {
public:
    // The 16 bytes end with lowestVersion at offset 12; fields stay 0 until set or decoded.
    CBiffBof() : CBiffRecord(biff::kBof, 16) {}
    // The values this library writes for a substream of the given type.
    explicit CBiffBof(std::uint16_t substreamType);

    std::uint16_t version = 0;
    std::uint16_t substreamType = 0;
    std::uint16_t build = 0;
    std::uint16_t buildYear = 0;
    std::uint32_t historyFlags = 0;
    std::uint32_t lowestVersion = 0;

protected:
    void Fields(CBiffFields& fields) override;
};

class CBiffEof : public CBiffRecord {
public:
    // EOF carries no data, only the record header.
    CBiffEof() : CBiffRecord(biff::kEof, 0) {}
};

class CBiffWindow1 : public CBiffRecord {
public:
    CBiffWindow1() : CBiffRecord(biff::kWindow1, 18) {}

    std::uint16_t horizontalPosition = 120;
    std::uint16_t verticalPosition = 120;
    std::uint16_t width = 15135;
    std::uint16_t height = 9300;
    std::uint16_t optionFlags = 0x0038;
    std::uint16_t activeSheet = 0;
    std::uint16_t firstVisibleTab = 0;
    std::uint16_t selectedSheets = 1;
    std::uint16_t tabBarRatio = 600;

protected:
    void Fields(CBiffFields& fields) override;
};

class CBiffFont : public CBiffRecord {
public:
    // Sets the name to Arial, so the record size differs from the 14-byte default.
    CBiffFont();
    std::uint32_t DataSize() override;

    std::uint16_t height = 200;
    std::uint16_t optionFlags = 0;
    std::uint16_t colourIndex = 0x7FFF;
    std::uint16_t weight = 400;
    std::uint16_t escapement = 0;
    std::uint8_t underline = 0;
    std::uint8_t family = 0;
    std::uint8_t characterSet = 0;
    std::uint8_t reserved = 0;
    // Written after the 14 fixed bytes; its Size enters DataSize.
    CBiffShortString name;

protected:
    void Fields(CBiffFields& fields) override;
    bool Decode() override;
    void Encode() override;
};

class CBiffXf : public CBiffRecord {
public:
    CBiffXf() : CBiffRecord(biff::kXf, 20) {}

    std::uint16_t fontIndex = 0;
    std::uint16_t formatIndex = 0;
    std::uint16_t typeAndParent = 0xFFF5;
    std::uint8_t alignment = 0x20;
    std::uint8_t rotation = 0;
    std::uint8_t indent = 0;
    std::uint8_t usedAttributes = 0;
    std::uint32_t borderStyles = 0;
    std::uint32_t borderColours = 0;
    std::uint16_t fillColours = 0x20C0;

protected:
    void Fields(CBiffFields& fields) override;
};

class CBiffStyle : public CBiffRecord {
public:
    // This high bit of xfIndex marks a built-in style and selects the 4-byte layout with builtInId
    // and outlineLevel.
    static constexpr std::uint16_t kBuiltIn = 0x8000;

    CBiffStyle() : CBiffRecord(biff::kStyle, 4, 2) {}
    std::uint32_t DataSize() override;
    bool IsBuiltIn() const { return (xfIndex & kBuiltIn) != 0; }

    // Starts with only kBuiltIn set, so a new style is built-in with builtInId 0.
    std::uint16_t xfIndex = kBuiltIn;
    std::uint8_t builtInId = 0;
    std::uint8_t outlineLevel = 0xFF;
    // Used only when the kBuiltIn bit of xfIndex is clear.
    CBiffLongString name;

protected:
    void Fields(CBiffFields& fields) override;
    bool Decode() override;
    void Encode() override;

private:
    void BuiltInFields(CBiffFields& fields);
};

class CBiffBoundSheet : public CBiffRecord {
public:
    // Defaults to a sheet named Sheet1, with the record size recomputed for it.
    CBiffBoundSheet();
    std::uint32_t DataSize() override;

    std::uint32_t bofPosition = 0;
    std::uint8_t visibility = 0;
    std::uint8_t sheetType = 0;
    CBiffShortString name;

protected:
    void Fields(CBiffFields& fields) override;
    bool Decode() override;
    void Encode() override;
};

class CBiffExtSst : public CBiffRecord {
public:
    // 8 bytes each in the data, after the 2-byte stringsPerBucket.
    struct Bucket {
        std::uint32_t position = 0;
        std::uint16_t offset = 0;
        std::uint16_t reserved = 0;
    };

    CBiffExtSst() : CBiffRecord(biff::kExtSst, 2) {}
    std::uint32_t DataSize() override;

    std::uint16_t stringsPerBucket = 0;
    // Sized from the data on decode; on encode its size sets DataSize.
    std::vector<Bucket> buckets;

protected:
    void Fields(CBiffFields& fields) override;
    bool Decode() override;
};

class CBiffIndex : public CBiffRecord {
public:
    // Starts with one zero position, the minimum that Decode also keeps.
    CBiffIndex() : CBiffRecord(biff::kIndex, 20, 16), dbCellPositions(1, 0) {}
    std::uint32_t DataSize() override;

    std::uint32_t reserved0 = 0;
    std::uint32_t firstRow = 0;
    // One past the last row; with firstRow it sets how many positions Decode expects, one per 32
    // rows.
    std::uint32_t lastRowPlus1 = 0;
    std::uint32_t reserved1 = 0;
    // Stored from byte 16, 4 bytes each.
    std::vector<std::uint32_t> dbCellPositions;

protected:
    void Fields(CBiffFields& fields) override;
    bool Decode() override;
    void Encode() override;
};

class CBiffDimensions : public CBiffRecord {
public:
    CBiffDimensions() : CBiffRecord(biff::kDimensions, 14) {}

    std::uint32_t firstRow = 0;
    std::uint32_t lastRowPlus1 = 0;
    std::uint16_t firstColumn = 0;
    std::uint16_t lastColumnPlus1 = 0;
    std::uint16_t reserved = 0;

protected:
    void Fields(CBiffFields& fields) override;
};

class CBiffRow : public CBiffRecord {
public:
    CBiffRow() : CBiffRecord(biff::kRow, 16) {}

    std::uint16_t row = 0;
    std::uint16_t firstColumn = 0;
    std::uint16_t lastColumnPlus1 = 0;
    std::uint16_t height = 255;
    std::uint16_t reserved0 = 0;
    std::uint16_t reserved1 = 0;
    std::uint32_t optionFlags = 0;

protected:
    void Fields(CBiffFields& fields) override;
};

class CBiffDbCell : public CBiffRecord {
public:
    CBiffDbCell() : CBiffRecord(biff::kDbCell, 4) {}
    std::uint32_t DataSize() override;

    std::uint32_t firstRowOffset = 0;
    // 2 bytes each after firstRowOffset; Decode sizes it from the data.
    std::vector<std::uint16_t> rowOffsets;

protected:
    void Fields(CBiffFields& fields) override;
    bool Decode() override;
    void Encode() override;
};

class CBiffWindow2 : public CBiffRecord {
public:
    // A bit of optionFlags; the default 0x06B6 has it set.
    static constexpr std::uint16_t kSelected = 0x0200;

    CBiffWindow2() : CBiffRecord(biff::kWindow2, 18) {}

    std::uint16_t optionFlags = 0x06B6;
    std::uint16_t firstVisibleRow = 0;
    std::uint16_t firstVisibleColumn = 0;
    std::uint16_t gridColourIndex = 64;
    std::uint16_t reserved0 = 0;
    std::uint16_t previewZoom = 0;
    std::uint16_t normalZoom = 0;
    std::uint32_t reserved1 = 0;

protected:
    void Fields(CBiffFields& fields) override;
};

// The cell records that begin with row, column and XF index.
class CBiffCell : public CBiffRecord {
public:
    // Held at bytes 0, 2 and 4; subclass fields start at 6.
    std::uint16_t row = 0;
    std::uint16_t column = 0;
    std::uint16_t xf = 0;

protected:
    // Protected, so only concrete cell records construct it, each with its own code and size.
    CBiffCell(std::uint16_t recordCode, std::uint32_t defaultDataSize)
        : CBiffRecord(recordCode, defaultDataSize) {}
    void Fields(CBiffFields& fields) override;
};

class CBiffBlank : public CBiffCell {
public:
    // Carries no fields beyond the cell's 6 bytes.
    CBiffBlank() : CBiffCell(biff::kBlank, 6) {}
};

class CBiffBoolErr : public CBiffCell {
public:
    CBiffBoolErr() : CBiffCell(biff::kBoolErr, 8) {}

    std::uint8_t value = 0;
    std::uint8_t isError = 0;

protected:
    void Fields(CBiffFields& fields) override;
};

class CBiffLabelSst : public CBiffCell {
public:
    CBiffLabelSst() : CBiffCell(biff::kLabelSst, 10) {}

    std::uint32_t sstIndex = 0;

protected:
    void Fields(CBiffFields& fields) override;
};

// LABEL and RSTRING: the text held in the cell record itself, as other writers store it. The
// formatting runs of RSTRING are not kept; this library writes its own texts as LABELSST.
class CBiffTextCell : public CBiffCell {
public:
    // Defaults to LABEL; pass kRString for RSTRING. The 9 bytes are the 6 cell bytes, a 2-byte
    // count and the flags byte, with no characters.
    explicit CBiffTextCell(std::uint16_t recordCode = biff::kLabel) : CBiffCell(recordCode, 9) {}
    std::uint32_t DataSize() override;

    CBiffLongString text;

protected:
    bool Decode() override;
    void Encode() override;

private:
    // Where the RSTRING run count starts, e.g. 9 + 10 for five wide characters.
    std::size_t RunsOffset() const { return 9 + text.CharBytes(); }
};

class CBiffNumber : public CBiffCell {
public:
    CBiffNumber() : CBiffCell(biff::kNumber, 14) {}

    double value = 0.0;

protected:
    void Fields(CBiffFields& fields) override;
};

class CBiffRk : public CBiffCell {
public:
    CBiffRk() : CBiffCell(biff::kRk, 10) {}

    std::uint32_t rk = 0;

protected:
    void Fields(CBiffFields& fields) override;
};

// One MULRK entry, 6 bytes in the data: the XF, then the RK.
struct CBiffXfRk {
    std::uint16_t xf = 0;
    std::uint32_t rk = 0;
};

class CBiffMulBlank : public CBiffRecord {
public:
    CBiffMulBlank() : CBiffRecord(biff::kMulBlank, 6) {}
    std::uint32_t DataSize() override;

    std::uint16_t row = 0;
    std::uint16_t firstColumn = 0;
    std::vector<std::uint16_t> xfs;
    // Read from and written to the last two bytes of the data, after all entries; Decode derives
    // the entry count from it, and Encode writes it unchanged.
    std::uint16_t lastColumn = 0;

protected:
    void Fields(CBiffFields& fields) override;
    bool Decode() override;
    void Encode() override;
};

class CBiffMulRk : public CBiffRecord {
public:
    CBiffMulRk() : CBiffRecord(biff::kMulRk, 6) {}
    std::uint32_t DataSize() override;

    std::uint16_t row = 0;
    std::uint16_t firstColumn = 0;
    std::vector<CBiffXfRk> cells;
    // Plays the same role as in CBiffMulBlank and sits in the last two bytes of the data.
    std::uint16_t lastColumn = 0;

protected:
    void Fields(CBiffFields& fields) override;
    bool Decode() override;
    void Encode() override;
};

// A record whose data after a fixed part is formula bytes, kept as they stand.
class CBiffFormulaBytes : public CBiffRecord {
public:
    std::uint32_t DataSize() override;

    std::vector<char> formulaBytes;

protected:
    // The fixed size passed here is both the default data size and where the formula bytes start.
    CBiffFormulaBytes(std::uint16_t recordCode, std::uint32_t fixedSize)
        : CBiffRecord(recordCode, fixedSize), fixedSize_(fixedSize) {}
    bool Decode() override;
    void Encode() override;

private:
    std::uint32_t fixedSize_;
};

// Cell ranges of the records that follow a FORMULA.
struct CBiffRange {
    std::uint16_t firstRow = 0;
    std::uint16_t lastRow = 0;
    // Columns take one byte and rows two, so the range occupies 6 bytes.
    std::uint8_t firstColumn = 0;
    std::uint8_t lastColumn = 0;
};

class CBiffArray : public CBiffFormulaBytes {
public:
    CBiffArray() : CBiffFormulaBytes(biff::kArray, 12) {}

    CBiffRange range;
    std::uint16_t optionFlags = 0;
    std::uint32_t reserved = 0;

protected:
    void Fields(CBiffFields& fields) override;
};

class CBiffShrFmla : public CBiffFormulaBytes {
public:
    CBiffShrFmla() : CBiffShrFmla(biff::kShrFmla) {}

    CBiffRange range;
    std::uint16_t useCount = 0;

protected:
    // Lets CBiffShrFmlaOld reuse the layout under its own code.
    explicit CBiffShrFmla(std::uint16_t recordCode) : CBiffFormulaBytes(recordCode, 8) {}
    void Fields(CBiffFields& fields) override;
};

// The same record under the code that older writers use.
class CBiffShrFmlaOld : public CBiffShrFmla {
public:
    CBiffShrFmlaOld() : CBiffShrFmla(biff::kShrFmlaOld) {}
};

class CBiffTable : public CBiffRecord {
public:
    CBiffTable() : CBiffRecord(biff::kTable, 16) {}

    CBiffRange range;
    std::uint16_t optionFlags = 0;
    std::uint16_t rowInputRow = 0;
    std::uint16_t rowInputColumn = 0;
    std::uint16_t columnInputRow = 0;
    std::uint16_t columnInputColumn = 0;

protected:
    void Fields(CBiffFields& fields) override;
};

// The text result of a formula. Its bytes are kept as they stand, an odd last byte included.
class CBiffString : public CBiffRecord {
public:
    CBiffString() : CBiffRecord(biff::kString, 0) {}
    std::u16string CodeUnits() const;
};

class CBiffFormula : public CBiffCell {
public:
    // The followerCode value when no ARRAY, SHRFMLA or TABLE follows.
    static constexpr int kNoFollower = -1;

    CBiffFormula() : CBiffCell(biff::kFormula, 18) {}
    // The FORMULA with the ARRAY, TABLE or SHRFMLA and the STRING that follow it in the stream.
    std::size_t Read(BiffBytes stream) override;
    std::size_t Write(char* out) override;
    std::uint32_t DataSize() override;
    std::uint32_t RecordSize() override;

    // The 8 result bytes are kept raw.
    std::array<char, 8> result{};
    std::uint16_t optionFlags = 0;
    std::uint16_t reserved = 0;
    std::vector<char> formulaBytes;
    // Holds the code of the follower read, or kNoFollower; Follower() uses it to pick the member
    // that Write and RecordSize include.
    int followerCode = kNoFollower;
    // Only the member named by followerCode is read or written; Read leaves the others as they
    // were.
    CBiffArray array;
    CBiffShrFmla shrFmla;
    CBiffShrFmlaOld shrFmlaOld;
    CBiffTable table;
    // Reset on each Read and written only when its data is non-empty.
    CBiffString string;

protected:
    void Fields(CBiffFields& fields) override;
    bool Decode() override;
    void Encode() override;

private:
    CBiffRecord* Follower();
};

// Reads a substream from its BOF: each record that `readKept` (code, bytes from the record on)
// keeps, returning its size (0 when it does not fit) or none to have it skipped, up to the EOF,
// which is read into `eof`. A substream embedded in it (a chart on a sheet, BOF to EOF) is
// skipped whole. Returns the bytes consumed, 0 for a record that does not fit or a substream that
// the data ends before its EOF: a damaged EOF would otherwise join the next substream to this.
template <typename ReadKept>
std::size_t ReadSubstream(BiffBytes stream, CBiffEof& eof, ReadKept readKept) {
    std::size_t position = 0;
    int embedded = 0;
    while (true) {
        // A negative code ends the read with 0.
        const int code = PeekRecordCode(stream, position);
        if (code < 0) {
            return 0;
        }
        const BiffBytes here = stream.subspan(position);
        // Only an EOF at depth 0 closes this substream; one inside an embedded substream just
        // lowers the depth.
        if (code == biff::kEof && embedded == 0) {
            const std::size_t size = eof.Read(here);
            return size == 0 ? 0 : position + size;
        }
        std::optional<std::size_t> kept;
        // The BOF at position 0 opens this substream and goes to readKept like any other record; a
        // later BOF opens an embedded one, and depth counting lets embedded substreams nest.
        if (code == biff::kBof && position > 0) {
            ++embedded;
        } else if (code == biff::kEof) {
            --embedded;
        } else if (embedded == 0) {
            kept = readKept(code, here);
        }
        // Records inside an embedded substream, its BOF and EOF, and records that readKept
        // declines are all stepped over with SkipRecord. E.g. for BOF, ROW, BOF, X, EOF, EOF:
        // readKept sees the first BOF and ROW, the depth goes to 1 and back to 0 around X, and the
        // last EOF goes into eof.
        const std::size_t size = kept ? *kept : SkipRecord(stream, position);
        // A size of 0 from either path stops the read, which also keeps the loop from standing at
        // one position.
        if (size == 0) {
            return 0;
        }
        position += size;
    }
}

// RK numbers: bit 0 divides by 100, bit 1 marks a 30-bit integer, else the top 30 bits of a
// double.
bool RkIsInteger(std::uint32_t rk);
int RkToInt(std::uint32_t rk);
double RkToDouble(std::uint32_t rk);
// Only values from -2^29 to 2^29 - 1 come back unchanged.
std::uint32_t IntToRk(int value);
// Sets the x100 bit only when the value has a fraction at two decimals, and the low 34 bits of the
// double are lost.
std::uint32_t DoubleToRk(double value);
// True when the value has no digits at the third or fourth decimal.
bool HasTwoDecimals(double value);
