/*
 * Converts between a job's pending boards and editable text rows. RowsFromJob and MakePendingRow
 * render each size with one decimal, so 600.46 shows as "600.5" and a rebuild from the rows stores
 * 600.5. RebuildPendingList empties the job first and re-adds only the rows that parse, have a
 * positive quantity and pass CheckFitsSheet.
 */
#include "kerfpilot/editor/pendinglist.h"

#include "kerfpilot/controls/keypadentry.h"
#include "platform/text/numbers.h"

PendingRow MakePendingRow(const PendingBoard& board) {
    return {{text::FormatC("%.1lf", board.Length), text::FormatC("%.1lf", board.Width),
             text::FormatC("%d", board.Quantity), board.Name}};
}

PendingRows RowsFromJob(const NestingJob& job) {
    PendingRows rows;
    for (const PendingBoard& board : job.Pending) {
        rows.push_back(MakePendingRow(board));
    }
    return rows;
}

// The board is changed only when all three numeric cells parse; on failure it keeps its previous
// values.
bool ReadPendingRow(const PendingRow& row, PendingBoard& board) {
    double length = 0.0;
    double width = 0.0;
    int quantity = 0;
    if (!ParseDouble(row.Cells[PendingRow::kLength], length) ||
        !ParseDouble(row.Cells[PendingRow::kWidth], width) ||
        !ParseInt(row.Cells[PendingRow::kQuantity], quantity)) {
        return false;
    }
    board.Set(length, width, quantity, row.Cells[PendingRow::kName]);
    return true;
}

int RebuildPendingList(const PendingRows& rows, NestingJob& job) {
    job.ResetPending();
    int answer = kRowsTaken;
    for (const PendingRow& row : rows) {
        PendingBoard board;
        const bool reads = ReadPendingRow(row, board);
        // A zero or negative quantity reads fine and so reports as kRowOutOfRange.
        if (reads && board.Quantity > 0 && job.CheckFitsSheet(board) == 0) {
            job.AddPending(std::move(board));
        } else if (answer == kRowsTaken) {
            answer = reads ? kRowOutOfRange : kRowUnreadable;
        }
    }
    return answer;
}

long long PendingQuantity(const NestingJob& job) {
    // Summed in long long so that many large quantities cannot overflow an int.
    long long quantity = 0;
    for (const PendingBoard& board : job.Pending) {
        quantity += board.Quantity;
    }
    return quantity;
}
