#pragma once
// The rows of the nesting screen's pending-board list as the operator sees and edits them: the
// cell texts, which the nesting commands keep in step with the job's pending boards and from
// which an edit rebuilds those boards.

#include <array>
#include <string>
#include <vector>

#include "kerfpilot/pattern/nestingjob.h"

// Length and width "%.1lf", quantity "%d", name.
struct PendingRow {
    enum Column { kLength = 0, kWidth = 1, kQuantity = 2, kName = 3 };
    std::array<std::string, 4> Cells;
};
using PendingRows = std::vector<PendingRow>;

// What a rebuild found, in the order of the nesting screen's messages.
enum PendingRebuild {
    kRowOutOfRange = 0,  // a row reads but its board has no room on the sheet
    kRowUnreadable = 1,  // a row does not read as length, width and whole quantity
    kRowsTaken = 2,
};

PendingRow MakePendingRow(const PendingBoard& board);
// The job's pending boards in its order.
PendingRows RowsFromJob(const NestingJob& job);
// How many boards the job still has to nest, all sizes together.
long long PendingQuantity(const NestingJob& job);

// The row's board when its cells read as numbers; the quantity is not checked.
bool ReadPendingRow(const PendingRow& row, PendingBoard& board);

// The job's pending boards become those of the good rows, in row order, under the rows' names.
// Rows that do not read or fit stay in the list and are left out; the first of them decides
// the answer.
int RebuildPendingList(const PendingRows& rows, NestingJob& job);
