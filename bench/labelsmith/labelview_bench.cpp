// The editor's redraw of a 200-item label filling 1024 x 768 pixels, and one step of a grip drag
// (the editor's step and the redraw it asks for). Run under a display (xvfb-run -a).

#include <benchmark/benchmark.h>
#include <wx/dcmemory.h>

#include "bench/support/wxbenchmain.h"
#include "labelsmith/ui/labeldrawing.h"

namespace {

// The same size sets the drawing bitmap, the page the editor lays out and the host's reported
// client size, so changing it keeps all three in step.
const wxSize kClient(1024, 768);

// Draws into a bitmap the size of the client area, as the view's off-screen context does.
class BitmapHost : public EditorHost {
public:
    // The 24-bit bitmap is made once; every redraw paints over the same one, so only drawing is
    // timed, never allocation.
    BitmapHost() : bitmap_(kClient.x, kClient.y, 24) {}
    // Must be called before the first RedrawNow, since editor_ starts null; the editor takes the
    // host in its constructor, so the pointer can only be set afterwards.
    void Attach(LabelEditor& editor) { editor_ = &editor; }
    void RedrawNow() override {
        wxMemoryDC dc(bitmap_);
        DrawScene(dc, kClient, *editor_, 0);
    }
    // Does nothing, so only drawing that goes through RedrawNow is done and timed.
    void Invalidate() override {}
    void ShowMessage(const std::string&, const std::string&, MessageIcon) override {}
    // Every question is answered No and every dialog, file choice or clipboard request declined,
    // so nothing waits for input during a run.
    Answer AskYesNoCancel(const std::string&, const std::string&) override { return Answer::No; }
    void PathChanged(const std::filesystem::path&) override {}
    std::optional<std::filesystem::path> ChooseFileToOpen() override { return std::nullopt; }
    std::optional<std::filesystem::path> ChooseFileToSave() override { return std::nullopt; }
    bool EditLine(LineDialogModel&) override { return false; }
    bool EditText(TextDialogModel&) override { return false; }
    bool EditBarcode(BarcodeDialogModel&) override { return false; }
    bool EditLabelSize(LabelSizeModel&) override { return false; }
    bool PutOnClipboard(const std::string&) override { return false; }
    std::optional<std::string> TakeFromClipboard() override { return std::nullopt; }
    LabelPoint ClientSize() const override { return {kClient.x, kClient.y}; }

private:
    wxBitmap bitmap_;
    LabelEditor* editor_ = nullptr;
};

// 200 items of every kind over the label, a fifth of them texts and a tenth barcodes.
void FillLabel(LabelEditor& editor) {
    // Laid out first, so Page() reflects the client size before items are placed on it.
    editor.LayoutPage(kClient.x, kClient.y);
    editor.Fields().SetLines("编号,名称", "A01-0042,侧板 600 x 400");
    const LabelRect page = editor.Page().Page;
    for (int i = 0; i < 200; ++i) {
        CLabelItem item;
        // A grid of 10 columns by 20 rows; for example, i = 37 lands in column 7, row 3. Each item
        // is a twelfth of the page wide and a twenty-fourth high, smaller than its cell, so items
        // do not overlap.
        const int x = page.Left + (i % 10) * page.Width() / 10;
        const int y = page.Top + (i / 10) * page.Height() / 20;
        item.Rect = {x, y, x + page.Width() / 12, y + page.Height() / 24};
        // Odd items are centred, and rotation cycles through 0 to 3; barcodes set it back to 0.
        item.TextFormat = kTextSingleLine | (i % 2 ? kTextCentred : 0);
        item.Rotation = i % 4;
        item.DigitsFlag = kBarcodeDigitsShown;
        item.BorderWidth = 2;
        // Of every ten items: one barcode, two static texts, one dynamic text on field 1, two
        // rectangles, two horizontal lines and two vertical lines.
        switch (i % 10) {
            case 0:
                item.Kind = ItemKind::Barcode;
                item.Text = "0123456789123";
                item.Rotation = 0;
                break;
            case 1:
            case 2:
                item.Kind = ItemKind::StaticText;
                item.Text = "板件";
                break;
            case 3:
                item.Kind = ItemKind::DynamicText;
                item.FieldIndex = 1;
                break;
            case 4:
            case 5:
                item.Kind = ItemKind::Rectangle;
                break;
            case 6:
            case 7:
                item.Kind = ItemKind::HorizontalLine;
                // Lines are two pixels thick along their short side.
                item.Rect.Bottom = item.Rect.Top + 2;
                break;
            default:
                item.Kind = ItemKind::VerticalLine;
                item.Rect.Right = item.Rect.Left + 2;
                break;
        }
        editor.Layout().AddItem(item);
    }
}

void RedrawA200ItemLabel(benchmark::State& state) {
    BitmapHost host;
    LabelEditor editor(host);
    host.Attach(editor);
    FillLabel(editor);
    // Each iteration redraws all 200 items into the bitmap.
    for (auto _ : state) {
        host.RedrawNow();
    }
}
BENCHMARK(RedrawA200ItemLabel)->Unit(benchmark::kMillisecond);

void OneGripDragStep(benchmark::State& state) {
    BitmapHost host;
    LabelEditor editor(host);
    host.Attach(editor);
    FillLabel(editor);
    // Select a rectangle with a click, then hold its bottom-right grip.
    const CLabelItem item = editor.Layout().Items[4];
    // One pixel in from the top-left corner for the click, one pixel past the bottom-right corner
    // for the grip.
    const LabelPoint inside{item.Rect.Left + 1, item.Rect.Top + 1};
    LabelPoint grip{item.Rect.Right + 1, item.Rect.Bottom + 1};
    editor.ChooseTool(tool::kSelect);
    editor.MouseMove(inside, false);
    editor.LeftButtonDown(inside, false);
    // A second press, now on the selected item's grip, must switch the tool to kResizing;
    // otherwise there is no drag to time.
    editor.LeftButtonDown(grip, false);
    if (editor.Tool() != tool::kResizing) {
        state.SkipWithError("the grip was not taken");
        return;
    }
    int step = 1;
    for (auto _ : state) {
        // The step alternates -1, +1, so the grip swings between Right and Right + 1 and the
        // rectangle's size never drifts, however many iterations run.
        step = -step;
        grip.X += step;
        // True means the button is held, so each move is a resize step.
        editor.MouseMove(grip, true);
    }
}
BENCHMARK(OneGripDragStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunUnderWx(argc, argv, [] {
        benchmark::RunSpecifiedBenchmarks();
        return 0;
    });
}
