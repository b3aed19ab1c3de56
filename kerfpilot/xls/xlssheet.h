#pragma once
// A sheet of a workbook as a grid of cells that grows on demand up to the file's limits. Rows and
// columns count from 0. Only rows that hold a cell take memory, each as wide as its last cell:
// a file with one cell far out costs one row, not the whole grid up to it.

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kerfpilot/xls/biffsheet.h"
#include "kerfpilot/xls/biffsst.h"
#include "kerfpilot/xls/xlscell.h"

class CXlsWorkbook;

// The shared string table that a save builds for the whole workbook, each text stored once.
class CXlsStringTable {
public:
    explicit CXlsStringTable(CBiffSst& table);
    // The index of the cell's text, added to the table when it is new; counts one use.
    std::uint32_t Use(const CXlsCell& cell);

private:
    CBiffSst& sst;
    std::unordered_map<std::string, std::uint32_t> stringMap;
    std::unordered_map<std::u16string, std::uint32_t> wstringMap;
};

class CXlsSheet {
public:
    static constexpr std::uint32_t kMaxRows = 65536;
    static constexpr std::uint32_t kMaxColumns = 256;

    // The grid of the workbook's BIFF sheet at that index.
    CXlsSheet(CXlsWorkbook& owner, int index);

    bool GetName(std::string& name) const;
    bool GetName(std::u16string& name) const;
    bool Rename(std::string_view name);
    bool Rename(std::u16string_view name);

    std::uint32_t RowCount() const { return rowCount; }
    std::uint32_t ColumnCount() const { return columnCount; }
    // Grows the grid to hold the cell; null beyond the file's limits. Valid until its row grows.
    CXlsCell* CellAt(std::uint32_t row, std::uint32_t column);
    bool EraseCell(std::uint32_t row, std::uint32_t column);

    // One line per row, cells parted by the delimiter; texts between qualifiers (0: none), a
    // qualifier inside a text doubled. Texts are written in UTF-8.
    void WriteDelimited(std::ostream& out, char delimiter, char qualifier) const;

    int Index() const { return sheetIndex; }
    void SetIndex(int index) { sheetIndex = index; }
    // The records of the grid; `firstSheet` keeps the sheet selected.
    void BuildRecords(CBiffSheet& records, CXlsStringTable& strings, bool firstSheet) const;

private:
    void BuildGrid(const CBiffSheet& records, const CBiffSst& sst);
    void SetFromRk(std::uint32_t row, std::uint32_t column, std::uint32_t rk);
    void SetFromRecord(const CBiffRk& record, const CBiffSst& sst);
    void SetFromRecord(const CBiffMulRk& record, const CBiffSst& sst);
    void SetFromRecord(const CBiffNumber& record, const CBiffSst& sst);
    void SetFromRecord(const CBiffBoolErr& record, const CBiffSst& sst);
    void SetFromRecord(const CBiffLabelSst& record, const CBiffSst& sst);
    void SetFromRecord(const CBiffTextCell& record, const CBiffSst& sst);
    void SetText(std::uint32_t row, std::uint32_t column, const CBiffLongString& string);
    // Blanks set nothing.
    template <typename Record>
    void SetFromRecord(const Record&, const CBiffSst&) {}
    // Appends the records of the cells that start at `column` of the row; returns the column
    // after them.
    std::uint32_t AppendCellRecords(std::uint32_t row, const std::vector<CXlsCell>& rowCells,
                                    std::uint32_t column, std::vector<CBiffCellRecord>& cells,
                                    CXlsStringTable& strings) const;

    CXlsWorkbook* workbook;
    int sheetIndex;
    std::uint32_t rowCount = 0;
    std::uint32_t columnCount = 0;
    std::map<std::uint32_t, std::vector<CXlsCell>> grid;
};
