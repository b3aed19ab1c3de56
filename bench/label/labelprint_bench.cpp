// Labels per second through the printer library: a 60 x 40 mm label of ten items, one of them
// a barcode, drawn and written as a picture each time. And how long a label costs on a CUPS
// scheduler that has stopped answering before the library gives up on it.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "labelsmith/postekprinting.h"
#include "tests/support/cupsscheduler.h"

namespace {

CPrintTemplate TenItems() {
    CPrintTemplate layout;
    layout.LabelRectangle = {0, 0, 600, 400};
    auto add = [&layout](ItemKind kind, LabelRect rect, const char* text, int field) {
        CLabelItem item;
        item.Kind = kind;
        item.Rect = rect;
        item.Text = text;
        item.FieldIndex = field;
        item.BorderWidth = 2;
        item.TextFormat = kTextSingleLine;
        item.Symbology = 13;
        item.DigitsFlag = kBarcodeDigitsShown;
        layout.AddItem(item);
    };
    add(ItemKind::Rectangle, {5, 5, 595, 395}, "", -1);
    add(ItemKind::HorizontalLine, {5, 60, 595, 62}, "", -1);
    add(ItemKind::HorizontalLine, {5, 200, 595, 202}, "", -1);
    add(ItemKind::VerticalLine, {300, 60, 302, 200}, "", -1);
    add(ItemKind::StaticText, {15, 15, 200, 50}, "板件", -1);
    add(ItemKind::DynamicText, {210, 15, 580, 50}, "示例", 0);
    add(ItemKind::StaticText, {15, 80, 290, 120}, "尺寸", -1);
    add(ItemKind::DynamicText, {15, 140, 290, 180}, "示例", 1);
    add(ItemKind::DynamicText, {310, 80, 580, 180}, "示例", 2);
    add(ItemKind::Barcode, {30, 230, 500, 380}, "", 3);
    return layout;
}

const std::vector<std::string> kValues = {"A01 侧板", "2440 x 1220", "18 mm 白橡", "690123456789"};

std::unique_ptr<LabelPrinterSdk> LoadPrinterLibrary(benchmark::State& state) {
    const char* programDir = std::getenv("KP_PROGRAM_DIR");
    auto sdk = LoadLabelPrinterSdk(std::filesystem::path(programDir ? programDir : "bin") /
                                   kLabelPrinterLibraryName);
    if (!sdk) {
        state.SkipWithError("the printer library is missing: set KP_PROGRAM_DIR");
    }
    return sdk;
}

void LabelsThroughTheLibrary(benchmark::State& state) {
    const auto out = std::filesystem::temp_directory_path() / "kp-bench-postek";
    std::filesystem::remove_all(out);
    setenv("WINPSK_OUTPUT_DIR", out.c_str(), 1);
    const auto sdk = LoadPrinterLibrary(state);
    if (!sdk) {
        return;
    }
    const CPrintTemplate layout = TenItems();
    for (auto _ : state) {
        RunPostekJob(*sdk, "POSTEK", layout, kValues);
    }
    state.counters["labels/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    std::filesystem::remove_all(out);
}
BENCHMARK(LabelsThroughTheLibrary)->Unit(benchmark::kMillisecond);

// The queue there, the scheduler stopped with SIGSTOP: its socket takes the connection and never
// answers.
void ALabelOnASilentScheduler(benchmark::State& state) {
    TestCupsScheduler scheduler;
    const auto sdk = LoadPrinterLibrary(state);
    if (!sdk) {
        return;
    }
    if (!scheduler.Running()) {
        state.SkipWithError("no CUPS scheduler could be started");
        return;
    }
    scheduler.AddLabelQueue("POSTEK_G3106");
    const CPrintTemplate layout = TenItems();
    scheduler.Freeze();
    for (auto _ : state) {
        if (RunPostekJob(*sdk, "POSTEK_G3106", layout, kValues) == PostekJobResult::Printed) {
            state.SkipWithError("a silent scheduler took the label");
        }
    }
    scheduler.Thaw();
}
BENCHMARK(ALabelOnASilentScheduler)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
