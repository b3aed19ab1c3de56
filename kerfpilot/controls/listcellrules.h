#pragma once
// The editable list's rules without a window: which columns are read-only or choice columns,
// which column a point falls in, how far the list scrolls to show a cell, and which typed or
// pasted characters the in-place edit takes.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The end of an in-place edit as the list's parent gets it: the cell and the text written, which
// is the opening text when the edit was cancelled.
struct ListCellEdit {
    int ListId = 0;
    int Row = -1;
    int Column = -1;
    std::string Text;
};

class ListColumnSet {
public:
    // Adds the column when the flag is set, removes it when clear.
    void Set(int column, bool flag);
    bool Contains(int column) const;

private:
    std::vector<int> columns_;
};

// The column whose span [left, left + width] holds x, walking from rowLeft; -1 for none.
int ColumnAtX(std::span<const int> columnWidths, int rowLeft, int x);

// The left edge of a column, counted from rowLeft.
int ColumnLeft(std::span<const int> columnWidths, int rowLeft, int column);

// How far to scroll right (negative: left) so that the cell [cellLeft, cellLeft + width] shows
// in the client span [clientLeft, clientRight].
int ScrollToShowCell(int cellLeft, int cellWidth, int clientLeft, int clientRight);

// The typed character passes when the set is empty or holds it; copy, cut, paste and
// backspace always pass.
bool TypedCharAllowed(std::u32string_view validChars, char32_t c);

// A paste needs a set, and every pasted character in it.
bool PasteAllowed(std::u32string_view validChars, std::u32string_view pasted);
