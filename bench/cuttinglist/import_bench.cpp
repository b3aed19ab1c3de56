// The cutting-list import of a list in four materials (lengths 100..2400 mm, widths 50..1200 mm,
// quantities 1..5) on sheets of 2440 x 1220 mm: end to end for 1,000 to 100,000 rows, each of a
// size of its own or taken from a shop's 500 sizes per material (per_row, the time per row, stays
// the same where the import is linear in its rows), and its
// three stages on their own for 2,000 rows: reading and splitting the list, nesting the groups,
// encoding and writing the files. Also a cabinet's parts (lengths 200..1200 mm, widths 100..600 mm,
// quantities 1..3, several to a sheet), each of a size of its own, in one material or four: one
// material makes one long pending list.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kerfpilot/editor/cuttinglistimport.h"
#include "kerfpilot/editor/cuttinglistrows.h"
#include "kerfpilot/editor/newpatternfile.h"
#include "kerfpilot/pattern/nestingjob.h"
#include "kerfpilot/pattern/patternfile.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "platform/text/encoding.h"
#include "platform/text/files.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRows = 2000;  // the stages' list
constexpr const char* kMaterials[] = {"橡木", "松木", "胡桃木", "MDF"};
const ImportSheetChoice kSheet{2440.0, 1220.0, 4.8, 10.0};

struct Row {
    int Length;
    int Width;
    int Quantity;
    int Material;
};

// The range of a list's part sizes (mm) and quantities.
struct PartRange {
    int MinLength;
    int MaxLength;
    int MinWidth;
    int MaxWidth;
    int MaxQuantity;
    auto operator<=>(const PartRange&) const = default;
};
constexpr PartRange kMixedParts{100, 2400, 50, 1200, 5};
constexpr PartRange kCabinetParts{200, 1200, 100, 600, 3};

// The shape of a benchmark's list.
struct ListShape {
    int Rows;
    int Sizes = 0;  // 0: every row a size of its own
    PartRange Parts = kMixedParts;
    int Materials = 4;
    auto operator<=>(const ListShape&) const = default;
};

// Each row a size of its own, or (sizes > 0) one of that many sizes of its material, as a shop's
// lists repeat its parts.
std::vector<Row> MakeRows(const ListShape& shape) {
    const int count = shape.Rows;
    const int sizes = shape.Sizes;
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> length(shape.Parts.MinLength, shape.Parts.MaxLength);
    std::uniform_int_distribution<int> width(shape.Parts.MinWidth, shape.Parts.MaxWidth);
    std::uniform_int_distribution<int> quantity(1, shape.Parts.MaxQuantity);
    std::vector<std::pair<int, int>> catalogue;
    for (int i = 0; i < sizes * shape.Materials; ++i) {
        catalogue.emplace_back(length(random), width(random));
    }
    std::uniform_int_distribution<int> part(0, std::max(sizes - 1, 0));
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i) {
        const int material = i % shape.Materials;
        const auto [l, w] = sizes > 0 ? catalogue[material * sizes + part(random)]
                                      : std::pair{length(random), width(random)};
        rows.push_back({l, w, quantity(random), material});
    }
    return rows;
}

// The list in GBK as a site's spreadsheet exports it.
std::string ListBytes(const std::vector<Row>& rows) {
    std::string list = "名称,长度,宽度,数量,材料,厚度\r\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        list += "P" + std::to_string(i) + "," + std::to_string(rows[i].Length) + "," +
                std::to_string(rows[i].Width) + "," + std::to_string(rows[i].Quantity) + "," +
                kMaterials[rows[i].Material] + ",18\r\n";
    }
    return text::Utf8ToCodePage(list);
}

class BenchPort : public CuttingListImportPort {
public:
    std::optional<ImportColumnChoice> ChooseColumns(const std::string&,
                                                    const ImportColumnCheck&) override {
        return ImportColumnChoice{{2, 3, 4, 5, 6}, false};
    }
    std::optional<ImportSheetChoice> ChooseSheet(const std::string&, double) override {
        return kSheet;
    }
    std::string Message(int, std::string_view builtIn) const override {
        return std::string(builtIn);
    }
    void PrintLines(const std::vector<std::string>& lines) override { Last = lines.back(); }
    std::string Last;
};

// A program folder with the list and a plan, removed at exit.
class BenchFolder {
public:
    explicit BenchFolder(const ListShape& shape) {
        std::string pattern = (fs::temp_directory_path() / "kp-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path_ = pattern;
        setenv("TMPDIR", pattern.c_str(), 1);  // the models' undo store goes here too
        Rows = MakeRows(shape);
        List = path_ / "list.csv";
        if (!files::ReplaceFile(List, ListBytes(Rows))) {
            std::abort();
        }
    }
    ~BenchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    fs::path NewPlan() {
        const fs::path plan = path_ / "NCData" / ("PLAN" + std::to_string(++plans_));
        fs::create_directories(plan);
        return plan;
    }
    const fs::path& Path() const { return path_; }

    std::vector<Row> Rows;
    fs::path List;

private:
    fs::path path_;
    int plans_ = 0;
};

// A folder per list, made on first use.
BenchFolder& Folder(const ListShape& shape = {kRows}) {
    static std::map<ListShape, std::unique_ptr<BenchFolder>> folders;
    auto& folder = folders[shape];
    if (!folder) {
        folder = std::make_unique<BenchFolder>(shape);
    }
    return *folder;
}

void RemovePlan(const fs::path& plan) {
    std::error_code ignored;
    fs::remove_all(plan, ignored);
}

void ImportEndToEnd(benchmark::State& state, const ListShape& shape) {
    BenchFolder& folder = Folder(shape);
    DefaultSettings defaults;
    CKerfpilotDoc document(defaults);
    document.AppFolder = folder.Path();
    BenchPort port;
    CuttingListImportResult result;
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        const fs::path plan = folder.NewPlan();
        result = ImportCuttingList(document, plan, folder.List, port);
        state.PauseTiming();
        bytes = 0;
        for (const fs::path& file : result.PatternFiles) {
            bytes += fs::file_size(file);
        }
        RemovePlan(plan);
        state.ResumeTiming();
    }
    state.counters["files"] = static_cast<double>(result.PatternFiles.size());
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["sheets"] = result.Sheets;
    // Linear work takes the same time per row at every length.
    state.counters["per_row"] = benchmark::Counter(
        static_cast<double>(shape.Rows),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(port.Last.substr(port.Last.rfind('\n') + 1));
}

void BM_ImportEndToEnd(benchmark::State& state) {
    ImportEndToEnd(state, {.Rows = static_cast<int>(state.range(0)),
                           .Sizes = static_cast<int>(state.range(1))});
}
// sizes 0: every row a size of its own; 500: a shop's list of 500 sizes per material.
BENCHMARK(BM_ImportEndToEnd)
    ->ArgNames({"rows", "sizes"})
    ->Args({1000, 0})
    ->Args({2000, 0})
    ->Args({4000, 0})
    ->Args({8000, 0})
    ->Args({10000, 0})
    ->Args({20000, 0})
    ->Args({100000, 0})
    ->Args({10000, 500})
    ->Args({20000, 500})
    ->Args({100000, 500})
    ->Unit(benchmark::kMillisecond);

void BM_ImportCabinetParts(benchmark::State& state) {
    ImportEndToEnd(state, {.Rows = static_cast<int>(state.range(0)),
                           .Parts = kCabinetParts,
                           .Materials = static_cast<int>(state.range(1))});
}
BENCHMARK(BM_ImportCabinetParts)
    ->ArgNames({"rows", "materials"})
    ->Args({10000, 1})
    ->Args({20000, 1})
    ->Args({100000, 1})
    ->Args({10000, 4})
    ->Args({20000, 4})
    ->Args({100000, 4})
    ->Unit(benchmark::kMillisecond);

void BM_ReadList(benchmark::State& state) {
    std::size_t fields = 0;
    for (auto _ : state) {
        const auto list = ReadCuttingList(Folder().List);
        fields = 0;
        for (const CuttingListLine& line : list->Rows) {
            fields += SplitListRow(line.Text, true).Fields.size();
        }
        benchmark::DoNotOptimize(fields);
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_ReadList)->Unit(benchmark::kMillisecond);

void BM_NestGroups(benchmark::State& state) {
    DefaultSettings defaults;
    NestingJob job(defaults);
    int layouts = 0;
    for (auto _ : state) {
        layouts = 0;
        for (int material = 0; material < 4; ++material) {
            job.Init(kSheet.Length, kSheet.Width, kSheet.Kerf, kSheet.Trim, kSheet.Trim);
            for (const Row& row : Folder().Rows) {
                if (row.Material == material) {
                    PendingBoard board;
                    board.Set(row.Length, row.Width, row.Quantity, {});
                    job.AddRemnant(board, false);
                }
            }
            RunResult result = RunResult::BoardsLeft;
            while (result == RunResult::BoardsLeft) {
                job.Reset();
                result = job.RunOpt();
                layouts += result == RunResult::BoardsLeft || result == RunResult::AllPlaced;
            }
            job.ClearPending();
        }
    }
    state.counters["layouts"] = layouts;
}
BENCHMARK(BM_NestGroups)->Unit(benchmark::kMillisecond);

// The files of one import encoded and written again under new names, as the import writes them.
void BM_WriteSheets(benchmark::State& state) {
    DefaultSettings defaults;
    CKerfpilotDoc document(defaults);
    document.AppFolder = Folder().Path();
    BenchPort port;
    const fs::path source = Folder().NewPlan();
    const CuttingListImportResult imported =
        ImportCuttingList(document, source, Folder().List, port);
    std::vector<PatternFileContent> contents;
    std::vector<std::string> bases;  // the group's name before "_001.NCP"
    for (const fs::path& file : imported.PatternFiles) {
        const std::string name = file.filename().string();
        bases.push_back(name.substr(0, name.rfind('_')));
        std::string bytes;
        std::string error;
        PatternFileContent content;
        if (!files::ReadWholeFile(file, bytes) || !DecodePatternFile(bytes, content, error)) {
            std::abort();
        }
        contents.push_back(std::move(content));
    }
    PatternModel model(defaults);
    std::size_t written = 0;
    for (auto _ : state) {
        UniquePatternNames names(Folder().NewPlan());
        written = 0;
        for (std::size_t i = 0; i < contents.size(); ++i) {
            PatternFileContent content = contents[i];
            LoadPatternFileContent(std::move(content), model);
            std::string base = bases[i];
            fs::path failed;
            std::error_code why;
            const auto path = WriteNewPatternFile(names, base, model, failed, why);
            if (!path) {
                std::abort();
            }
            written += fs::file_size(*path);
        }
        state.PauseTiming();
        RemovePlan(names.Folder());
        state.ResumeTiming();
    }
    RemovePlan(source);
    state.counters["files"] = static_cast<double>(contents.size());
    state.counters["bytes"] = static_cast<double>(written);
}
BENCHMARK(BM_WriteSheets)->Unit(benchmark::kMillisecond);

}  // namespace
