// Writing and reading back compound files: one large stream, and many small ones that share the
// mini stream.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kerfpilot/xls/storagefile.h"

namespace {

// Both benchmarks write to this one path in the temporary folder and remove it when they finish.
std::filesystem::path BenchFile() {
    return std::filesystem::temp_directory_path() / "kp-bench-storage.xls";
}

void WriteAndReadLargeStream(benchmark::State& state) {
    // 20 * 1024 * 1024 = 20971520 bytes, well inside the int32 that WriteStream takes.
    const std::vector<char> data(20 * 1024 * 1024, 'x');
    const std::string path = BenchFile().string();
    std::vector<char> back;
    for (auto _ : state) {
        // A new CStorageFile on each pass, so every pass creates the file afresh at the same path.
        CStorageFile file;
        file.Create(std::string_view(path));
        file.MakeStream("Workbook");
        file.WriteStream("Workbook", data, static_cast<std::int32_t>(data.size()));
        file.Close();
        file.Open(std::string_view(path), 1);
        file.ReadStream("Workbook", back);
        benchmark::DoNotOptimize(back.data());
    }
    // Counts each byte twice, once written and once read: three iterations give 3 x 20 MiB x 2 =
    // 120 MiB.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()) * 2);
    std::filesystem::remove(path);
}
BENCHMARK(WriteAndReadLargeStream)->Unit(benchmark::kMillisecond)->Iterations(3);

void WriteAndReadSmallStreams(benchmark::State& state) {
    const std::vector<char> data(200, 's');
    const std::string path = BenchFile().string();
    std::vector<char> back;
    for (auto _ : state) {
        CStorageFile file;
        file.Create(std::string_view(path));
        // 1000 streams named s0 to s999, 200 bytes each; the read loop below asks for the same
        // names.
        for (int i = 0; i < 1000; ++i) {
            const std::string name = "s" + std::to_string(i);
            file.MakeStream(std::string_view(name));
            file.WriteStream(std::string_view(name), data, static_cast<std::int32_t>(data.size()));
        }
        file.Close();
        file.Open(std::string_view(path), 1);
        for (int i = 0; i < 1000; ++i) {
            file.ReadStream(std::string_view("s" + std::to_string(i)), back);
            benchmark::DoNotOptimize(back.data());
        }
    }
    std::filesystem::remove(path);
}
BENCHMARK(WriteAndReadSmallStreams)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
