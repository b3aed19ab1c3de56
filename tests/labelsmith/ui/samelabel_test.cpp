// One label printed three ways: by Labelsmith into a PDF through the system's printing, by
// Labelsmith on the label printer, and by the station's label output (what F3 and F4 print) on
// the label printer. Each text must stand where the PDF shows it and be as large, within two
// printer dots, and no ink may be cut at the label's edges. The EAN-13 symbol, its bars and its
// digits, is the same within a dot on the label printer, in the PDF and on the screen.

#include <wx/printdlg.h>

#include <libintl.h>

#include <cstdlib>

#include "kerfpilot/cutting/labelprinterjob.h"
#include "labelsmith/postekprinting.h"
#include "labelsmith/ui/labeldrawing.h"
#include "labelsmith/ui/labelprinting.h"
#include "labelsmith/ui/mainframe.h"
#include "platform/win/session.h"
#include "tests/labelsmith/itemfixture.h"
#include "tests/labelsmith/ui/labelsmithgui.h"
#include "tests/labelsmith/ui/systemprinting.h"
#include "tests/platform/postek/labelpicture.h"
#include "tests/platform/postek/symbologycases.h"
#include "tests/support/allowdialog.h"
#include "tests/support/cupsscheduler.h"
#include "tests/support/tempappfolder.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSampleCode = "4006381333931";
constexpr const char* kSampleSize = "600.00 x 400.00";
constexpr double kDotsPerPixel = 80.0 / 800 / kMmPerDot;  // the label rect's pixels are 0.1 mm
constexpr int kTolerance = 2;
// A bound EAN-13 with its digits, 200 dots high: they stand at its bottom, 40 dots high.
constexpr LabelRect kBarcodeRect{20, 150, 420, 320};
constexpr int kModuleDots = 4;

struct TextCase {
    const char* Name;
    std::string Text;  // empty: the dynamic text of field 0
    int Rotation;
    bool Centred;
    LabelRect Rect;
};

// Each box's edges are truncated to 0.085 mm dots on the label printer and to 1/300 inch in the
// PDF; the boxes are placed where both give the same font height, so that what is compared is
// the text drawn in it (one unit more would make a text 2 % larger).
const std::vector<TextCase>& TextCases() {
    static const std::vector<TextCase> cases = {
        {"centred title at the left edge", "板件标签", 0, true, {4, 12, 174, 58}},
        {"text beside the title", "尺寸", 0, false, {200, 12, 320, 58}},
        {"data text", "", 0, false, {20, 80, 400, 120}},
        {"quarter turn, centred", "侧板", 1, true, {502, 60, 552, 400}},
        {"three quarters, at the top", "背板", 3, false, {580, 60, 630, 400}},
        {"half turn, centred", "门板", 2, true, {440, 430, 740, 480}},
        {"quarter turn, at the top", "顶板", 1, false, {660, 60, 710, 400}},
        {"half turn, at the left", "底板", 2, false, {20, 430, 300, 480}},
    };
    return cases;
}

// 80 x 50 mm shown at 800 x 500 px: the texts, a bound EAN-13 and a solid mark at the top right
// that tells where the label lies on the PDF's page.
CPrintTemplate SameLabel() {
    CPrintTemplate layout;
    layout.SetSize(80, 50);
    layout.LabelRectangle = {0, 0, 800, 500};
    for (const TextCase& text : TextCases()) {
        CLabelItem item =
            Item(text.Text.empty() ? ItemKind::DynamicText : ItemKind::StaticText, text.Rect);
        item.Text = text.Text.empty() ? "示例" : text.Text;
        item.FieldIndex = text.Text.empty() ? 0 : -1;
        item.Rotation = text.Rotation;
        item.TextFormat = kTextSingleLine | (text.Centred ? kTextCentred : 0);
        layout.AddItem(item);
    }
    layout.AddItem(BoundBarcode(kBarcodeRect, 1, 13));
    layout.AddItem(Item(ItemKind::HorizontalLine, {760, 10, 790, 40}));
    return layout;
}

DotBox ToDots(const LabelRect& r) {
    return {int(r.Left * kDotsPerPixel), int(r.Top * kDotsPerPixel), int(r.Right * kDotsPerPixel),
            int(r.Bottom * kDotsPerPixel)};
}

DotBox Grown(const DotBox& box, int by) {
    return {box.Left - by, box.Top - by, box.Right + by, box.Bottom + by};
}

DotBox Moved(const DotBox& box, int dx, int dy) {
    return {box.Left + dx, box.Top + dy, box.Right + dx, box.Bottom + dy};
}

// The mark's top-right corner: the rightmost ink of the picture, and the top of the ink just
// left of it.
std::optional<std::pair<int, int>> MarkCorner(const LabelPicture& picture) {
    const auto all = picture.InkedBox({0, 0, picture.Width, picture.Height});
    if (!all) {
        return std::nullopt;
    }
    const auto mark = picture.InkedBox({all->Right - 10, 0, all->Right, picture.Height});
    return std::pair{all->Right, mark->Top};
}

// Keeps a copy of a file for a person to look at, when KP_SCREENSHOT_DIR names a folder.
void KeepWhenAsked(const fs::path& file, const std::string& name) {
    if (const char* folder = std::getenv("KP_SCREENSHOT_DIR"); folder && *folder) {
        fs::copy_file(file, fs::path(folder) / name, fs::copy_options::overwrite_existing);
    }
}

LabelRect SymbologyRect(int row) {
    return {20, 60 + 130 * row, 980, 160 + 130 * row};
}

constexpr int kSymbolsPerLabel = 11;
// A symbol's ink reaches its texts' glyphs, which the screen, the PDF and the label printer each
// rasterize themselves.
constexpr int kTextInkTolerance = 3;

// 100 x 150 mm shown at 1000 x 1500 px: a row of 13 mm for each symbology from the first, an
// upright symbol 10 mm high with its digits, and the mark at the top right.
CPrintTemplate SymbologyLabel(std::size_t first, std::vector<std::string>& values) {
    CPrintTemplate layout;
    layout.SetSize(100, 150);
    layout.LabelRectangle = {0, 0, 1000, 1500};
    values.clear();
    for (std::size_t i = first; i < first + kSymbolsPerLabel && i < SymbologyCases().size(); ++i) {
        const int row = static_cast<int>(i - first);
        values.push_back(SymbologyCases()[i].Value);
        layout.AddItem(BoundBarcode(SymbologyRect(row), row, static_cast<int>(i)));
    }
    layout.AddItem(Item(ItemKind::HorizontalLine, {960, 10, 990, 40}));
    return layout;
}

class SameLabelTest : public testing::Test {
protected:
    SameLabelTest()
        : locale(win::UseChineseLocale()), frame(new labelsmith::CMainFrame(wxSize(1024, 768))) {}
    ~SameLabelTest() override {
        frame->Destroy();
        Settle();
    }

    // The PDF of the system's printing to a file, rendered at the label printer's resolution.
    LabelPicture PrintedPdfPage(const std::string& keptAs = "same-label-pdf.png") {
        wxPrintDialogData toFile;
        toFile.GetPrintData().SetPrinterName(
            wxString::FromUTF8(dgettext("gtk30", "Print to File")));
        toFile.GetPrintData().ConvertToNative();
        ConfirmPrintData(toFile);
        LabelPrintout printout(layout, values);
        const AllowDialog printDialog(
            [](wxDialog& dialog) { return dynamic_cast<wxPrintDialogBase*>(&dialog) != nullptr; });
        const PrintDialogDriver driver;
        EXPECT_TRUE(PrintThroughSystem(frame, printout, true).Printed);
        const fs::path pdf = folder.Path() / (std::string(dgettext("gtk30", "output")) + ".pdf");
        const fs::path page = folder.Path() / "page";
        const std::string render = "pdftoppm -r " + std::to_string(25.4 / kMmPerDot) +
                                   " -gray -png -singlefile '" + pdf.string() + "' '" +
                                   page.string() + "'";
        EXPECT_EQ(std::system(render.c_str()), 0);
        KeepWhenAsked(page.string() + ".png", keptAs);
        return ReadLabelPicture(page.string() + ".png");
    }

    // The texts stand where the PDF shows them and are as large; nothing at the label's edges.
    void ExpectTheSameTexts(const LabelPicture& label, const LabelPicture& pdf) {
        ASSERT_EQ(label.Width, MmToDots(80));
        EXPECT_EQ(label.BlackDotsIn(0, 0, 1, label.Height), 0) << "ink cut at the left edge";
        EXPECT_EQ(label.BlackDotsIn(label.Width - 1, 0, label.Width, label.Height), 0);
        EXPECT_EQ(label.BlackDotsIn(0, 0, label.Width, 1), 0) << "ink cut at the top edge";
        EXPECT_EQ(label.BlackDotsIn(0, label.Height - 1, label.Width, label.Height), 0);
        const auto labelMark = MarkCorner(label);
        const auto pdfMark = MarkCorner(pdf);
        ASSERT_TRUE(labelMark && pdfMark);
        const int dx = pdfMark->first - labelMark->first;
        const int dy = pdfMark->second - labelMark->second;
        for (const TextCase& text : TextCases()) {
            const DotBox area = Grown(ToDots(text.Rect), 8);
            const auto printed = label.InkedBox(area);
            const auto shown = pdf.InkedBox(Moved(area, dx, dy));
            ASSERT_TRUE(printed && shown) << text.Name;
            EXPECT_NEAR(printed->Right - printed->Left, shown->Right - shown->Left, kTolerance)
                << text.Name << ": width";
            EXPECT_NEAR(printed->Bottom - printed->Top, shown->Bottom - shown->Top, kTolerance)
                << text.Name << ": height";
            EXPECT_NEAR(printed->Left + dx, shown->Left, kTolerance) << text.Name << ": left";
            EXPECT_NEAR(printed->Top + dy, shown->Top, kTolerance) << text.Name << ": top";
        }
        ExpectTheSameEan13(label, pdf, dx, dy, "PDF");
    }

    // The edges of the symbol's bars across them, nine twentieths and three fifths down its box
    // (clear of its texts), within a dot of the label printer's, and its ink within inkTolerance
    // (texts are drawn by another rasterizer on each), the other picture lying (dx, dy) off it.
    static void ExpectTheSameBars(const LabelPicture& label, const LabelPicture& other,
                                  const LabelRect& rect, int dx, int dy, const std::string& where,
                                  int inkTolerance = 1) {
        const DotBox box = ToDots(rect);
        const auto printed = label.InkedBox(Grown(box, 8));
        const auto shown = other.InkedBox(Moved(Grown(box, 8), dx, dy));
        ASSERT_TRUE(printed && shown) << where;
        ExpectNear(*printed, Moved(*shown, -dx, -dy), where + ": the symbol", inkTolerance);
        EXPECT_LE(printed->Bottom, box.Bottom + 1) << where << ": below the box";
        for (const int row : {box.Top + (box.Bottom - box.Top) * 9 / 20,
                              box.Top + (box.Bottom - box.Top) * 3 / 5}) {
            const std::vector<int> bars = BlackRuns(label, row, box.Left - 8, box.Right + 8);
            const std::vector<int> seenBars =
                BlackRuns(other, row + dy, box.Left - 8 + dx, box.Right + 8 + dx);
            EXPECT_GT(bars.size(), 2u) << where;
            ASSERT_EQ(bars.size(), seenBars.size()) << where << ": the bars at row " << row;
            for (std::size_t edge = 0; edge < bars.size(); ++edge) {
                EXPECT_NEAR(bars[edge] + dx, seenBars[edge], 1) << where << ": bar edge " << edge;
            }
        }
    }

    // The EAN-13's bars, and the box of each of its digits within a dot of the label printer's.
    static void ExpectTheSameEan13(const LabelPicture& label, const LabelPicture& other, int dx,
                                   int dy, const char* where) {
        ExpectTheSameBars(label, other, kBarcodeRect, dx, dy, where);
        const DotBox box = ToDots(kBarcodeRect);
        // Each digit under its bars, the first in the quiet zone before the start guard.
        const int digitsTop = box.Bottom - 38;
        for (int i = 0; i < 13; ++i) {
            // Its seven modules (bars stand centred on their module's place), or the quiet zone.
            const int first = i == 0 ? 0 : (i <= 6 ? 12 + 7 * (i - 1) : 59 + 7 * (i - 7));
            const int modules = i == 0 ? 9 : 7;
            // A dot in from either side: a bar a dot off on the other picture stays out.
            const DotBox slot{box.Left + first * kModuleDots - kModuleDots / 2 + 1, digitsTop,
                              box.Left + (first + modules) * kModuleDots - kModuleDots / 2 - 1,
                              box.Bottom + 8};
            const auto digit = label.InkedBox(slot);
            const auto seen = other.InkedBox(Moved(slot, dx, dy));
            ASSERT_TRUE(digit && seen) << where << ": digit " << i;
            ExpectNear(*digit, Moved(*seen, -dx, -dy),
                       std::string(where) + ": digit " + std::to_string(i));
        }
    }

    static void ExpectNear(const DotBox& a, const DotBox& b, const std::string& what,
                           int tolerance = 1) {
        EXPECT_NEAR(a.Left, b.Left, tolerance) << what << ": left";
        EXPECT_NEAR(a.Top, b.Top, tolerance) << what << ": top";
        EXPECT_NEAR(a.Right, b.Right, tolerance) << what << ": right";
        EXPECT_NEAR(a.Bottom, b.Bottom, tolerance) << what << ": bottom";
    }

    // Where each run of black dots starts and ends along one row.
    static std::vector<int> BlackRuns(const LabelPicture& picture, int y, int left, int right) {
        std::vector<int> edges;
        bool black = false;
        for (int x = left; x <= right; ++x) {
            const bool now = x < right && picture.IsBlack(x, y);
            if (now != black) {
                edges.push_back(x);
                black = now;
            }
        }
        return edges;
    }

    // The screen's drawing of the items, the label shown at one pixel a printer dot.
    LabelPicture ShownOnScreen(const std::string& keptAs = "same-label-screen.png") {
        CPrintTemplate shown = layout;
        const int width = MmToDots(layout.Width);
        const int height = MmToDots(layout.Height);
        shown.SetLabelRect({0, 0, width, height});
        wxBitmap bitmap(width, height, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            std::vector<std::string> shownValues = values;
            for (CLabelItem& item : shown.Items) {
                DrawItem(dc, item, shownValues, ScreenScale(shown), *wxBLACK);
            }
        }
        wxImage::AddHandler(new wxPNGHandler);
        const fs::path file = folder.Path() / "screen.png";
        EXPECT_TRUE(bitmap.SaveFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG));
        KeepWhenAsked(file, keptAs);
        return ReadLabelPicture(file);
    }

    std::unique_ptr<wxLocale> locale;
    TempAppFolder folder;
    PrintingIntoFolder printing{folder.Path()};
    labelsmith::CMainFrame* frame;
    CPrintTemplate layout = SameLabel();
    std::vector<std::string> values = {kSampleSize, kSampleCode};
};

TEST_F(SameLabelTest, LabelsmithsLabelPrinterPrintsWhatThePdfShows) {
    const LabelPicture pdf = PrintedPdfPage();
    ASSERT_GT(pdf.Width, 0);
    const fs::path out = folder.Path() / "postek";
    const PrinterOutput output(out);
    ASSERT_EQ(PrintToPostek(PrinterLibrary(), "POSTEK G-3106", layout, values),
              PostekJobResult::Printed);
    ASSERT_EQ(output.Pictures().size(), 1u);
    KeepWhenAsked(output.Pictures()[0], "same-label-printer.png");
    const LabelPicture printed = ReadLabelPicture(output.Pictures()[0]);
    ExpectTheSameTexts(printed, pdf);
    ExpectTheSameEan13(printed, ShownOnScreen(), 0, 0, "screen");
    EXPECT_EQ(DecodeBarcodes(output.Pictures()[0]), std::vector<std::string>{kSampleCode});
}

TEST_F(SameLabelTest, TheStationsPartLabelsPrintWhatThePdfShows) {
    const LabelPicture pdf = PrintedPdfPage();
    ASSERT_GT(pdf.Width, 0);
    const fs::path out = folder.Path() / "postek";
    const PrinterOutput output(out);
    PrintSettings settings;
    settings.PrinterName = "POSTEK G-3106";
    const std::vector<std::string> printerCodes = BuildPrinterCodeTable();
    std::vector<std::string> log;
    const LabelOutputContext station{settings,
                                     layout,
                                     printerCodes,
                                     0,
                                     {},
                                     folder.Path(),
                                     PrinterLibrary(),
                                     [&log](const std::string& line) { log.push_back(line); }};
    ASSERT_EQ(
        PrintLabelRecords(station, {std::string("000101,") + kSampleSize + "," + kSampleCode}), 1);
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(output.Pictures().size(), 1u);
    ExpectTheSameTexts(ReadLabelPicture(output.Pictures()[0]), pdf);
    EXPECT_EQ(DecodeBarcodes(output.Pictures()[0]), std::vector<std::string>{kSampleCode});
}

// Each symbology the barcode dialog lists: the label printer, the screen and the PDF show the same
// symbol, bar edge by bar edge, and zbarimg reads the same value from all three where it reads
// the symbology.
TEST_F(SameLabelTest, EverySymbologyShowsAndPrintsTheSameBars) {
    for (std::size_t first = 0; first < SymbologyCases().size(); first += kSymbolsPerLabel) {
        layout = SymbologyLabel(first, values);
        const std::string name = "symbologies-" + std::to_string(first);
        const LabelPicture pdf = PrintedPdfPage(name + "-pdf.png");
        const LabelPicture screen = ShownOnScreen(name + "-screen.png");
        const PrinterOutput output(folder.Path() / ("postek-" + name));
        ASSERT_EQ(PrintToPostek(PrinterLibrary(), "POSTEK G-3106", layout, values),
                  PostekJobResult::Printed);
        ASSERT_EQ(output.Pictures().size(), 1u);
        const LabelPicture printed = ReadLabelPicture(output.Pictures()[0]);
        const auto labelMark = MarkCorner(printed);
        const auto pdfMark = MarkCorner(pdf);
        ASSERT_TRUE(labelMark && pdfMark);
        const int dx = pdfMark->first - labelMark->first;
        const int dy = pdfMark->second - labelMark->second;
        std::vector<std::string> read;
        for (std::size_t i = first; i < first + kSymbolsPerLabel && i < SymbologyCases().size();
             ++i) {
            const SymbologyCase& c = SymbologyCases()[i];
            const std::string symbology = kBarcodeSymbologyNames[i];
            ExpectTheSameBars(printed, screen, SymbologyRect(int(i - first)), 0, 0,
                              symbology + " on the screen", kTextInkTolerance);
            ExpectTheSameBars(printed, pdf, SymbologyRect(int(i - first)), dx, dy,
                              symbology + " in the PDF", kTextInkTolerance);
            if (*c.Read != '\0') {
                read.push_back(c.Read);
            }
        }
        std::sort(read.begin(), read.end());
        EXPECT_EQ(DecodeBarcodes(output.Pictures()[0]), read) << "printed";
        const fs::path screenFile = folder.Path() / (name + "-screen.png");
        ASSERT_TRUE(WriteLabelPicture(screen, screenFile));
        EXPECT_EQ(DecodeBarcodes(screenFile), read) << "on the screen";
        const fs::path pdfFile = folder.Path() / (name + "-pdf.png");
        ASSERT_TRUE(WriteLabelPicture(pdf, pdfFile));
        EXPECT_EQ(DecodeBarcodes(pdfFile), read) << "in the PDF";
    }
}

// Every symbology the barcode dialog lists, printed by Labelsmith on the label printer and by the
// station's label output, on queues of 203 and 300 dpi: every bar and space of the driver's
// raster is whole modules of the printer's dots (0.34 mm is 3 dots at 203 dpi, 4 at 300), and
// zbarimg reads every symbology it knows.
TEST_F(SameLabelTest, EverySymbologyPrintsInWholeDotsOnEveryQueue) {
    TestCupsScheduler scheduler;
    PrintSettings settings;
    settings.DigitsOnly = 0;  // the station sends every value as it is
    const std::vector<std::string> printerCodes = BuildPrinterCodeTable();
    for (const int dotsPerInch : {203, 300}) {
        const std::string queue = "Label" + std::to_string(dotsPerInch);
        scheduler.AddLabelQueue(queue, {}, dotsPerInch);
        settings.PrinterName = queue;
        std::vector<std::vector<std::string>> expected;
        for (std::size_t first = 0; first < SymbologyCases().size(); first += kSymbolsPerLabel) {
            layout = SymbologyLabel(first, values);
            ASSERT_EQ(PrintToPostek(PrinterLibrary(), queue, layout, values),
                      PostekJobResult::Printed);
            std::string record = "000101";
            for (const std::string& value : values) {
                record += "," + value;
            }
            const LabelOutputContext station{settings, layout,        printerCodes,     0,
                                             {},       folder.Path(), PrinterLibrary(), nullptr};
            ASSERT_EQ(PrintLabelRecords(station, {record}), 1);
            std::vector<std::string> read;
            for (std::size_t i = first; i < first + kSymbolsPerLabel && i < SymbologyCases().size();
                 ++i) {
                if (*SymbologyCases()[i].Read != '\0') {
                    read.push_back(SymbologyCases()[i].Read);
                }
            }
            std::sort(read.begin(), read.end());
            expected.push_back(read);  // from Labelsmith
            expected.push_back(read);  // from the station
        }
        ASSERT_TRUE(scheduler.WaitForJobsDone());
        const auto labels = EplLabels(scheduler.PrinterOutput(queue));
        ASSERT_EQ(labels.size(), expected.size()) << queue;
        const int module = dotsPerInch == 203 ? 3 : 4;
        const double dotsPerPixel = 0.1 / 25.4 * dotsPerInch;  // the label rect's pixels: 0.1 mm
        for (std::size_t n = 0; n < labels.size(); ++n) {
            const std::string where = queue + " label " + std::to_string(n);
            const LabelPicture& printed = labels[n].Picture;
            for (int row = 0; row < kSymbolsPerLabel; ++row) {
                const LabelRect rect = SymbologyRect(row);
                const int y = static_cast<int>((rect.Top + rect.Height() * 0.45) * dotsPerPixel);
                if (y >= printed.Height) {
                    break;
                }
                for (const int width : ElementWidths(printed, y, 0, printed.Width)) {
                    EXPECT_EQ(width % module, 0) << where << ", row " << row << ": " << width;
                }
            }
            const fs::path file = folder.Path() / (queue + "-" + std::to_string(n) + ".png");
            ASSERT_TRUE(WriteLabelPicture(printed, file));
            EXPECT_EQ(DecodeBarcodes(file), expected[n]) << where;
        }
    }
}

}  // namespace
