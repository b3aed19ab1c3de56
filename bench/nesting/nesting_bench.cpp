// The nesting optimiser on the 500 rectangle bin-packing instances of Berkey & Wang and Martello
// & Vigo, beside their best-known sheet counts, and on a realistic cutting list. Every layout is
// checked by the independent layout checker; only the runs themselves are timed.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "kerfpilot/pattern/nestingjob.h"
#include "tests/kerfpilot/pattern/nesting_layoutcheck.h"

namespace {

namespace fs = std::filesystem;

// For example, a 10 x 8 bin gives scale 300, so a 3000 x 2400 mm sheet, and every item is scaled
// by the same factor.
constexpr double kLongerSheetSide = 3000.0;  // mm: instances are scaled to a panel saw's sheet
// Caps copies per row, which also keeps the cast of copies to int in range.
constexpr long kMaxCopies = 1'000'000;

// One board type of an instance in scaled millimetres and how many copies of it are needed.
struct Item {
    double Length;
    double Width;
    int Quantity;
};

// Path names both the instance's CSV files and its key in the best-known files.
struct Instance {
    std::string Path;
    double SheetLength = 0.0;
    double SheetWidth = 0.0;
    std::vector<Item> Items;
    int BestOriented = 0;  // best-known sheets without turning
    int BestRotated = 0;   // with turning
};

// The environment variable, when set, overrides the folder next to the source tree.
fs::path DataFolder() {
    if (const char* folder = std::getenv("KP_BENCH_DATA"))
        return folder;
    return fs::path(KP_SOURCE_DIR) / ".." / "shared" / "bench-data";
}

// Splits on every comma with no quoting: "a,,b" gives three fields with an empty middle one, and
// an empty line gives one empty field.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t comma; (comma = line.find(',', start)) != std::string_view::npos;
         start = comma + 1)
        fields.push_back(line.substr(start, comma - start));
    fields.push_back(line.substr(start));
    return fields;
}

// Only trailing carriage returns and spaces are trimmed, for CRLF files: "12\r" gives 12, while "
// 12", "12a" and "" give none, because the whole field must parse.
std::optional<long> ParseWhole(std::string_view field) {
    while (!field.empty() && (field.back() == '\r' || field.back() == ' '))
        field.remove_suffix(1);
    long value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size())
        return std::nullopt;
    return value;
}

// The rows below the heading line as whole numbers; none when a row is malformed.
std::optional<std::vector<std::vector<long>>> ReadNumberRows(const fs::path& file,
                                                             std::size_t minColumns,
                                                             std::size_t maxColumns) {
    std::ifstream in(file);
    std::string line;
    // A missing file fails here just as an empty one does.
    if (!std::getline(in, line))
        return std::nullopt;
    std::vector<std::vector<long>> rows;
    while (std::getline(in, line)) {
        if (line.empty() || line == "\r")
            continue;
        const std::vector<std::string_view> fields = SplitFields(line);
        // A single row with the wrong column count or a non-number rejects the whole file.
        if (fields.size() < minColumns || fields.size() > maxColumns)
            return std::nullopt;
        std::vector<long> row;
        for (std::string_view field : fields) {
            const std::optional<long> value = ParseWhole(field);
            if (!value)
                return std::nullopt;
            row.push_back(*value);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Best-known sheet counts by instance path.
std::map<std::string, int> ReadBestKnown(const fs::path& file) {
    std::map<std::string, int> best;
    std::ifstream in(file);
    std::string line;
    // The heading is skipped; rows that are not exactly two fields or hold no positive count are
    // dropped silently, and a repeated path keeps its last count.
    std::getline(in, line);
    while (std::getline(in, line)) {
        const std::vector<std::string_view> fields = SplitFields(line);
        const std::optional<long> value = fields.size() == 2 ? ParseWhole(fields[1]) : std::nullopt;
        if (value && *value > 0)
            best[std::string(fields[0])] = static_cast<int>(*value);
    }
    return best;
}

// One instance, scaled so that the sheet's longer side is kLongerSheetSide; none when its files
// are missing or hold what no sheet can be made of.
std::optional<Instance> ReadInstance(const fs::path& folder, const std::string& path) {
    // The bins file must hold exactly one row of three numbers, and items rows three or four;
    // column 0 of both is not read, columns 1 and 2 are length and width, and the optional column
    // 3 is copies, defaulting to 1.
    const auto bins = ReadNumberRows(folder / (path + "_bins.csv"), 3, 3);
    const auto items = ReadNumberRows(folder / (path + "_items.csv"), 3, 4);
    if (!bins || !items || bins->size() != 1 || items->empty())
        return std::nullopt;
    const long sheetLength = (*bins)[0][1];
    const long sheetWidth = (*bins)[0][2];
    if (sheetLength <= 0 || sheetWidth <= 0)
        return std::nullopt;
    const double scale = kLongerSheetSide / static_cast<double>(std::max(sheetLength, sheetWidth));
    Instance instance{.Path = path,
                      .SheetLength = sheetLength * scale,
                      .SheetWidth = sheetWidth * scale,
                      .Items = {}};
    for (const std::vector<long>& row : *items) {
        const long copies = row.size() == 4 ? row[3] : 1;
        // Any bad item row rejects the whole instance, not just that row.
        if (row[1] <= 0 || row[2] <= 0 || copies < 1 || copies > kMaxCopies)
            return std::nullopt;
        instance.Items.push_back({row[1] * scale, row[2] * scale, static_cast<int>(copies)});
    }
    return instance;
}

const std::vector<Instance>& Instances() {
    // Read once on the first call and kept for every later benchmark.
    static const std::vector<Instance> instances = [] {
        const fs::path folder = DataFolder() / "rectangle";
        const std::map<std::string, int> oriented =
            ReadBestKnown(folder / "data_bin_packing_3nho.csv");
        const std::map<std::string, int> rotated =
            ReadBestKnown(folder / "data_bin_packing_3nhr.csv");
        std::vector<Instance> all;
        // Driven by the no-turning file, in path order: an instance listed only in the turning
        // file is never loaded, and one missing from it gets a best-known count of 0.
        for (const auto& [path, best] : oriented) {
            std::optional<Instance> instance = ReadInstance(folder, path);
            if (!instance) {
                std::fprintf(stderr, "skipped instance %s: missing or malformed\n", path.c_str());
                continue;
            }
            instance->BestOriented = best;
            instance->BestRotated = rotated.contains(path) ? rotated.at(path) : 0;
            all.push_back(std::move(*instance));
        }
        return all;
    }();
    return instances;
}

// Summed over all instances within one iteration; Seconds is the nesting time the tally reports,
// not wall time.
struct Totals {
    std::int64_t Sheets = 0;
    std::int64_t Layouts = 0;
    std::int64_t Faults = 0;
    std::int64_t Unplaced = 0;
    double UtilisationSum = 0.0;
    double Seconds = 0.0;
};

// Nests the whole list as the cutting-list import adds it and adds up what it took.
void NestList(NestingJob& job, const std::vector<Item>& items, RunKind kind, Totals& totals) {
    // Only EOPT keeps the grain, so boards are not turned.
    const bool keepGrain = kind == RunKind::Eopt;
    for (const Item& item : items) {
        const PendingBoard board = MakePendingBoard(item.Length, item.Width, item.Quantity);
        // Boards that fail the fit check are never added and count as unplaced, by their full
        // quantity.
        if (job.CheckFitsSheetRotated(board, keepGrain) == 0)
            job.AddRemnant(board, keepGrain);
        else
            totals.Unplaced += item.Quantity;
    }
    const NestingTally tally = NestEverything(job, kind);
    // Whatever is still pending after nesting also counts as unplaced.
    for (const PendingBoard& left : job.Pending)
        totals.Unplaced += left.Quantity;
    totals.Sheets += tally.Sheets;
    totals.Layouts += tally.Layouts;
    totals.Faults += static_cast<std::int64_t>(tally.Faults.size());
    totals.UtilisationSum += tally.UtilisationSum;
    totals.Seconds += tally.NestingSeconds;
    for (const std::string& fault : tally.Faults)
        std::fprintf(stderr, "%s\n", fault.c_str());
}

void Report(benchmark::State& state, const Totals& totals) {
    state.counters["sheets"] = static_cast<double>(totals.Sheets);
    state.counters["layouts"] = static_cast<double>(totals.Layouts);
    state.counters["faults"] = static_cast<double>(totals.Faults);
    state.counters["unplaced"] = static_cast<double>(totals.Unplaced);
    // Mean utilisation per sheet, 0 when no sheet was used, so there is no division by zero.
    state.counters["utilisation"] =
        totals.Sheets > 0 ? totals.UtilisationSum / static_cast<double>(totals.Sheets) : 0.0;
}

void BM_RectangleInstances(benchmark::State& state, RunKind kind) {
    const std::vector<Instance>& instances = Instances();
    if (instances.empty()) {
        state.SkipWithError(
            ("no instances under " + (DataFolder() / "rectangle").string()).c_str());
        return;
    }
    Totals totals;
    std::int64_t bestKnown = 0;
    for (auto _ : state) {
        // Reset each iteration, so the reported counters describe the last pass only.
        totals = Totals{};
        bestKnown = 0;
        for (const Instance& instance : instances) {
            NestingJob job;
            job.Init(instance.SheetLength, instance.SheetWidth, 0.0, 0.0, 0.0);
            NestList(job, instance.Items, kind, totals);
            // OPT is compared with the turning counts and EOPT with the no-turning ones.
            bestKnown += kind == RunKind::Opt ? instance.BestRotated : instance.BestOriented;
        }
        // With manual time, only the nesting seconds count; reading files, setting up jobs and
        // checking are left out.
        state.SetIterationTime(totals.Seconds);
    }
    Report(state, totals);
    state.counters["best_known"] = static_cast<double>(bestKnown);
    state.counters["instances"] = static_cast<double>(instances.size());
    std::printf("%s: %lld sheets for %zu instances (best known %lld) in %.3f s of nesting\n",
                kind == RunKind::Opt ? "OPT, turning" : "EOPT, no turning",
                static_cast<long long>(totals.Sheets), instances.size(),
                static_cast<long long>(bestKnown), totals.Seconds);
}

// 200 board types of a cabinet shop, 5 to 50 pieces each, always the same.
std::vector<Item> RealisticCuttingList() {
    // A fixed seed gives the same 200 types on every run of a build.
    std::mt19937 random(2026);
    std::uniform_int_distribution<int> length(150, 2400);
    std::uniform_int_distribution<int> quantity(5, 50);
    std::vector<Item> items;
    for (int type = 0; type < 200; ++type) {
        const int itemLength = length(random);
        // Width never exceeds the length or 1180: a length of 400 allows 60 to 400, one of 2000
        // allows 60 to 1180; lengths start at 150, so the range is never empty.
        std::uniform_int_distribution<int> width(60, std::min(itemLength, 1180));
        items.push_back({static_cast<double>(itemLength), static_cast<double>(width(random)),
                         quantity(random)});
    }
    return items;
}

void BM_RealisticCuttingList(benchmark::State& state, RunKind kind) {
    const std::vector<Item> items = RealisticCuttingList();
    Totals totals;
    for (auto _ : state) {
        totals = Totals{};
        NestingJob job;
        // A 2440 x 1220 sheet with non-zero values in the last three arguments, where the
        // instances pass zeros.
        job.Init(2440.0, 1220.0, 4.8, 20.0, 20.0);
        NestList(job, items, kind, totals);
        state.SetIterationTime(totals.Seconds);
    }
    Report(state, totals);
}

// One pass over all instances; the best-known comparison needs no repetition.
BENCHMARK_CAPTURE(BM_RectangleInstances, eopt_no_turning, RunKind::Eopt)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RectangleInstances, opt_turning, RunKind::Opt)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// No fixed count here, so the library chooses how many iterations to run.
BENCHMARK_CAPTURE(BM_RealisticCuttingList, eopt, RunKind::Eopt)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RealisticCuttingList, opt, RunKind::Opt)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
