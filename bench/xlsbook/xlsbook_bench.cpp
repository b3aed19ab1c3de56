// Writes and reads back a workbook of 3 sheets x 10000 rows x 10 columns: ints, doubles and
// texts, a third of the texts repeated; the heap such a workbook holds; and opening a small file
// whose one cell lies at the last row and column.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <string>

#include "kerfpilot/xls/xlsworkbook.h"

namespace {

// 3 x 10000 x 10 = 300000 cells, the figure that the cells counters report.
constexpr int kSheets = 3;
constexpr std::uint32_t kRows = 10000;
constexpr std::uint32_t kColumns = 10;

std::filesystem::path BenchFile() {
    return std::filesystem::temp_directory_path() / "xlsbook_bench.xls";
}

void Fill(CXlsWorkbook& book) {
    book.CreateNew(kSheets);
    for (int s = 0; s < kSheets; ++s) {
        CXlsSheet& sheet = *book.SheetAt(s);
        for (std::uint32_t r = 0; r < kRows; ++r) {
            for (std::uint32_t c = 0; c < kColumns; ++c) {
                CXlsCell& cell = *sheet.CellAt(r, c);
                // The column modulo 5 picks the type: columns 0, 1, 5 and 6 hold ints, 2 and 7
                // doubles, 3 and 8 narrow text, 4 and 9 wide text.
                switch (c % 5) {
                    case 0:
                    case 1:
                        // Unique within a sheet: row 5, column 1 gives 51; the largest value,
                        // 99999, fits an int.
                        cell.SetInt(static_cast<int>(r * kColumns + c));
                        break;
                    case 2:
                        cell.SetDouble(r * 0.37 + c);
                        break;
                    case 3:
                        // r % 3333 gives 3333 distinct texts, so row 3334 repeats the part-1 of
                        // row 1.
                        cell.SetText("part-" + std::to_string(r % 3333));
                        break;
                    default:
                        // Only ten distinct wide texts, one for each last digit of the row.
                        cell.SetWideText(u"板材-" +
                                         std::u16string(1, static_cast<char16_t>(u'0' + r % 10)));
                        break;
                }
            }
        }
    }
}

void BM_WriteWorkbook(benchmark::State& state) {
    CXlsWorkbook book;
    // Filled once outside the loop, so only SaveAs is timed; each pass overwrites the same file.
    Fill(book);
    for (auto _ : state) {
        if (!book.SaveAs(BenchFile().string())) {
            state.SkipWithError("save failed");
            break;
        }
    }
    // The size of the file that the last save wrote.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(BenchFile()));
    state.counters["cells"] = kSheets * kRows * kColumns;
    std::filesystem::remove(BenchFile());
}
BENCHMARK(BM_WriteWorkbook)->Unit(benchmark::kMillisecond);

void BM_ReadWorkbook(benchmark::State& state) {
    {
        // The writing book lives only in this block, so it is freed before timing starts.
        CXlsWorkbook book;
        Fill(book);
        book.SaveAs(BenchFile().string());
    }
    for (auto _ : state) {
        CXlsWorkbook book;
        // Checking the third sheet's row count makes an incomplete read count as a failure.
        if (!book.Open(BenchFile().string()) || book.SheetAt(2)->RowCount() != kRows) {
            state.SkipWithError("open failed");
            break;
        }
    }
    state.counters["cells"] = kSheets * kRows * kColumns;
    std::filesystem::remove(BenchFile());
}
BENCHMARK(BM_ReadWorkbook)->Unit(benchmark::kMillisecond);

double HeapInUse() {
    // glibc's count of bytes in allocated chunks; memory obtained through mmap is kept in another
    // field and is not counted here.
    return static_cast<double>(mallinfo2().uordblks);
}

void BM_WorkbookHeap(benchmark::State& state) {
    for (auto _ : state) {
        const double before = HeapInUse();
        CXlsWorkbook book;
        Fill(book);
        // Read while the book is still alive, before it is destroyed at the end of the pass.
        state.counters["heap bytes"] = HeapInUse() - before;
    }
    state.counters["cells"] = kSheets * kRows * kColumns;
}
BENCHMARK(BM_WorkbookHeap)->Unit(benchmark::kMillisecond)->Iterations(1);

// Memory grows with the cells a file holds, not with its largest address.
void BM_OpenFarCell(benchmark::State& state) {
    {
        CXlsWorkbook book;
        book.CreateNew(1);
        // A single int cell at the last row and column that the sheet allows.
        book.SheetAt(0)->CellAt(CXlsSheet::kMaxRows - 1, CXlsSheet::kMaxColumns - 1)->SetInt(1);
        book.SaveAs(BenchFile().string());
    }
    for (auto _ : state) {
        const double before = HeapInUse();
        CXlsWorkbook book;
        if (!book.Open(BenchFile().string()) ||
            book.SheetAt(0)->RowCount() != CXlsSheet::kMaxRows) {
            state.SkipWithError("open failed");
            break;
        }
        // The heap taken by opening this one-cell file, measured while the book is alive; the file
        // bytes counter gives its size on disk for comparison.
        state.counters["heap bytes"] = HeapInUse() - before;
    }
    state.counters["file bytes"] = static_cast<double>(std::filesystem::file_size(BenchFile()));
    std::filesystem::remove(BenchFile());
}
BENCHMARK(BM_OpenFarCell)->Unit(benchmark::kMillisecond);

}  // namespace
