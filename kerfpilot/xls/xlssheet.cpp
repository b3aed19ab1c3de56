/*
 * Converts between a sheet's BIFF cell records and a sparse grid of CXlsCell, and writes the grid
 * as delimited text. Loading runs once from the constructor: BuildGrid visits each cell record,
 * and the matching SetFromRecord overload sets a cell through CellAt. Saving runs the other way:
 * BuildRecords walks the grid in row order, and AppendCellRecords turns each stretch of cells into
 * LABELSST, NUMBER, RK or MULRK records. Texts go through the CXlsStringTable shared by the whole
 * workbook's save. rowCount and columnCount only grow.
 */
#include "kerfpilot/xls/xlssheet.h"

#include <algorithm>

#include "kerfpilot/xls/xlsworkbook.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"

namespace {

// This is the range of a 30-bit signed integer, -2^29 to 2^29 - 1; an int outside it is written as
// a NUMBER.
constexpr int kMinRkInt = -536870912;
constexpr int kMaxRkInt = 536870911;

bool IntFitsRk(int value) {
    return value >= kMinRkInt && value <= kMaxRkInt;
}

bool DoubleFitsRk(double value) {
    return HasTwoDecimals(value) && RkToDouble(DoubleToRk(value)) == value;
}

// Rows and columns are narrowed to 16 bits; the grid keeps them below kMaxRows and kMaxColumns.
template <typename Record>
Record CellRecord(std::uint32_t row, std::uint32_t column) {
    Record record;
    record.row = static_cast<std::uint16_t>(row);
    record.column = static_cast<std::uint16_t>(column);
    return record;
}

// With qualifier '"', the text a"b is written as "a""b". With qualifier 0 the text is written as
// it is, delimiters included.
void WriteText(std::ostream& out, std::string_view text, char qualifier) {
    if (qualifier == 0) {
        out << text;
        return;
    }
    out.put(qualifier);
    for (char c : text) {
        if (c == qualifier) {
            out.put(qualifier);
        }
        out.put(c);
    }
    out.put(qualifier);
}

}  // namespace

CXlsStringTable::CXlsStringTable(CBiffSst& table) : sst(table) {
    sst.totalCount = 0;
    sst.uniqueCount = 0;
    sst.strings.clear();
}

// totalCount counts every call and uniqueCount only new texts. try_emplace keeps an existing
// index, so a repeated text returns its first index: "a", "b", "a" give 0, 1, 0 with totals 3 and
// 2. Narrow and wide texts use separate maps, so one text in both widths takes two entries.
std::uint32_t CXlsStringTable::Use(const CXlsCell& cell) {
    ++sst.totalCount;
    CBiffLongString string;
    bool added = false;
    std::uint32_t index = sst.uniqueCount;
    if (cell.Type() == CXlsCell::kText) {
        const auto [entry, isNew] = stringMap.try_emplace(cell.GetText(), index);
        index = entry->second;
        added = isNew;
        string.SetText(cell.GetText());
    } else {
        const auto [entry, isNew] = wstringMap.try_emplace(cell.GetWideText(), index);
        index = entry->second;
        added = isNew;
        string.SetWideText(cell.GetWideText());
    }
    if (added) {
        sst.strings.push_back(std::move(string));
        ++sst.uniqueCount;
    }
    return index;
}

CXlsSheet::CXlsSheet(CXlsWorkbook& owner, int index) : workbook(&owner), sheetIndex(index) {
    // vector::at throws std::out_of_range when the workbook has no BIFF sheet at index.
    BuildGrid(owner.biffSheets.at(static_cast<std::size_t>(index)), owner.globals.sst);
}

bool CXlsSheet::GetName(std::string& name) const {
    return workbook->GetSheetName(sheetIndex, name);
}

bool CXlsSheet::GetName(std::u16string& name) const {
    return workbook->GetSheetName(sheetIndex, name);
}

bool CXlsSheet::Rename(std::string_view name) {
    return workbook->RenameSheet(sheetIndex, name);
}

bool CXlsSheet::Rename(std::u16string_view name) {
    return workbook->RenameSheet(sheetIndex, name);
}

CXlsCell* CXlsSheet::CellAt(std::uint32_t row, std::uint32_t column) {
    // Even a lookup grows the counts and creates the row, so reading a far cell widens every
    // delimited line.
    if (row >= kMaxRows || column >= kMaxColumns) {
        return nullptr;
    }
    columnCount = std::max(columnCount, column + 1);
    rowCount = std::max(rowCount, row + 1);
    std::vector<CXlsCell>& cells = grid[row];
    if (column >= cells.size()) {
        cells.resize(column + 1);
    }
    return &cells[column];
}

bool CXlsSheet::EraseCell(std::uint32_t row, std::uint32_t column) {
    // Returns true for any position inside the counts, whether or not a cell was ever made there;
    // the counts never shrink.
    if (row >= rowCount || column >= columnCount) {
        return false;
    }
    const auto cells = grid.find(row);
    if (cells != grid.end() && column < cells->second.size()) {
        cells->second[column].Clear();
    }
    return true;
}

void CXlsSheet::WriteDelimited(std::ostream& out, char delimiter, char qualifier) const {
    static const std::vector<CXlsCell> kEmptyRow;
    const CXlsCell undefined;
    // Missing rows and cells past a row's end print as empty fields, so each line has columnCount
    // - 1 delimiters. Undefined cells write nothing here, unlike with operator<<.
    for (std::uint32_t row = 0; row < rowCount; ++row) {
        const auto found = grid.find(row);
        const std::vector<CXlsCell>& cells = found != grid.end() ? found->second : kEmptyRow;
        for (std::uint32_t column = 0; column < columnCount; ++column) {
            const CXlsCell& cell = column < cells.size() ? cells[column] : undefined;
            switch (cell.Type()) {
                case CXlsCell::kInt:
                    out << std::to_string(cell.GetInt());
                    break;
                case CXlsCell::kDouble:
                    // Up to 15 significant digits: 0.1 prints as 0.1 and 1e20 as 1e+20.
                    out << text::FormatC("%.15g", cell.GetDouble());
                    break;
                case CXlsCell::kText:
                    WriteText(out, cell.GetText(), qualifier);
                    break;
                case CXlsCell::kWideText:
                    WriteText(out, text::Utf16ToUtf8(cell.GetWideText()), qualifier);
                    break;
                default:
                    break;
            }
            if (column + 1 < columnCount) {
                out.put(delimiter);
            }
        }
        out.put('\n');
        out.flush();
    }
}

// Cells beyond the file's limits and texts missing from the table are skipped; formulas, blanks
// and error values leave their cells undefined.
void CXlsSheet::BuildGrid(const CBiffSheet& records, const CBiffSst& sst) {
    for (const CBiffRowBlock& block : records.cellTable.blocks) {
        for (const CBiffCellRecord& holder : block.cells) {
            if (!holder.formula) {
                // std::visit picks the overload for the record's type; a type without its own
                // overload goes to the empty template.
                std::visit([&](const auto& record) { SetFromRecord(record, sst); }, holder.cell);
            }
        }
    }
}

// An RK scaled by 100 holds a value with up to two decimals: only a whole one is an int.
void CXlsSheet::SetFromRk(std::uint32_t row, std::uint32_t column, std::uint32_t rk) {
    CXlsCell* cell = CellAt(row, column);
    if (cell == nullptr) {
        return;
    }
    // The shift drops the two flag bits. For an integer RK with bit 0 set, scaled 1234 becomes the
    // double 12.34, and scaled 1200 is whole, so it becomes an int cell.
    const int scaled = static_cast<std::int32_t>(rk) >> 2;
    if (!RkIsInteger(rk)) {
        cell->SetDouble(RkToDouble(rk));
    } else if ((rk & 1) != 0 && scaled % 100 != 0) {
        cell->SetDouble(scaled / 100.0);
    } else {
        cell->SetInt(RkToInt(rk));
    }
}

void CXlsSheet::SetFromRecord(const CBiffRk& record, const CBiffSst&) {
    SetFromRk(record.row, record.column, record.rk);
}

void CXlsSheet::SetFromRecord(const CBiffMulRk& record, const CBiffSst&) {
    for (std::size_t i = 0; i < record.cells.size(); ++i) {
        SetFromRk(record.row, static_cast<std::uint32_t>(record.firstColumn + i),
                  record.cells[i].rk);
    }
}

void CXlsSheet::SetFromRecord(const CBiffNumber& record, const CBiffSst&) {
    if (CXlsCell* cell = CellAt(record.row, record.column)) {
        cell->SetDouble(record.value);
    }
}

void CXlsSheet::SetFromRecord(const CBiffBoolErr& record, const CBiffSst&) {
    // Error values leave the cell alone; a boolean becomes an int cell that holds its value.
    CXlsCell* cell = record.isError == 0 ? CellAt(record.row, record.column) : nullptr;
    if (cell != nullptr) {
        cell->SetInt(record.value);
    }
}

void CXlsSheet::SetFromRecord(const CBiffLabelSst& record, const CBiffSst& sst) {
    if (record.sstIndex < sst.strings.size()) {
        SetText(record.row, record.column, sst.strings[record.sstIndex]);
    }
}

void CXlsSheet::SetFromRecord(const CBiffTextCell& record, const CBiffSst&) {
    SetText(record.row, record.column, record.text);
}

// An empty text stays a text cell, so that a save writes it back as the file holds it.
void CXlsSheet::SetText(std::uint32_t row, std::uint32_t column, const CBiffLongString& string) {
    CXlsCell* cell = CellAt(row, column);
    if (cell == nullptr) {
        return;
    }
    // The cell refuses a text over kMaxTextLength and then keeps what it held.
    if (string.Length() == 0) {
        cell->SetEmptyText(string.IsWide());
    } else if (string.IsWide()) {
        cell->SetWideText(string.wideChars);
    } else {
        cell->SetText(string.chars);
    }
}

void CXlsSheet::BuildRecords(CBiffSheet& records, CXlsStringTable& strings, bool firstSheet) const {
    // Starts from default records, so nothing read from the file survives. Only rows with a
    // defined cell get a ROW record, each marked as wide as the whole sheet, with a 0 pushed to
    // its block's DBCELL row offsets.
    records = CBiffSheet();
    records.index.lastRowPlus1 = rowCount;
    records.dimensions.lastRowPlus1 = rowCount;
    records.dimensions.lastColumnPlus1 = static_cast<std::uint16_t>(columnCount);
    if (!firstSheet) {
        records.window2.optionFlags &= static_cast<std::uint16_t>(~CBiffWindow2::kSelected);
    }
    auto& blocks = records.cellTable.blocks;
    // Enough blocks of kRows rows to cover rowCount, rounded up; row r falls in block r / kRows.
    blocks.resize((rowCount + CBiffRowBlock::kRows - 1) / CBiffRowBlock::kRows);
    bool anyCell = false;
    std::uint32_t firstColumn = kMaxColumns;
    // The map yields rows in increasing order, so the first defined cell found gives firstRow.
    for (const auto& [row, rowCells] : grid) {
        CBiffRowBlock& block = blocks[row / CBiffRowBlock::kRows];
        bool rowStarted = false;
        const auto width = static_cast<std::uint32_t>(rowCells.size());
        for (std::uint32_t column = 0; column < width;) {
            if (rowCells[column].Type() == CXlsCell::kUndefined) {
                ++column;
                continue;
            }
            if (!anyCell) {
                anyCell = true;
                records.index.firstRow = row;
                records.dimensions.firstRow = row;
            }
            firstColumn = std::min(firstColumn, column);
            if (!rowStarted) {
                rowStarted = true;
                CBiffRow& rowRecord = block.rows.emplace_back();
                rowRecord.row = static_cast<std::uint16_t>(row);
                rowRecord.lastColumnPlus1 = static_cast<std::uint16_t>(columnCount);
                block.dbCell.rowOffsets.push_back(0);
            }
            column = AppendCellRecords(row, rowCells, column, block.cells, strings);
        }
    }
    records.dimensions.firstColumn = static_cast<std::uint16_t>(anyCell ? firstColumn : 0);
}

std::uint32_t CXlsSheet::AppendCellRecords(std::uint32_t row, const std::vector<CXlsCell>& rowCells,
                                           std::uint32_t column,
                                           std::vector<CBiffCellRecord>& cells,
                                           CXlsStringTable& strings) const {
    const CXlsCell& cell = rowCells[column];
    if (cell.Type() == CXlsCell::kText || cell.Type() == CXlsCell::kWideText) {
        auto label = CellRecord<CBiffLabelSst>(row, column);
        label.sstIndex = strings.Use(cell);
        cells.emplace_back(std::move(label));
        return column + 1;
    }
    // Ints and doubles go separately into runs of RK values.
    const bool isInt = cell.Type() == CXlsCell::kInt;
    // Ints and doubles never share a run: after the int 1, the double 2.5 ends it.
    const auto fitsRk = [isInt](const CXlsCell& next) {
        return isInt ? next.Type() == CXlsCell::kInt && IntFitsRk(next.GetInt())
                     : next.Type() == CXlsCell::kDouble && DoubleFitsRk(next.GetDouble());
    };
    const auto toRk = [isInt](const CXlsCell& value) {
        return isInt ? IntToRk(value.GetInt()) : DoubleToRk(value.GetDouble());
    };
    // A number that doesn't fit RK, int or double, is written alone as a NUMBER.
    if (!fitsRk(cell)) {
        auto number = CellRecord<CBiffNumber>(row, column);
        number.value = cell.GetDouble();
        cells.emplace_back(std::move(number));
        return column + 1;
    }
    auto runEnd = column;
    // An undefined cell, a text or a number of the other kind ends the run.
    while (runEnd < rowCells.size() && fitsRk(rowCells[runEnd])) {
        ++runEnd;
    }
    // For example, ints at columns 4, 5 and 6 followed by a text make one MULRK from 4 to 6 and
    // return 7; a single fitting int gives an RK.
    if (runEnd - column == 1) {
        auto rk = CellRecord<CBiffRk>(row, column);
        rk.rk = toRk(cell);
        cells.emplace_back(std::move(rk));
        return runEnd;
    }
    CBiffMulRk mulRk;
    mulRk.row = static_cast<std::uint16_t>(row);
    mulRk.firstColumn = static_cast<std::uint16_t>(column);
    mulRk.lastColumn = static_cast<std::uint16_t>(runEnd - 1);
    for (std::uint32_t c = column; c < runEnd; ++c) {
        mulRk.cells.push_back({0, toRk(rowCells[c])});
    }
    cells.emplace_back(std::move(mulRk));
    return runEnd;
}
