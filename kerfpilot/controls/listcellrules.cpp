/*
 * Geometry and input rules for the editable list, kept free of any window: the list control passes
 * in column widths, pixel positions and characters. Column sets are small vectors searched
 * linearly, and both hit testing and left edges walk the widths from the row's left edge.
 */
#include "kerfpilot/controls/listcellrules.h"

#include <algorithm>

namespace {

constexpr char32_t kCtrlC = 0x03;
constexpr char32_t kBackspace = 0x08;
constexpr char32_t kCtrlV = 0x16;
constexpr char32_t kCtrlX = 0x18;

}  // namespace

// Keeps each column at most once: adding a column already present, or removing one that is absent,
// changes nothing.
void ListColumnSet::Set(int column, bool flag) {
    const auto found = std::find(columns_.begin(), columns_.end(), column);
    if (flag && found == columns_.end()) {
        columns_.push_back(column);
    } else if (!flag && found != columns_.end()) {
        columns_.erase(found);
    }
}

bool ListColumnSet::Contains(int column) const {
    return std::find(columns_.begin(), columns_.end(), column) != columns_.end();
}

int ColumnAtX(std::span<const int> columnWidths, int rowLeft, int x) {
    int left = rowLeft;
    for (std::size_t column = 0; column < columnWidths.size(); ++column) {
        // Edges are inclusive, so a point on a border goes to the left column: widths {50, 30}
        // from rowLeft 10 give 10..60 and 60..90, so x 60 is column 0 and x 91 is -1.
        if (x >= left && x <= left + columnWidths[column]) {
            return static_cast<int>(column);
        }
        left += columnWidths[column];
    }
    return -1;
}

int ColumnLeft(std::span<const int> columnWidths, int rowLeft, int column) {
    int left = rowLeft;
    for (int i = 0; i < column && i < static_cast<int>(columnWidths.size()); ++i) {
        left += columnWidths[i];
    }
    return left;
}

int ScrollToShowCell(int cellLeft, int cellWidth, int clientLeft, int clientRight) {
    if (cellLeft < clientLeft || cellLeft > clientRight) {
        return cellLeft - clientLeft;
    }
    // A cell that starts inside but runs past the right edge scrolls by its overhang: left 120,
    // width 40 and client 0..150 give 10.
    if (cellLeft + cellWidth > clientRight) {
        return cellLeft + cellWidth - clientRight;
    }
    return 0;
}

bool TypedCharAllowed(std::u32string_view validChars, char32_t c) {
    if (c == kCtrlC || c == kBackspace || c == kCtrlV || c == kCtrlX) {
        return true;
    }
    return validChars.empty() || validChars.find(c) != std::u32string_view::npos;
}

bool PasteAllowed(std::u32string_view validChars, std::u32string_view pasted) {
    if (validChars.empty()) {
        return false;
    }
    return std::all_of(pasted.begin(), pasted.end(), [validChars](char32_t c) {
        return validChars.find(c) != std::u32string_view::npos;
    });
}
