/*
 * Reads and writes a worksheet's record stream as a tree: the sheet holds its fixed records and a
 * cell table, the table holds row blocks, and each block holds ROW records, cell records and a
 * closing DBCELL. CBiffSheet::Read hands each record code to the member that owns it.
 * CBiffCellTable and CBiffRowBlock then append records until the next record is not a ROW, or
 * until a DBCELL or EOF. Write and RecordSize walk the same members in the same order, so sizes
 * and bytes agree. AssignPositions derives INDEX and DBCELL offsets from those sizes, so it has to
 * follow any change to rows or cells for the offsets to match what Write emits.
 */
#include "kerfpilot/xls/biffsheet.h"

#include <algorithm>

// ---- CBiffCellRecord ----

bool CBiffCellRecord::IsCellCode(int code) {
    // The same codes that Read accepts. A code added here also needs a case in Read, or Read
    // returns 0 for it and the enclosing block read fails.
    switch (code) {
        case biff::kFormula:
        case biff::kMulRk:
        case biff::kMulBlank:
        case biff::kLabelSst:
        case biff::kLabel:
        case biff::kRString:
        case biff::kBlank:
        case biff::kNumber:
        case biff::kBoolErr:
        case biff::kRk:
            return true;
        default:
            return false;
    }
}

// The formula goes behind the pointer while cell keeps its default alternative; Held looks at the
// pointer first.
CBiffCellRecord::CBiffCellRecord(CBiffFormula record)
    : code(biff::kFormula), formula(std::make_unique<CBiffFormula>(std::move(record))) {}

// Deep copy: the formula is cloned, so two records never share one CBiffFormula.
CBiffCellRecord::CBiffCellRecord(const CBiffCellRecord& other)
    : code(other.code),
      cell(other.cell),
      formula(other.formula ? std::make_unique<CBiffFormula>(*other.formula) : nullptr) {}

CBiffCellRecord& CBiffCellRecord::operator=(const CBiffCellRecord& other) {
    // The full copy is built first and then move-assigned, so a copy that throws leaves *this as
    // it was.
    if (this != &other) {
        *this = CBiffCellRecord(other);
    }
    return *this;
}

// A set formula wins over whatever alternative cell holds, which is why Read clears formula before
// loading a plain cell.
CBiffRecord& CBiffCellRecord::Held() {
    if (formula) {
        return *formula;
    }
    return std::visit([](CBiffRecord& record) -> CBiffRecord& { return record; }, cell);
}

const CBiffRecord& CBiffCellRecord::Held() const {
    // Reuses the non-const overload; nothing is modified through it.
    return const_cast<CBiffCellRecord*>(this)->Held();
}

std::size_t CBiffCellRecord::Read(BiffBytes stream) {
    const int recordCode = PeekRecordCode(stream, 0);
    // Cleared first so that a formula left from an earlier read cannot shadow the new plain cell
    // in Held.
    formula.reset();
    switch (recordCode) {
        case biff::kFormula:
            formula = std::make_unique<CBiffFormula>();
            break;
        case biff::kMulRk:
            cell.emplace<CBiffMulRk>();
            break;
        case biff::kMulBlank:
            cell.emplace<CBiffMulBlank>();
            break;
        case biff::kLabelSst:
            cell.emplace<CBiffLabelSst>();
            break;
        case biff::kLabel:
        case biff::kRString:
            // LABEL and RSTRING share one type, told apart by the code it is built with.
            cell.emplace<CBiffTextCell>(static_cast<std::uint16_t>(recordCode));
            break;
        case biff::kBlank:
            cell.emplace<CBiffBlank>();
            break;
        case biff::kNumber:
            cell.emplace<CBiffNumber>();
            break;
        case biff::kBoolErr:
            cell.emplace<CBiffBoolErr>();
            break;
        case biff::kRk:
            cell.emplace<CBiffRk>();
            break;
        default:
            return 0;
    }
    // code changes only once a known record type has been chosen.
    code = static_cast<std::uint16_t>(recordCode);
    return Held().Read(stream);
}

std::size_t CBiffCellRecord::Write(char* out) {
    return Held().Write(out);
}

std::uint32_t CBiffCellRecord::RecordSize() {
    return Held().RecordSize();
}

std::uint16_t CBiffCellRecord::Row() const {
    if (formula) {
        return formula->row;
    }
    // Every plain alternative has a row field, so one generic lambda serves them all.
    return std::visit([](const auto& record) { return record.row; }, cell);
}

std::uint16_t CBiffCellRecord::Column() const {
    if (formula) {
        return formula->column;
    }
    return std::visit(
        [](const auto& record) {
            // Checked at compile time: MULRK and MULBLANK carry firstColumn, every other
            // alternative carries column.
            if constexpr (requires { record.firstColumn; }) {
                return record.firstColumn;
            } else {
                return record.column;
            }
        },
        cell);
}

// ---- row blocks and the cell table ----

std::size_t CBiffRowBlock::Read(BiffBytes stream) {
    std::size_t position = 0;
    while (true) {
        // Writers that leave out DBCELL end the last block with the sheet's EOF.
        const int code = PeekRecordCode(stream, position);
        // A negative code means no further record. EOF is left unconsumed, so the sheet's own read
        // can take it.
        if (code < 0 || code == biff::kEof) {
            return position;
        }
        std::size_t size = 0;
        if (code == biff::kRow) {
            size = ReadAppended(rows, stream.subspan(position));
        } else if (CBiffCellRecord::IsCellCode(code)) {
            size = ReadAppended(cells, stream.subspan(position));
        } else if (code == biff::kDbCell) {
            size = dbCell.Read(stream.subspan(position));
            // DBCELL closes the block and its bytes are counted; if it does not fit, the whole
            // block read returns 0.
            return size == 0 ? 0 : position + size;
        } else {
            // Other records inside a block are passed over and kept nowhere, so Write does not
            // emit them.
            size = SkipRecord(stream, position);
        }
        // Any record that does not fit fails the whole block with 0, which also stops the caller's
        // loop.
        if (size == 0) {
            return 0;
        }
        position += size;
    }
}

std::size_t CBiffRowBlock::Write(char* out) {
    // Rows, then cells, then DBCELL: the layout AssignPositions assumes when it computes offsets.
    std::size_t written = WriteRecords(rows, out);
    written += WriteRecords(cells, out + written);
    return written + dbCell.Write(out + written);
}

std::uint32_t CBiffRowBlock::RecordSize() {
    return SumRecordSizes(rows) + SumRecordSizes(cells) + dbCell.RecordSize();
}

std::size_t CBiffCellTable::Read(BiffBytes stream) {
    std::size_t position = 0;
    // A block can only begin at a ROW; cells outside blocks arrive through ReadLooseCell instead.
    while (PeekRecordCode(stream, position) == biff::kRow) {
        const std::size_t size = ReadAppended(blocks, stream.subspan(position));
        if (size == 0) {
            return 0;
        }
        position += size;
    }
    return position;
}

std::size_t CBiffCellTable::ReadLooseCell(BiffBytes stream) {
    if (blocks.empty()) {
        // A loose cell seen before any ROW creates a block with no rows, and that block's DBCELL
        // is still written.
        blocks.emplace_back();
    }
    return ReadAppended(blocks.back().cells, stream);
}

std::size_t CBiffCellTable::Write(char* out) {
    return WriteRecords(blocks, out);
}

std::uint32_t CBiffCellTable::RecordSize() {
    return SumRecordSizes(blocks);
}

// ---- the sheet ----

std::size_t CBiffSheet::Read(BiffBytes stream) {
    return ReadSubstream(stream, eof,
                         [this](int code, BiffBytes here) -> std::optional<std::size_t> {
                             // Cells met outside a block join the last block. A ROW hands over to
                             // the cell table, which reads every consecutive block. nullopt leaves
                             // the record to ReadSubstream.
                             if (CBiffCellRecord::IsCellCode(code)) {
                                 return cellTable.ReadLooseCell(here);
                             }
                             switch (code) {
                                 case biff::kBof:
                                     return bof.Read(here);
                                 case biff::kIndex:
                                     return index.Read(here);
                                 case biff::kDimensions:
                                     return dimensions.Read(here);
                                 case biff::kRow:
                                     return cellTable.Read(here);
                                 case biff::kWindow2:
                                     return window2.Read(here);
                                 default:
                                     return std::nullopt;
                             }
                         });
}

std::size_t CBiffSheet::Write(char* out) {
    // This order must match RecordSize and AssignPositions, which add the same sizes in the same
    // sequence.
    std::size_t written = bof.Write(out);
    written += index.Write(out + written);
    written += dimensions.Write(out + written);
    written += cellTable.Write(out + written);
    written += window2.Write(out + written);
    return written + eof.Write(out + written);
}

std::uint32_t CBiffSheet::RecordSize() {
    return bof.RecordSize() + index.RecordSize() + dimensions.RecordSize() +
           cellTable.RecordSize() + window2.RecordSize() + eof.RecordSize();
}

std::uint32_t CBiffSheet::AssignPositions(std::uint32_t bofPosition) {
    std::vector<CBiffRowBlock>& blocks = cellTable.blocks;
    // INDEX keeps at least one entry even when the sheet has no blocks.
    index.dbCellPositions.resize(std::max<std::size_t>(blocks.size(), 1));
    // position is now where the first block's first ROW starts.
    std::uint32_t position =
        bofPosition + bof.RecordSize() + index.RecordSize() + dimensions.RecordSize();
    for (std::size_t j = 0; j < blocks.size(); ++j) {
        CBiffRowBlock& block = blocks[j];
        const std::uint32_t rowsSize = SumRecordSizes(block.rows);
        const std::uint32_t cellsSize = SumRecordSizes(block.cells);
        position += rowsSize + cellsSize;
        // Each block's DBCELL sits right after its rows and cells, and INDEX records that
        // position.
        index.dbCellPositions[j] = position;
        // Distance from the DBCELL back to the block's first ROW.
        block.dbCell.firstRowOffset = rowsSize + cellsSize;
        // The first offset runs from the second ROW to the first cell of the first row, each
        // later one from the previous row's first cell to the first cell of its own row.
        block.dbCell.rowOffsets.resize(block.rows.size());
        // Example: if the rows take 60 bytes, the first offset starts at 40 and grows by the size
        // of each cell that comes before the first row's first cell.
        std::int64_t offset = std::int64_t{rowsSize} - 20;
        std::size_t cursor = 0;
        for (std::size_t m = 0; m < block.rows.size(); ++m) {
            for (; cursor < block.cells.size(); ++cursor) {
                // Assumes cells are sorted by row. cursor only moves forward and stops at the
                // first cell of row m or a later row.
                if (block.cells[cursor].Row() >= block.rows[m].row) {
                    block.dbCell.rowOffsets[m] = static_cast<std::uint16_t>(offset);
                    break;
                }
                offset += block.cells[cursor].RecordSize();
            }
            // cursor still points at this row's first cell, so the next row's offset counts from
            // there.
            offset = 0;
        }
        position += block.dbCell.RecordSize();
    }
    // Past the last DBCELL come WINDOW2 and EOF, giving the position just after the sheet.
    return position + window2.RecordSize() + eof.RecordSize();
}
