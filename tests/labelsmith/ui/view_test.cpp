/*
 * Drives Labelsmith's main window as a user would and checks what results: the layout's items, the
 * saved file's bytes, the drawn pixels, and what the label printer or a CUPS queue receives.
 * LabelsmithViewTest makes and shows a CMainFrame for each test. A test then issues menu commands
 * through Command, drags and clicks with the simulated mouse, and answers each property or file
 * dialog inside wxTEST_DIALOG. Free helpers paint the scene off-screen with DrawScene or copy it
 * from the screen, and count dark, red or inked pixels. The printer tests choose the printer
 * through PRINTER and CUPS_SERVER and point the program folder at a printer library.
 */
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcscreen.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/print.h>
#include <wx/radiobut.h>
#include <wx/stockitem.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "kerfpilot/base/appfolder.h"
#include "labelsmith/labelformatfile.h"
#include "labelsmith/postekprinting.h"
#include "labelsmith/ui/labeldrawing.h"
#include "labelsmith/ui/labelprinting.h"
#include "labelsmith/ui/labelsmithview.h"
#include "labelsmith/ui/mainframe.h"
#include "platform/text/encoding.h"
#include "platform/win/session.h"
#include "tests/kerfpilot/controls/ui/pixels.h"
#include "tests/labelsmith/ui/labelsmithgui.h"
#include "tests/platform/postek/labelpicture.h"
#include "tests/support/allowdialog.h"
#include "tests/support/cupsscheduler.h"
#include "tests/support/runcommand.h"
#include "tests/support/shownwindows.h"
#include "tests/support/tempappfolder.h"
#include "tests/support/xbuttons.h"

namespace {

using namespace command_id;

class LabelsmithViewTest : public testing::Test {
protected:
    // The frame is shown and allowed to lay itself out before any test starts, because the drags
    // and clicks that follow land at screen positions over its view.
    LabelsmithViewTest() : frame(new labelsmith::CMainFrame(wxSize(1024, 768))) {
        frame->Show();
        Settle();
    }
    // Destroy, not delete: wxWidgets removes a top-level window later, once the events still
    // pending for it are handled.
    ~LabelsmithViewTest() override { frame->Destroy(); }

    // View and Layout reach the live editor state, so each check reads what the last command or
    // drag left behind.
    CLabelsmithView& View() { return frame->View(); }
    CPrintTemplate& Layout() { return View().Editor().Layout(); }
    // Sends the command's menu event straight to the frame, as a pick from the menu would, then
    // settles so that the next step sees its effect.
    void Command(int id) {
        wxCommandEvent command(wxEVT_MENU, MenuId(id));
        frame->ProcessWindowEvent(command);
        Settle();
    }
    // An item's edges relative to the label, as fractions of its size.
    static std::array<double, 4> OnLabel(const CPrintTemplate& layout, const CLabelItem& item) {
        // Fractions let two windows be compared even when their label rectangles differ in pixels.
        // On a label running from x 0 to 800, an item whose left edge is at 200 gives 0.25.
        const LabelRect& label = layout.LabelRectangle;
        const LabelRect& r = item.Rect;
        return {double(r.Left - label.Left) / label.Width(),
                double(r.Top - label.Top) / label.Height(),
                double(r.Right - label.Left) / label.Width(),
                double(r.Bottom - label.Top) / label.Height()};
    }

    // The file opened in a second, smaller window, as File > Open does; the caller destroys it.
    static labelsmith::CMainFrame* OpenInAnotherWindow(const std::filesystem::path& file) {
        // The window is smaller than the fixture's 1024 x 768, so items reopened in it are
        // compared with OnLabel's fractions rather than in pixels.
        auto* other = new labelsmith::CMainFrame(wxSize(700, 520));
        other->Show();
        Settle();
        wxCommandEvent open(wxEVT_MENU, MenuId(kOpen));
        // wxTEST_DIALOG answers the modal file dialog that Open raises with the file's path. Any
        // other modal dialog that appears fails the test.
        wxTEST_DIALOG(other->ProcessWindowEvent(open),
                      wxExpectModal<wxFileDialog>(wxString::FromUTF8(file.string())));
        return other;
    }

    TempAppFolder folder;
    labelsmith::CMainFrame* frame;
};

TEST_F(LabelsmithViewTest, DrawEveryKindResizeMoveSaveAndReopenElsewhere) {
    SaveScreenshot(*frame, "frame-empty");
    Command(kHorizontalLine);
    // The drag runs from right to left. The stored line is {150, 100, 300, 103}: left and right
    // are sorted, the top is the press's y, and the line is 3 high for the width of 3 chosen in
    // the dialog.
    wxTEST_DIALOG(Drag(View(), {300, 100}, {150, 120}), AnswerDialog<CDialogSetLine>(LineWidth(3)));
    Command(kVerticalLine);
    wxTEST_DIALOG(Drag(View(), {100, 100}, {110, 300}), AnswerDialog<CDialogSetLine>());
    Command(kRectangle);
    wxTEST_DIALOG(Drag(View(), {120, 150}, {600, 450}), AnswerDialog<CDialogSetLine>(LineWidth(3)));
    Command(kStaticText);
    wxTEST_DIALOG(Drag(View(), {150, 170}, {400, 210}),
                  AnswerDialog<CDialogSetStatic>([](CDialogSetStatic& dialog) {
                      win::SetControlText(dialog, control_id::kText, "板件名称");
                  }));
    Command(kDynamicText);
    wxTEST_DIALOG(Drag(View(), {150, 220}, {400, 260}), AnswerDialog<CDialogSetStatic>());
    Command(kBarcode);
    // The barcode is the last item drawn, so it is the current one.
    wxTEST_DIALOG(Drag(View(), {150, 280}, {560, 400}), AnswerDialog<CDialogSetCode>());
    SaveScreenshot(*frame, "frame-items");

    ASSERT_EQ(Layout().Items.size(), 6u);
    EXPECT_EQ(Layout().Items[0].Rect, (LabelRect{150, 100, 300, 103}));
    EXPECT_EQ(Layout().Items[3].Text, "板件名称");
    EXPECT_EQ(Layout().Items[5].Kind, ItemKind::Barcode);

    // The barcode is current: its bottom-right grip grows it, a drag inside moves it.
    Drag(View(), {562, 402}, {572, 407});
    EXPECT_EQ(Layout().Items[5].Rect, (LabelRect{150, 280, 570, 405}));
    // A drag that starts inside the item by (20, 10) moves all four edges alike, giving {170, 290,
    // 590, 415}.
    Drag(View(), {300, 300}, {320, 310});
    EXPECT_EQ(Layout().Items[5].Rect, (LabelRect{170, 290, 590, 415}));

    const auto file = folder.Path() / "label.ini";
    wxTEST_DIALOG(Command(kSaveAs), wxExpectModal<wxFileDialog>(wxString::FromUTF8(file.string())));
    // Saving clears Modified and makes the saved file the editor's path.
    EXPECT_FALSE(Layout().Modified);
    EXPECT_EQ(View().Editor().Path(), file);
    const auto read = label_format::Read(file);
    ASSERT_EQ(read.Status, label_format::ReadStatus::Ok);
    ASSERT_EQ(read.Layout.Items.size(), 6u);
    // Stored and shown positions are each taken relative to their own layout's label rectangle,
    // and compared on the left and bottom edges.
    for (std::size_t i = 0; i < 6; ++i) {
        const LabelRect& stored = read.Layout.Items[i].Rect;
        const LabelRect& shown = Layout().Items[i].Rect;
        EXPECT_EQ(stored.Left - read.Layout.LabelRectangle.Left,
                  shown.Left - Layout().LabelRectangle.Left);
        EXPECT_EQ(stored.Bottom - read.Layout.LabelRectangle.Top,
                  shown.Bottom - Layout().LabelRectangle.Top);
    }

    auto* other = OpenInAnotherWindow(file);
    const CPrintTemplate& reopened = other->View().Editor().Layout();
    ASSERT_EQ(reopened.Items.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const auto here = OnLabel(Layout(), Layout().Items[i]);
        const auto there = OnLabel(reopened, reopened.Items[i]);
        for (int e = 0; e < 4; ++e) {
            // 0.005 is half a percent of the label's width or height, the room left for rounding
            // when the smaller window scales the items.
            EXPECT_NEAR(here[e], there[e], 0.005) << i << " " << e;
        }
    }
    other->Destroy();
}

TEST_F(LabelsmithViewTest, ResizingTheWindowOverAndOverChangesNoItem) {
    Command(kRectangle);
    wxTEST_DIALOG(Drag(View(), {200, 150}, {500, 400}), AnswerDialog<CDialogSetLine>());
    const auto before = OnLabel(Layout(), Layout().Items[0]);
    const LabelRect rect = Layout().Items[0].Rect;
    // Ten rounds between a large and a small frame: any rounding kept in the items would build up
    // and show in the final check.
    for (int i = 0; i < 10; ++i) {
        frame->SetSize(wxSize(1024, 768));
        Settle();
        frame->SetSize(wxSize(430, 300));
        Settle();
    }
    // A view of zero size leaves the label no room at all. The items must still come back
    // unchanged from it.
    View().SetSize(wxSize(0, 0));
    Settle();
    frame->SetSize(wxSize(1024, 768));
    frame->SendSizeEvent();
    Settle();
    // Both the pixel rectangle and its fractions must equal their values from before the resizes,
    // exactly.
    EXPECT_EQ(Layout().Items[0].Rect, rect);
    EXPECT_EQ(OnLabel(Layout(), Layout().Items[0]), before);
}

TEST_F(LabelsmithViewTest, ABarcodeBoundToAFieldShowsItsDigitsReadably) {
    // One field, whose sample value holds the 12 digits of an EAN-13 without its check digit.
    View().Editor().Fields().SetLines("编码", "400638133393");
    CLabelItem barcode;
    barcode.Kind = ItemKind::Barcode;
    barcode.Rect = {100, 100, 700, 280};
    barcode.FieldIndex = 0;
    // The item's own text differs from the field's value, so the decoded result shows that the
    // field, not the text, was drawn.
    barcode.Text = "0123456789123";
    barcode.Symbology = 13;
    barcode.DigitsFlag = kBarcodeDigitsShown;
    Layout().AddItem(barcode);
    View().Refresh();
    SaveScreenshot(*frame, "frame-barcode");
    const wxSize client = View().GetClientSize();
    const auto file = folder.Path() / "barcode.png";
    wxImage::AddHandler(new wxPNGHandler);
    wxBitmap picture(client.x, client.y, 24);
    {
        wxMemoryDC dc(picture);
        DrawScene(dc, client, View().Editor(), 0);
    }
    ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG));
    // These are the 12 sample digits plus their EAN-13 check digit. With weights 1 and 3 from the
    // left, the digits sum to 89, so the check digit is 10 - 9 = 1.
    EXPECT_EQ(DecodeBarcodes(file), std::vector<std::string>{"4006381333931"});
    // Drawing the bound item wrote the shown value, check digit included, back into its Text.
    EXPECT_EQ(Layout().Items[0].Text, "4006381333931");
}

TEST(LabelPrinting, TheLabelPrintsAtItsTrueSizeAt300Dpi) {
    CPrintTemplate layout;
    // The label is 720 pixels wide. The line's comment makes it 60 mm, so 12 pixels make a
    // millimetre.
    layout.LabelRectangle = {40, 59, 760, 541};
    CLabelItem line;
    line.Kind = ItemKind::HorizontalLine;
    line.Rect = {40, 100, 640, 112};  // 50 mm of 60
    layout.AddItem(line);
    CLabelItem box;
    box.Kind = ItemKind::Rectangle;
    box.BorderWidth = 3;
    box.Rect = {100, 300, 400, 500};
    layout.AddItem(box);
    // 60 mm at 300 dpi is 708.7 dots, hence a picture 709 dots wide.
    const DrawnPicture picture(wxSize(709, 473), [&layout](wxDC& dc) {
        EXPECT_TRUE(DrawPrinter(dc, layout, {}, 300, 300, 0));
    });
    // Row 45 crosses the line. Its top, 100 - 59 = 41 pixels down, is 3.4 mm or about 40 dots; its
    // bottom, 53 pixels down, is about 52 dots.
    int lineLength = 0;
    for (int x = 0; x < 709; ++x) {
        lineLength += picture.At(x, 45) == *wxBLACK;
    }
    // 50 mm at 300 dpi is 590.6 dots, so the line must be 590 dots long, within one.
    EXPECT_NEAR(lineLength, 590, 1);
    // The box's left edge, half a pen either side of x = 59 dots.
    int pen = 0;
    // The box's left edge, x = 100, is 60 pixels into the label: 5 mm, or 59 dots. Row 300 falls
    // within the box's height, which runs from about 237 to 434 dots.
    for (int x = 40; x < 80; ++x) {
        pen += picture.At(x, 300) == *wxBLACK;
    }
    // The border width of 3 prints as exactly 3 dots.
    EXPECT_EQ(pen, 3);
    // An empty label rectangle gives DrawPrinter nothing to scale to, and it must report failure.
    layout.LabelRectangle = {};
    const DrawnPicture nothing(wxSize(10, 10), [&layout](wxDC& dc) {
        EXPECT_FALSE(DrawPrinter(dc, layout, {}, 300, 300, 0));
    });
}

// The printer named by PRINTER, for the test's length.
class PrinterVariable {
public:
    // Overwrites any PRINTER already set. The destructor leaves PRINTER unset rather than as it
    // was.
    explicit PrinterVariable(const char* name) { setenv("PRINTER", name, 1); }
    ~PrinterVariable() { unsetenv("PRINTER"); }
};

// The build's label printer library as the default printer, drawing into a folder of the test.
class LabelPrinterAsDefault {
public:
    explicit LabelPrinterAsDefault(const std::filesystem::path& out) : output_(out) {
        // Without KP_PROGRAM_DIR the test fails but keeps running, with the current folder as the
        // program folder.
        const char* programFolder = std::getenv("KP_PROGRAM_DIR");
        EXPECT_NE(programFolder, nullptr) << "the program folder with the library";
        SetAppFolder(programFolder ? programFolder : ".");
    }
    const PrinterOutput& Output() const { return output_; }

private:
    // Declared before output_, so PRINTER names the label printer before the PrinterOutput is
    // made, and it is unset only after that output is gone.
    PrinterVariable postek_{"POSTEK G-3106"};
    PrinterOutput output_;
};

TEST_F(LabelsmithViewTest, APostekPrinterPrintsDirectlyWithoutAPreview) {
    const auto out = folder.Path() / "postek";
    const LabelPrinterAsDefault printer(out);
    const PrinterOutput& output = printer.Output();
    View().Editor().Fields().SetLines("a", "1");
    Command(kRectangle);
    wxTEST_DIALOG(Drag(View(), {200, 150}, {500, 400}), AnswerDialog<CDialogSetLine>());
    // With a POSTEK as the default printer, both commands print directly, Print Preview included.
    for (const int command : {kPrintPreview, kPrintDirect}) {
        // The output is cleared before each command, so the trace and the picture counted belong
        // to that command alone.
        std::filesystem::remove_all(out);
        Command(command);
        const auto trace = TraceLines(out);
        ASSERT_GE(trace.size(), 3u) << command;
        // The first library call opens the port under the name taken from PRINTER.
        EXPECT_EQ(trace[0], "OpenPort(\"POSTEK G-3106\") = 0");
        EXPECT_NE(std::find(trace.begin(), trace.end(), "PTK_SetLabelWidth(705) = 0"), trace.end());
        EXPECT_EQ(output.Pictures().size(), 1u) << command;
    }
    // Only the fixture's frame may remain as a top-level window.
    for (wxWindow* window : wxTopLevelWindows) {
        EXPECT_TRUE(window == frame) << "no preview window";
    }
}

// The label printer as a CUPS queue: 打印 sends it the label; a queue that takes no jobs gets the
// user told and nothing printed; a paused one keeps the label, and the user is told why.
TEST_F(LabelsmithViewTest, PrintReachesTheLabelPrintersQueue) {
    TestCupsScheduler scheduler;
    scheduler.AddLabelQueue("POSTEK_G3106");
    const LabelPrinterAsDefault printer(folder.Path() / "postek");
    Command(kRectangle);
    wxTEST_DIALOG(Drag(View(), {200, 150}, {500, 400}), AnswerDialog<CDialogSetLine>());
    Command(kPrintDirect);
    // Labels are counted only once the scheduler reports all its jobs done.
    ASSERT_TRUE(scheduler.WaitForJobsDone());
    EXPECT_EQ(EplLabelCount(scheduler.PrinterOutput("POSTEK_G3106")), 1);

    // A queue that rejects jobs must make the print fail as NotTaken. Its output stays at one
    // label, and the library draws nothing.
    scheduler.RejectJobs("POSTEK_G3106");
    wxTEST_DIALOG(Command(kPrintDirect),
                  ExpectPrintFailure(PostekJobResult::NotTaken, "POSTEK_G3106"));
    EXPECT_EQ(EplLabelCount(scheduler.PrinterOutput("POSTEK_G3106")), 1);
    EXPECT_TRUE(printer.Output().Pictures().empty());

    // A paused printer holds the label: the user is told why, and it prints once resumed.
    RunCommand("cupsaccept POSTEK_G3106 && cupsdisable -r 卡纸了 POSTEK_G3106");
    wxTEST_DIALOG(Command(kPrintDirect),
                  ExpectPrintFailure(PostekJobResult::QueueStopped, "POSTEK_G3106 已停止：卡纸了"));
    EXPECT_EQ(EplLabelCount(scheduler.PrinterOutput("POSTEK_G3106")), 1);
    // Re-enabling the queue releases the held job, so the count reaches 2 without a second print.
    RunCommand("cupsenable POSTEK_G3106");
    ASSERT_TRUE(scheduler.WaitForJobsDone());
    EXPECT_EQ(EplLabelCount(scheduler.PrinterOutput("POSTEK_G3106")), 2);
}

// A label the printer library refused is said with the queue and the reason it gave.
TEST_F(LabelsmithViewTest, ARefusedLabelIsSaidWithTheQueueAndTheReason) {
    // The refusing library is copied into the test folder under the real library's name, and that
    // folder becomes the program folder, so the refusing library is the one loaded.
    std::filesystem::copy_file(REFUSING_PRINTER_LIBRARY, folder.Path() / kLabelPrinterLibraryName);
    SetAppFolder(folder.Path());
    const PrinterVariable labelPrinter("POSTEK LBL-A1");
    Command(kRectangle);
    wxTEST_DIALOG(Drag(View(), {200, 150}, {500, 400}), AnswerDialog<CDialogSetLine>());
    wxTEST_DIALOG(Command(kPrintDirect),
                  ExpectMessageBox(wxID_OK,
                                   "标签打印机没有接受标签，标签未打印。\n原因：POSTEK "
                                   "LBL-A1：打印机已停止（缺纸）",
                                   editor_text::kApplicationTitle));
}

// With no sample data loaded the label printer gets the fixed items, as a system printer does;
// a label with only bound items has nothing to print and says so.
TEST_F(LabelsmithViewTest, WithoutSampleDataTheLabelPrinterPrintsTheFixedItems) {
    const auto out = folder.Path() / "postek";
    const LabelPrinterAsDefault printer(out);
    const PrinterOutput& output = printer.Output();
    Command(kDynamicText);  // bound to no field: it shows its own text
    wxTEST_DIALOG(Drag(View(), {150, 220}, {400, 260}), AnswerDialog<CDialogSetStatic>());
    // One picture: the unbound dynamic text counts as a fixed item and prints without sample data.
    Command(kPrintDirect);
    ASSERT_EQ(output.Pictures().size(), 1u);
    Command(kStaticText);
    wxTEST_DIALOG(Drag(View(), {150, 120}, {500, 200}),
                  AnswerDialog<CDialogSetStatic>([](CDialogSetStatic& dialog) {
                      win::SetControlText(dialog, control_id::kText, "侧板");
                  }));
    // Cleared so that the count below sees only the second print.
    std::filesystem::remove_all(out);
    Command(kPrintDirect);
    const auto pictures = output.Pictures();
    ASSERT_EQ(pictures.size(), 1u);
    const LabelPicture picture = ReadLabelPicture(pictures[0]);
    ASSERT_GT(picture.Width, 0);
    // The static text's box on the label, in printer dots.
    const LabelRect& label = Layout().LabelRectangle;
    // Scales a pixel position to dots by the label's size in pixels and in dots. It multiplies
    // before dividing, so integer division loses less than one dot.
    const auto dots = [&](int pixels, int from, int labelPixels, int labelDots) {
        return (pixels - from) * labelDots / labelPixels;
    };
    const int left = dots(150, label.Left, label.Width(), picture.Width);
    const int right = dots(500, label.Left, label.Width(), picture.Width);
    const int top = dots(120, label.Top, label.Height(), picture.Height);
    const int bottom = dots(200, label.Top, label.Height(), picture.Height);
    // More than 200 black dots inside the static text's box show that the text printed there.
    EXPECT_GT(picture.BlackDotsIn(left, top, right, bottom), 200) << "the text printed";

    // Both texts bound to a field, and no values: nothing to print.
    for (CLabelItem& item : Layout().Items) {
        item.Kind = ItemKind::DynamicText;
        item.FieldIndex = 0;
    }
    std::filesystem::remove_all(out);
    wxTEST_DIALOG(Command(kPrintDirect), ExpectMessageBox(wxID_OK, editor_text::kNothingToPrint,
                                                          editor_text::kApplicationTitle));
    // No picture at all: no job was sent.
    EXPECT_TRUE(output.Pictures().empty());
}

// What the view draws, as its off-screen drawing does.
wxImage SceneOf(CLabelsmithView& view) {
    // Painted off-screen at the client size, so the result is the view's own drawing, whatever
    // covers the window.
    const wxSize client = view.GetClientSize();
    wxBitmap picture(client.x, client.y, 24);
    {
        wxMemoryDC dc(picture);
        DrawScene(dc, client, view.Editor(), 0);
    }
    return picture.ConvertToImage();
}

// The first and last dark pixel of a row, from left to right.
std::pair<int, int> DarkSpan(const wxImage& image, int y, int from, int to) {
    // Stays {-1, -1} when the row has no dark pixel. Otherwise the second value is one past the
    // last dark pixel, so second minus first is the span's width.
    std::pair<int, int> span{-1, -1};
    for (int x = from; x < to; ++x) {
        // Dark means every channel is under 100, so lighter anti-aliased edges are left out.
        if (image.GetRed(x, y) < 100 && image.GetGreen(x, y) < 100 && image.GetBlue(x, y) < 100) {
            span = {span.first < 0 ? x : span.first, x + 1};
        }
    }
    return span;
}

wxRect Box(const LabelRect& r) {
    // wxRect takes a width and a height, where LabelRect keeps the right and bottom edges.
    return {r.Left, r.Top, r.Width(), r.Height()};
}

int RedPixels(const wxImage& image) {
    int red = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            // Red means red above 180 with green and blue both under 60, which no black, white or
            // grey pixel meets.
            red +=
                image.GetRed(x, y) > 180 && image.GetGreen(x, y) < 60 && image.GetBlue(x, y) < 60;
        }
    }
    return red;
}

// The screen's symbol is as wide as the label printer prints it, whatever the item's box; a
// symbol or a text that runs past the label's edge shows red and the status bar says so.
TEST_F(LabelsmithViewTest, TheSymbolShowsAsWideAsItPrintsAndWhatRunsOffTheLabelIsRed) {
    const LabelRect& label = Layout().LabelRectangle;
    // Pixels per millimetre, taking the label as 60 mm wide.
    const double perMm = label.Width() / 60.0;
    // Truncates, so every position is a whole pixel.
    const auto mm = [perMm](double length) { return static_cast<int>(length * perMm); };
    CLabelItem barcode;
    barcode.Kind = ItemKind::Barcode;
    barcode.Text = "400638133393";
    barcode.DigitsFlag = kBarcodeDigitsHidden;
    barcode.Symbology = 13;  // EAN-13
    const int top = label.Top + mm(10);
    // The box is 18 mm wide, narrower than the symbol's 32.3 mm; the symbol must still be drawn at
    // the printer's module.
    barcode.SetRect({label.Left + mm(2), top, label.Left + mm(20), top + mm(10)});
    Layout().AddItem(barcode);
    // Inside the label's outline.
    const auto [left, right] =
        DarkSpan(SceneOf(View()), top + mm(5), label.Left + 2, label.Right - 2);
    const double shownMm = (right - left) / perMm;

    const auto out = folder.Path() / "postek";
    const LabelPrinterAsDefault printer(out);
    Command(kPrintDirect);
    const auto pictures = printer.Output().Pictures();
    ASSERT_EQ(pictures.size(), 1u);
    const LabelPicture printed = ReadLabelPicture(pictures[0]);
    const auto inked = printed.InkedBox({0, 0, printed.Width, printed.Height});
    ASSERT_TRUE(inked);
    // Converts the ink's width in dots back to millimetres through the 60 mm label width.
    const double printedMm = (inked->Right - inked->Left) * 60.0 / printed.Width;
    // An EAN-13 is 95 modules between its quiet zones; at 0.34 mm a module that is 32.3 mm.
    EXPECT_NEAR(printedMm, 95 * 0.34, 0.2) << "the printer's module";
    // The screen must show the symbol as wide as the printer prints it, within 0.2 mm.
    EXPECT_NEAR(shownMm, printedMm, 0.2);
    EXPECT_EQ(Utf8(frame->GetStatusBar()->GetStatusText(0)), "就绪");
    // Nothing runs off the label yet, so no red appears.
    EXPECT_EQ(RedPixels(SceneOf(View())), 0);

    // At 35 mm the symbol, 113 modules with its quiet zones, reaches past the 60 mm label.
    Layout().Items[0].SetRect({label.Left + mm(35), top, label.Left + mm(53), top + mm(10)});
    CLabelItem text;
    text.Kind = ItemKind::StaticText;
    text.Text = "侧板 1200 x 600";
    text.SetRect(
        {label.Left + mm(40), label.Top + mm(30), label.Left + mm(58), label.Top + mm(36)});
    Layout().AddItem(text);
    View().Refresh();
    View().Update();
    Settle();
    SaveScreenshot(*frame, "frame-barcode-off-label");
    // Both the symbol and the text count as running off the label.
    EXPECT_EQ(Utf8(frame->GetStatusBar()->GetStatusText(0)),
              "2 个项目超出标签（红色显示），打印不全");
    const wxImage shown = SceneOf(View());
    // Each item's own box is cut out of the scene, so the red counted belongs to that item.
    EXPECT_GT(RedPixels(shown.GetSubImage(Box(Layout().Items[0].Rect))), 1000) << "the symbol";
    EXPECT_GT(RedPixels(shown.GetSubImage(Box(Layout().Items[1].Rect))), 100) << "the text";

    // With the text removed and the symbol back at 2 mm, the status returns to ready.
    Layout().Items.pop_back();
    Layout().Items[0].SetRect({label.Left + mm(2), top, label.Left + mm(20), top + mm(10)});
    View().Refresh();
    View().Update();
    Settle();
    EXPECT_EQ(Utf8(frame->GetStatusBar()->GetStatusText(0)), "就绪");
}

TEST_F(LabelsmithViewTest, AnotherPrinterOpensThePreview) {
    // The default printer here is not the label printer, so Print Preview must open wxWidgets'
    // preview frame.
    const PrinterVariable office("Office");
    Command(kRectangle);
    wxTEST_DIALOG(Drag(View(), {200, 150}, {500, 400}), AnswerDialog<CDialogSetLine>());
    Command(kPrintPreview);
    wxPreviewFrame* preview = nullptr;
    for (wxWindow* window : wxTopLevelWindows) {
        // Keeps the first preview frame found among the top-level windows.
        preview = preview ? preview : dynamic_cast<wxPreviewFrame*>(window);
    }
    ASSERT_NE(preview, nullptr);
    SaveScreenshot(*preview, "preview");
    preview->Destroy();
}

TEST_F(LabelsmithViewTest, WithoutAnyPrinterNothingPrintsAndTheUserIsTold) {
    // With neither PRINTER set nor a CUPS server to reach, there is no printer at all.
    unsetenv("PRINTER");
    setenv("CUPS_SERVER", "/nonexistent/socket", 1);  // no server, so no default printer
    wxTEST_DIALOG(Command(kPrintDirect), ExpectMessageBox(wxID_OK, editor_text::kNoPrinter,
                                                          editor_text::kApplicationTitle));
    // The program folder of the test holds no printer library.
    const PrinterVariable postek("POSTEK G-3106");
    // The message expected is the one PrintFailureText gives for NoLibrary.
    wxTEST_DIALOG(Command(kPrintDirect),
                  ExpectMessageBox(wxID_OK, *PrintFailureText(PostekJobResult::NoLibrary),
                                   editor_text::kApplicationTitle));
}

// What the screen shows of a window, pixel by pixel.
wxImage OnScreen(wxWindow& window) {
    // Refresh, Update and Settle make the screen hold the window's current drawing before it is
    // copied.
    window.Refresh();
    window.Update();
    Settle();
    const wxRect rect = window.GetScreenRect();
    wxBitmap bitmap(rect.width, rect.height, 24);
    wxMemoryDC memory(bitmap);
    wxScreenDC screen;
    // Copies the window's area from the screen itself, so anything lying over the window would be
    // copied too.
    memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    // The bitmap is released from the memory DC before it is converted to an image.
    memory.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

// A pixel as 0xBBGGRR, which a failure prints readably.
wxUint32 PixelAt(const wxImage& image, wxPoint p) {
    // wxColour::GetRGB puts red in the low byte, so pure red reads as 0x0000FF.
    return wxColour(image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y))
        .GetRGB();
}

// How many pixels within the rectangle are dark.
int DarkPixels(const wxImage& image, const LabelRect& r) {
    int dark = 0;
    // The rectangle is clipped to the image: parts outside count nothing, and an empty or inverted
    // rectangle gives 0.
    for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, image.GetHeight()); ++y) {
        for (int x = std::max(r.Left, 0); x < std::min(r.Right, image.GetWidth()); ++x) {
            dark +=
                image.GetRed(x, y) < 100 && image.GetGreen(x, y) < 100 && image.GetBlue(x, y) < 100;
        }
    }
    return dark;
}

// Ink on the page a preview shows: the pixels neither white nor of the background, inside the
// white page's bounds.
int InkOnThePage(const wxImage& shown) {
    // The page is the bounding box of all pure white pixels. With none, it stays empty and no ink
    // is counted.
    wxRect page;
    for (int y = 0; y < shown.GetHeight(); ++y) {
        for (int x = 0; x < shown.GetWidth(); ++x) {
            if (PixelAt(shown, {x, y}) == 0xFFFFFFu) {
                page.Union(wxRect(x, y, 1, 1));
            }
        }
    }
    int ink = 0;
    // Starts two pixels in from the top and left and stops short of the bottom and right, keeping
    // the page's border pixels out of the count.
    for (int y = page.GetTop() + 2; y < page.GetBottom() - 1; ++y) {
        for (int x = page.GetLeft() + 2; x < page.GetRight() - 1; ++x) {
            // Only the red channel is tested: a value under 128 counts as ink.
            ink += shown.GetRed(x, y) < 128;
        }
    }
    return ink;
}

TEST_F(LabelsmithViewTest, WithoutAPrinterThePreviewShowsTheLabel) {
    unsetenv("PRINTER");
    setenv("CUPS_SERVER", "/nonexistent/socket", 1);  // no server, so no default printer
    Command(kStaticText);
    wxTEST_DIALOG(Drag(View(), {150, 120}, {600, 260}),
                  AnswerDialog<CDialogSetStatic>([](CDialogSetStatic& dialog) {
                      win::SetControlText(dialog, control_id::kText, "板件名称");
                  }));
    Command(kPrintPreview);  // no message: a dialog the test does not expect fails it
    wxPreviewCanvas* canvas = nullptr;
    for (wxWindow* window : wxTopLevelWindows) {
        if (dynamic_cast<wxPreviewFrame*>(window)) {
            for (wxWindow* child : window->GetChildren()) {
                // The canvas is searched for among the preview frame's direct children.
                canvas = canvas ? canvas : dynamic_cast<wxPreviewCanvas*>(child);
            }
        }
    }
    ASSERT_NE(canvas, nullptr) << "the preview came up";
    wxWindow* preview = wxGetTopLevelParent(canvas);
    Settle();
    SaveScreenshot(*preview, "preview-without-printer");
    // More than 200 ink pixels in the canvas as shown on screen mean the text appears on the
    // previewed page.
    EXPECT_GT(InkOnThePage(ShownPixels(canvas->GetScreenRect())), 200) << "the text shows";
    preview->Destroy();
}

// The locale is switched before the window is made, as the program does.
struct ChineseLocale {
    // ChineseLocale precedes LabelsmithViewTest in the derived class's base list. This member is
    // therefore made before the fixture creates its frame, and it outlives the frame's Destroy
    // call.
    std::unique_ptr<wxLocale> locale = win::UseChineseLocale();
};

// The program runs in Chinese: the view, focused by a click, still shows what it draws.
class LabelsmithChineseViewTest : protected ChineseLocale, public LabelsmithViewTest {};

TEST_F(LabelsmithChineseViewTest, TheFocusedViewShowsTheLabelAndItsItems) {
    ASSERT_NE(locale, nullptr);
    Command(kHorizontalLine);
    wxTEST_DIALOG(Drag(View(), {200, 300}, {600, 310}), AnswerDialog<CDialogSetLine>(LineWidth(5)));
    Command(kStaticText);
    wxTEST_DIALOG(Drag(View(), {200, 150}, {600, 250}),
                  AnswerDialog<CDialogSetStatic>([](CDialogSetStatic& dialog) {
                      win::SetControlText(dialog, control_id::kText, "板件名称");
                  }));
    SaveScreenshot(*frame, "frame-chinese");

    const wxImage shown = OnScreen(View());
    const LabelRect& line = Layout().Items[0].Rect;
    // The middle row of the 5-pixel line must be pure black on screen.
    EXPECT_EQ(PixelAt(shown, {400, (line.Top + line.Bottom) / 2}), 0x000000u);
    EXPECT_EQ(PixelAt(shown, {400, 400}), 0xFFFFFFu);  // on the label, away from the items
    EXPECT_EQ(PixelAt(shown, {5, 5}), 0x808080u);      // around the page
    // Between 100 and half of the 400 x 100 box must be dark: the text is drawn, but not as a
    // filled block.
    const int dark = DarkPixels(shown, {200, 150, 600, 250});
    EXPECT_GT(dark, 100);  // the text
    EXPECT_LT(dark, 400 * 100 / 2);
}

TEST_F(LabelsmithChineseViewTest, WxsOwnTextsAreChineseAndNumbersStayInTheCLocale) {
    ASSERT_NE(locale, nullptr);
    // wxWidgets' stock labels and its own message catalog must both come out in Chinese.
    EXPECT_EQ(wxGetStockLabel(wxID_OK, wxSTOCK_NOFLAGS), wxString::FromUTF8("确认"));
    EXPECT_EQ(wxGetTranslation(wxASCII_STR("&Close")), wxString::FromUTF8("关闭(&C)"));
    EXPECT_EQ(wxString::Format(wxGetTranslation(wxASCII_STR("Page %d of %d")), 1, 1),
              wxString::FromUTF8("页 1 / 1"));
    // While messages are in Chinese, LC_NUMERIC stays "C", so numbers keep '.' as their decimal
    // point.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

// A double click with the left button, in the window's client coordinates.
void DoubleClick(wxWindow& window, wxPoint at) {
    wxUIActionSimulator mouse;
    // The pointer is moved first, because the clicks land wherever it is.
    mouse.MouseMove(window.ClientToScreen(at));
    Settle();
    // An ASSERT in a void helper only returns from the helper on failure; the calling test still
    // records that failure.
    ASSERT_TRUE(DoubleClickLeftButton());
    Settle();
}

wxPoint Middle(const LabelRect& r) {
    // Integer halves, rounded down.
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

template <class Control>
Control& Get(wxWindow& dialog, int id) {
    // dynamic_cast yields null both for a missing control and for one of another type, and both
    // cases throw.
    auto* control = dynamic_cast<Control*>(win::FindControl(dialog, id));
    if (control == nullptr) {
        throw std::runtime_error("no control " + std::to_string(id));
    }
    return *control;
}

// A label file on the view's own label rectangle, so that its items show at their stored size.
CPrintTemplate LabelOn(const LabelRect& label, std::initializer_list<CLabelItem> items) {
    CPrintTemplate layout;
    layout.LabelRectangle = label;
    for (const CLabelItem& item : items) {
        layout.AddItem(item);
    }
    return layout;
}

CLabelItem Item(ItemKind kind, const LabelRect& label, LabelRect onLabel) {
    CLabelItem item;
    item.Kind = kind;
    // The rectangle is given relative to the label and moved by the label's top-left corner.
    onLabel.Offset(label.Left, label.Top);
    item.Rect = onLabel;
    return item;
}

TEST_F(LabelsmithViewTest, EachPropertyDialogShowsItsItemAndOkChangesNoByteOfTheFile) {
    using namespace control_id;
    const LabelRect& label = Layout().LabelRectangle;
    // The line is 4 pixels high, which its dialog must show as the width "4".
    CLabelItem line = Item(ItemKind::HorizontalLine, label, {50, 40, 250, 44});
    CLabelItem text = Item(ItemKind::StaticText, label, {50, 80, 300, 130});
    text.Text = "板件名称";
    text.Rotation = 1;
    text.TextFormat = kTextSingleLine | kTextCentred;
    CLabelItem barcode = Item(ItemKind::Barcode, label, {50, 160, 400, 280});
    barcode.FieldIndex = 1;
    barcode.Text = "4006381333931";  // the field's sample value, as the view shows it
    barcode.Symbology = 13;          // EAN-13
    barcode.Rotation = 2;
    barcode.DigitsFlag = kBarcodeDigitsHidden;
    FieldList fields;
    fields.SetLines("编号,长度", "A1,400638133393");
    const auto file = folder.Path() / "items.ini";
    ASSERT_TRUE(label_format::Write(file, LabelOn(label, {line, text, barcode}), fields));
    // The file's bytes before it is opened, to be compared after the save.
    const std::string original = ReadFileBytes(file);
    wxTEST_DIALOG(Command(kOpen), wxExpectModal<wxFileDialog>(wxString::FromUTF8(file.string())));
    ASSERT_EQ(Layout().Items.size(), 3u);

    const struct {
        const char* name;
        std::function<void(wxPoint)> openAndCheck;
    } cases[] = {
        {"line",
         [this](wxPoint at) {
             wxTEST_DIALOG(DoubleClick(View(), at),
                           AnswerDialog<CDialogSetLine>([](CDialogSetLine& dialog) {
                               EXPECT_EQ(Utf8(dialog.GetTitle()), "线型设置");
                               EXPECT_EQ(Utf8(Get<wxTextCtrl>(dialog, kLineWidth).GetValue()), "4");
                           }));
         }},
        {"static text",
         [this](wxPoint at) {
             wxTEST_DIALOG(DoubleClick(View(), at),
                           AnswerDialog<CDialogSetStatic>([](CDialogSetStatic& dialog) {
                               EXPECT_EQ(Utf8(dialog.GetTitle()), "静态文本设置");
                               EXPECT_EQ(Utf8(Get<wxComboBox>(dialog, kText).GetValue()),
                                         "板件名称");
                               EXPECT_TRUE(Get<wxRadioButton>(dialog, kTextRotation90).GetValue());
                               EXPECT_TRUE(Get<wxCheckBox>(dialog, kCentred).GetValue());
                           }));
         }},
        {"barcode",
         [this](wxPoint at) {
             wxTEST_DIALOG(DoubleClick(View(), at),
                           AnswerDialog<CDialogSetCode>([](CDialogSetCode& dialog) {
                               EXPECT_EQ(Utf8(dialog.GetTitle()), "条形码设置");
                               // The symbology's index in the choice equals its number, 13.
                               EXPECT_EQ(Get<wxChoice>(dialog, kSymbology).GetSelection(), 13);
                               // The field list starts with an entry for no field, so FieldIndex 1
                               // sits at index 2.
                               EXPECT_EQ(Get<wxComboBox>(dialog, kField).GetSelection(), 2);
                               EXPECT_FALSE(Get<wxCheckBox>(dialog, kPrintDigits).GetValue());
                               EXPECT_TRUE(Get<wxRadioButton>(dialog, kCodeRotation180).GetValue());
                           }));
         }},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // The arrow tool makes the double click pick the item instead of drawing a new one.
        Command(kSelect);  // the arrow, with which a user picks an item
        // Cleared so that each case shows its own OK marking the layout modified.
        Layout().Modified = false;
        cases[i].openAndCheck(Middle(Layout().Items[i].Rect));
        EXPECT_TRUE(Layout().Modified) << "the dialog was answered with OK";
    }

    wxUIActionSimulator keys;
    // Ctrl+S goes to the window under the pointer, which is still over the view after the last
    // double click.
    keys.Char('S', wxMOD_CONTROL);
    Settle();
    EXPECT_FALSE(Layout().Modified) << "saved";
    // Answering the dialogs with OK and saving must write back the very same bytes.
    EXPECT_TRUE(ReadFileBytes(file) == original);
}

TEST_F(LabelsmithViewTest, DamagedFilesAreRefusedTheLabelKeptAndTheNextGoodFileDrawn) {
    const LabelRect& label = Layout().LabelRectangle;
    FieldList fields;
    const auto chosen = [](const std::filesystem::path& file) {
        return wxExpectModal<wxFileDialog>(wxString::FromUTF8(file.string()));
    };
    const auto open = [&](const std::filesystem::path& file) {
        wxTEST_DIALOG(Command(kOpen), chosen(file));
    };
    const auto good = folder.Path() / "good.ini";
    ASSERT_TRUE(label_format::Write(
        good, LabelOn(label, {Item(ItemKind::Rectangle, label, {20, 20, 200, 100})}), fields));
    open(good);
    ASSERT_EQ(Layout().Items.size(), 1u);

    // Bytes of a file of one item, damaged after the writer, which bounds what it stores.
    const auto damagedFile = [&](auto changeItem, std::size_t offset, std::int32_t value) {
        CLabelItem item = Item(ItemKind::StaticText, label, {50, 50, 300, 150});
        item.Text = "板件名称";
        changeItem(item);
        std::string bytes = label_format::Encode(LabelOn(label, {item}), fields);
        for (std::size_t b = 0; b < 4; ++b) {
            // Writes the value little-endian, byte b holding bits 8b to 8b+7. So 3 becomes 03 00
            // 00 00, and -2147483647 becomes 01 00 00 80.
            bytes[offset + b] = char(std::uint32_t(value) >> (8 * b) & 0xFF);
        }
        return bytes;
    };
    const auto keep = [](CLabelItem&) {};
    // The item's record begins right after the header.
    const std::size_t record = label_format::kHeaderSize;
    const std::size_t labelRight = 8224;
    const struct {
        const char* name;
        std::string bytes;
    } damaged[] = {
        {"far", damagedFile([](CLabelItem& item) { item.Kind = ItemKind::Rectangle; }, record + 4,
                            -2147483647)},
        {"tall", damagedFile(keep, record + 16, label.Top + 600'050)},
        {"speck", damagedFile(keep, labelRight, 5'000'000)},  // items shrunk to a speck
        {"kind", damagedFile(keep, record + 148, 3)},
        {"field", damagedFile([](CLabelItem& item) { item.Kind = ItemKind::DynamicText; },
                              record + 408, 2)},  // the file has no fields
    };
    // Each damaged file must be refused with a message naming it. The good file's single rectangle
    // and its path must stay in the editor.
    for (const auto& bad : damaged) {
        SCOPED_TRACE(bad.name);
        const auto file = folder.Path() / (std::string(bad.name) + ".ini");
        // Written in binary mode so that no newline translation changes the bytes.
        std::ofstream(file, std::ios::binary) << bad.bytes;
        wxTEST_DIALOG(Command(kOpen), chosen(file),
                      ExpectMessageBox(wxID_OK, label_format::kBadFormatMessage + file.string(),
                                       label_format::kErrorCaption));
        ASSERT_EQ(Layout().Items.size(), 1u);
        EXPECT_EQ(Layout().Items[0].Kind, ItemKind::Rectangle);
        EXPECT_EQ(View().Editor().Path(), good);
    }

    CLabelItem text = Item(ItemKind::StaticText, label, {50, 50, 450, 150});
    text.Text = "板件名称";
    text.TextFormat = kTextSingleLine;
    const auto textFile = folder.Path() / "text.ini";
    ASSERT_TRUE(label_format::Write(textFile, LabelOn(label, {text}), fields));
    open(textFile);
    ASSERT_EQ(Layout().Items.size(), 1u);
    // What the view draws, inside the text's box clear of the current item's grips and frame.
    const wxSize client = View().GetClientSize();
    wxBitmap picture(client.x, client.y, 24);
    {
        wxMemoryDC dc(picture);
        DrawScene(dc, client, View().Editor(), 0);
    }
    const LabelRect& r = Layout().Items[0].Rect;
    // The grips and the current item's frame lie within the grip size and a few pixels of the box,
    // so this inset keeps them out of the dark count.
    const int inset = CLabelItem::kGripSize + 3;
    EXPECT_GT(DarkPixels(picture.ConvertToImage(),
                         {r.Left + inset, r.Top + inset, r.Right - inset, r.Bottom - inset}),
              100)
        << "the text is drawn";
}

TEST_F(LabelsmithViewTest, SampleDataInUtf8WithOrWithoutMarkOrInGbkShowsTheSameChinese) {
    using namespace control_id;
    const LabelRect& label = Layout().LabelRectangle;
    CLabelItem text = Item(ItemKind::DynamicText, label, {50, 50, 450, 150});
    text.FieldIndex = 1;
    text.Text = "示例";
    text.TextFormat = kTextSingleLine;
    Layout().AddItem(text);
    const std::string csv = "编号,名称\r\nA01,侧板\r\n";
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {{"gbk.csv", text::Utf8ToCodePage(csv)},
                 {"mark.csv", "\xEF\xBB\xBF" + csv},
                 {"utf8.csv", csv}};
    std::optional<wxImage> gbkShown;
    for (const auto& sample : files) {
        SCOPED_TRACE(sample.name);
        const auto file = folder.WriteFile(sample.name, sample.bytes);
        wxTEST_DIALOG(Command(kOpen),
                      wxExpectModal<wxFileDialog>(wxString::FromUTF8(file.string())));
        // Cancelled after the checks, so the dialog changes nothing.
        wxTEST_DIALOG(DoubleClick(View(), Middle(Layout().Items[0].Rect)),
                      AnswerDialog<CDialogSetStatic>(
                          [](CDialogSetStatic& dialog) {
                              const auto& names = Get<wxComboBox>(dialog, kText);
                              // An ASSERT inside the answer returns only from the answer. Two
                              // names mean the header was read with its Chinese intact.
                              ASSERT_EQ(names.GetCount(), 2u);
                              EXPECT_EQ(Utf8(names.GetString(1)), "名称");
                          },
                          wxID_CANCEL));
        // What the view draws of the text.
        const wxSize client = View().GetClientSize();
        wxBitmap picture(client.x, client.y, 24);
        {
            wxMemoryDC dc(picture);
            DrawScene(dc, client, View().Editor(), 0);
        }
        const LabelRect& r = Layout().Items[0].Rect;
        const wxImage shown = picture.ConvertToImage().GetSubImage(
            wxRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
        EXPECT_GT(DarkPixels(shown, {0, 0, shown.GetWidth(), shown.GetHeight()}), 100);
        if (!gbkShown) {
            gbkShown = shown;
            SaveScreenshot(*frame, "frame-sample-data");
        } else {
            // wxImage keeps 3 bytes a pixel, so width x height x 3 covers the whole picture. Every
            // file's box has the same size because the item's rectangle is the same.
            EXPECT_EQ(std::memcmp(shown.GetData(), gbkShown->GetData(),
                                  std::size_t(shown.GetWidth()) * shown.GetHeight() * 3),
                      0)
                << "the same 侧板 as from GBK";
        }
    }
}

TEST_F(LabelsmithViewTest, KeysDragsAndAPasteAtTheLabelsEdgeKeepTheItemOnItAndTheFileReopens) {
    Command(kRectangle);
    // A rectangle of 200 x 150 pixels.
    wxTEST_DIALOG(Drag(View(), {200, 150}, {400, 300}), AnswerDialog<CDialogSetLine>());
    const LabelRect& label = Layout().LabelRectangle;
    const auto current = [this] { return Layout().GetCurItem()->Rect; };
    wxUIActionSimulator keys;
    // Without a window manager the keys go to the window under the pointer.
    keys.MouseMove(View().ClientToScreen({300, 200}));
    Settle();
    for (int i = 0; i < 200; ++i) {  // 1000 pixels each way
        keys.Char(WXK_RIGHT);
        keys.Char(WXK_DOWN);
        // Settles every 20 pairs of keys, so the queued keys are handled as they arrive.
        if (i % 20 == 0) {
            Settle();
        }
    }
    Settle();
    // The item stops at the label's bottom-right corner, still whole at 200 x 150.
    EXPECT_EQ(current(),
              (LabelRect{label.Right - 200, label.Bottom - 150, label.Right, label.Bottom}));

    keys.MouseMove(View().ClientToScreen(Middle(current())));
    Settle();
    // After copy and paste the copy is current, at index 1, on exactly the original's rectangle,
    // even though that rectangle touches the label's edge.
    keys.Char('c', wxMOD_CONTROL);
    keys.Char('v', wxMOD_CONTROL);
    Settle();
    ASSERT_EQ(Layout().Items.size(), 2u);
    EXPECT_EQ(Layout().Current, 1);
    EXPECT_EQ(current(), Layout().Items[0].Rect) << "pasted whole at the edge";

    // Dragged toward the screen's top-left, far past the label, the item stops at the label's
    // top-left corner.
    Drag(View(), Middle(current()), View().ScreenToClient({0, 0}));
    EXPECT_EQ(current(), (LabelRect{label.Left, label.Top, label.Left + 200, label.Top + 150}));
    const LabelRect moved = current();
    // The bottom-right grip, 2 pixels outside the corner, is dragged to the screen's far corner
    // and grows the item to fill the whole label.
    Drag(View(), {moved.Right + 2, moved.Bottom + 2}, View().ScreenToClient({1023, 767}));
    EXPECT_EQ(current(), label) << "a grip stops at the label's edge";
    SaveScreenshot(*frame, "frame-edges");

    const auto file = folder.Path() / "edges.ini";
    wxTEST_DIALOG(Command(kSaveAs), wxExpectModal<wxFileDialog>(wxString::FromUTF8(file.string())));
    auto* other = OpenInAnotherWindow(file);
    // A file whose item fills the label exactly must open, not be refused.
    EXPECT_EQ(other->View().Editor().Path(), file) << "opened, not refused";
    EXPECT_EQ(other->View().Editor().Layout().Items.size(), 2u);
    other->Destroy();
}

TEST_F(LabelsmithViewTest, EnterOpensThePropertiesEveryTime) {
    Command(kRectangle);
    wxTEST_DIALOG(Drag(View(), {200, 150}, {400, 300}), AnswerDialog<CDialogSetLine>());
    int shown = 0;
    // Counts every line property dialog that appears, and allows only those.
    const AllowDialog lineDialog([&shown](wxDialog& dialog) {
        const bool line = dynamic_cast<CDialogSetLine*>(&dialog) != nullptr;
        shown += line;
        return line;
    });
    // As a user: the Enter that opened the dialog goes up over it, another Enter confirms it.
    wxTimer user;
    // Acts as the user every 500 ms: it releases the Return that opened the dialog, then presses
    // Return to confirm it.
    user.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<CDialogSetLine*>(window);
            if (dialog != nullptr && dialog->IsShown()) {
                wxUIActionSimulator keys;
                keys.MouseMove(dialog->GetScreenPosition() + wxPoint(10, 10));
                wxMilliSleep(50);
                keys.KeyUp(WXK_RETURN);
                wxMilliSleep(50);
                keys.Char(WXK_RETURN);
            }
        }
    });
    user.Start(500);
    wxUIActionSimulator keys;
    for (int press = 1; press <= 2; ++press) {
        keys.MouseMove(View().ClientToScreen({600, 500}));
        Settle();
        // Only a key down: the dialog must open on the press itself, while the key is still held.
        keys.KeyDown(WXK_RETURN);
        // Gives the dialog up to 20 settles to come and go.
        for (int i = 0; i < 20 && shown < press; ++i) {
            Settle();
        }
        // If no dialog came, the key is released here so that it is not left held into the next
        // press.
        if (shown < press) {
            keys.KeyUp(WXK_RETURN);
        }
        for (int i = 0; i < 10; ++i) {
            Settle();
        }
        // Each press must open exactly one dialog, the second press as well as the first.
        EXPECT_EQ(shown, press);
    }
}

TEST_F(LabelsmithViewTest, ABoundBarcodeIsUnboundToItsOwnValue) {
    using namespace control_id;
    const LabelRect& label = Layout().LabelRectangle;
    CLabelItem barcode = Item(ItemKind::Barcode, label, {50, 50, 450, 200});
    barcode.FieldIndex = 1;
    barcode.Symbology = 13;
    barcode.DigitsFlag = kBarcodeDigitsShown;
    FieldList fields;
    fields.SetLines("编号,条码", "A1,400638133393");
    const auto file = folder.Path() / "bound.ini";
    ASSERT_TRUE(label_format::Write(file, LabelOn(label, {barcode}), fields));
    wxTEST_DIALOG(Command(kOpen), wxExpectModal<wxFileDialog>(wxString::FromUTF8(file.string())));
    View().Update();
    Settle();
    wxTEST_DIALOG(DoubleClick(View(), Middle(Layout().Items[0].Rect)),
                  AnswerDialog<CDialogSetCode>([](CDialogSetCode& dialog) {
                      auto& field = Get<wxComboBox>(dialog, kField);
                      // The entry for no field plus the file's two fields; selection 2 is
                      // FieldIndex 1.
                      ASSERT_EQ(field.GetCount(), 3u);
                      EXPECT_EQ(field.GetSelection(), 2);
                      EXPECT_EQ(Utf8(field.GetString(0)), "（无）");
                      // Choosing the first entry unbinds the barcode.
                      field.SetSelection(0);
                  }));
    EXPECT_EQ(Layout().Items[0].FieldIndex, -1);
    // The bound value was 400638133393, shown with its check digit 1 added, and that shown value
    // becomes the item's own text.
    EXPECT_EQ(Layout().Items[0].Text, "4006381333931") << "the value it showed, now its own";
    EXPECT_TRUE(Layout().Modified);
}

}  // namespace
