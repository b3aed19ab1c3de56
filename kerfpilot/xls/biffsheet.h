#pragma once
// A worksheet substream: its BOF, INDEX, DIMENSIONS, the row blocks of its cells, WINDOW2 and
// EOF. Reads take the bytes from their first record to the end of the stream's data and return
// the bytes consumed, or 0 for a record that does not fit; writes go to a buffer of RecordSize()
// bytes.

#include <concepts>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "kerfpilot/xls/biffrecords.h"

// One cell record of a row block. Formulas, which carry their follower records, live apart so that
// the many plain cells stay small.
class CBiffCellRecord {
public:
    static bool IsCellCode(int code);

    CBiffCellRecord() = default;
    CBiffCellRecord(const CBiffCellRecord& other);
    CBiffCellRecord& operator=(const CBiffCellRecord& other);
    CBiffCellRecord(CBiffCellRecord&&) = default;
    CBiffCellRecord& operator=(CBiffCellRecord&&) = default;

    template <std::derived_from<CBiffRecord> Record>
    explicit CBiffCellRecord(Record record) : code(record.code), cell(std::move(record)) {}
    explicit CBiffCellRecord(CBiffFormula record);

    std::size_t Read(BiffBytes stream);
    std::size_t Write(char* out);
    std::uint32_t RecordSize();
    std::uint16_t Row() const;
    // For MULBLANK and MULRK, the first column.
    std::uint16_t Column() const;

    std::uint16_t code = 0xFFFF;
    std::variant<CBiffBlank, CBiffBoolErr, CBiffLabelSst, CBiffMulBlank, CBiffMulRk, CBiffNumber,
                 CBiffRk, CBiffTextCell>
        cell;
    std::unique_ptr<CBiffFormula> formula;

private:
    CBiffRecord& Held();
    const CBiffRecord& Held() const;
};

class CBiffRowBlock {
public:
    static constexpr std::uint32_t kRows = 32;

    std::size_t Read(BiffBytes stream);
    std::size_t Write(char* out);
    std::uint32_t RecordSize();

    std::vector<CBiffRow> rows;
    std::vector<CBiffCellRecord> cells;
    CBiffDbCell dbCell;
};

class CBiffCellTable {
public:
    // Appends the blocks that start at a ROW, one after another.
    std::size_t Read(BiffBytes stream);
    // A cell record outside any row block (several writers emit no ROW records) joins the last
    // block, so that it is read like the cells inside one.
    std::size_t ReadLooseCell(BiffBytes stream);
    std::size_t Write(char* out);
    std::uint32_t RecordSize();

    std::vector<CBiffRowBlock> blocks;
};

class CBiffSheet {
public:
    CBiffSheet() : bof(biff::kSubstreamWorksheet) {}

    std::size_t Read(BiffBytes stream);
    std::size_t Write(char* out);
    std::uint32_t RecordSize();
    // Sets the INDEX entries and DBCELL fields for a sheet whose BOF is written at `bofPosition`;
    // returns the position just after the sheet.
    std::uint32_t AssignPositions(std::uint32_t bofPosition);

    CBiffBof bof;
    CBiffIndex index;
    CBiffDimensions dimensions;
    CBiffCellTable cellTable;
    CBiffWindow2 window2;
    CBiffEof eof;
};
