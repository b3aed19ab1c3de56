// Labels per second through the printer library: a 60 x 40 mm label of ten items, one of them
// a barcode, drawn and written as a picture each time.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "labelsmith/postekprinting.h"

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

void LabelsThroughTheLibrary(benchmark::State& state) {
    const auto out = std::filesystem::temp_directory_path() / "kp-bench-postek";
    std::filesystem::remove_all(out);
    setenv("WINPSK_OUTPUT_DIR", out.c_str(), 1);
    const char* programDir = std::getenv("KP_PROGRAM_DIR");
    const auto sdk = LoadLabelPrinterSdk(std::filesystem::path(programDir ? programDir : "bin") /
                                         kLabelPrinterLibraryName);
    if (!sdk) {
        state.SkipWithError("the printer library is missing: set KP_PROGRAM_DIR");
        return;
    }
    const CPrintTemplate layout = TenItems();
    const std::vector<std::string> values = {"A01 侧板", "2440 x 1220", "18 mm 白橡",
                                             "690123456789"};
    for (auto _ : state) {
        RunPostekJob(*sdk, "POSTEK", layout, values);
    }
    state.counters["labels/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    std::filesystem::remove_all(out);
}
BENCHMARK(LabelsThroughTheLibrary)->Unit(benchmark::kMillisecond);

}  // namespace
