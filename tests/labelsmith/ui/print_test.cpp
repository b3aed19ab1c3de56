// Printing from the three places that print (Ctrl+P, File › Print, the tool bar's printer)
// through GTK's own print dialog, driven by key presses, into a PDF file; and to the label
// printer library when it is the default printer. A real reader checks the barcodes.

#include <wx/aui/auibar.h>
#include <wx/intl.h>
#include <wx/printdlg.h>
#include <wx/uiaction.h>

#include <gmock/gmock.h>

#include <libintl.h>

#include <unistd.h>
#include <cstdlib>
#include <set>

#include "kerfpilot/base/appfolder.h"
#include "labelsmith/labeleditor.h"
#include "labelsmith/ui/labelprinting.h"
#include "labelsmith/ui/labelsmithview.h"
#include "labelsmith/ui/mainframe.h"
#include "platform/win/session.h"
#include "tests/labelsmith/itemfixture.h"
#include "tests/labelsmith/ui/labelsmithgui.h"
#include "tests/labelsmith/ui/systemprinting.h"
#include "tests/platform/postek/labelpicture.h"
#include "tests/platform/postek/symbologycases.h"
#include "tests/support/allowdialog.h"
#include "tests/support/cupsscheduler.h"
#include "tests/support/repaintwatch.h"
#include "tests/support/runcommand.h"
#include "tests/support/tempappfolder.h"

namespace {

using namespace command_id;
namespace fs = std::filesystem;

constexpr const char* kSampleCode = "4006381333931";

// The label printer gives up on a silent scheduler after about 2 s; ten times that is a hang.
constexpr auto kSilentSchedulerHang = std::chrono::seconds(20);

class LabelsmithPrintTest : public testing::Test {
protected:
    LabelsmithPrintTest()
        : locale(win::UseChineseLocale()), frame(new labelsmith::CMainFrame(wxSize(1024, 768))) {
        frame->Show();
        Settle();
        LabelEditor& editor = frame->View().Editor();
        editor.Fields().SetLines("编号,条码", std::string("A1,") + kSampleCode);
        const LabelRect& label = editor.Layout().LabelRectangle;
        CLabelItem barcode = BoundBarcode(
            {label.Left + 20, label.Top + 20, label.Left + 420, label.Top + 220}, 1, 13);
        barcode.Text = "0123456789128";
        editor.Layout().AddItem(barcode);
    }
    ~LabelsmithPrintTest() override {
        frame->Destroy();
        Settle();
    }

    // The three ways to print, each as a user gives it.
    void PressCtrlP() {
        wxUIActionSimulator keys;
        keys.MouseMove(frame->View().GetScreenRect().GetPosition() + wxPoint(300, 300));
        Settle();
        keys.Char('p', wxMOD_CONTROL);
        Settle();
    }
    void ChooseFilePrint() { Command(kPrint); }
    // Direct print: no dialog, the printer last chosen.
    void PrintDirect() { Command(kPrintDirect); }
    void Command(int id) {
        Give(id);
        Settle();
    }
    // The command and what it does at once, nothing after.
    void Give(int id) {
        wxCommandEvent command(wxEVT_MENU, MenuId(id));
        frame->ProcessWindowEvent(command);
    }
    void ClickToolBarPrinter() {
        for (wxWindow* child : frame->GetChildren()) {
            auto* bar = dynamic_cast<wxAuiToolBar*>(child);
            if (bar != nullptr && bar->FindTool(MenuId(kPrint)) != nullptr) {
                const wxRect tool = bar->GetToolRect(MenuId(kPrint));
                wxUIActionSimulator mouse;
                mouse.MouseMove(bar->ClientToScreen(tool.GetPosition() + wxPoint(8, 8)));
                Settle();
                mouse.MouseClick();
                Settle();
                return;
            }
        }
        ADD_FAILURE() << "no printer on the tool bar";
    }
    // 打印预览, then its print button clicked; the preview closed after.
    void PrintFromThePreview() {
        wxCommandEvent command(wxEVT_MENU, MenuId(kPrintPreview));
        frame->ProcessWindowEvent(command);
        Settle();
        wxWindow* preview = nullptr;
        for (wxWindow* window : wxTopLevelWindows) {
            preview = preview ? preview : dynamic_cast<wxPreviewFrame*>(window);
        }
        ASSERT_NE(preview, nullptr) << "the preview came up";
        wxWindow* button = preview->FindWindow(wxID_PREVIEW_PRINT);
        ASSERT_NE(button, nullptr);
        wxUIActionSimulator mouse;
        mouse.MouseMove(button->GetScreenRect().GetPosition() + button->GetSize() / 2);
        Settle();
        mouse.MouseClick();
        Settle();
        preview->Destroy();
        Settle();
    }
    void Each(const std::function<void(const std::function<void()>&, const char*)>& check) {
        check([this] { PressCtrlP(); }, "Ctrl+P");
        check([this] { ChooseFilePrint(); }, "File > Print");
        check([this] { ClickToolBarPrinter(); }, "tool bar");
    }

    void ExpectALabelPageOnEveryLabelQueue(TestCupsScheduler& scheduler);

    std::unique_ptr<wxLocale> locale;
    TempAppFolder folder;
    PrintingIntoFolder printing{folder.Path()};
    labelsmith::CMainFrame* frame;
};

// The print dialog GTK shows, on one page.
bool IsOnePagePrintDialog(wxDialog& dialog) {
    auto* print = dynamic_cast<wxPrintDialogBase*>(&dialog);
    if (print == nullptr) {
        return false;
    }
    const wxPrintDialogData& data = print->GetPrintDialogData();
    EXPECT_EQ(data.GetMinPage(), 1);
    EXPECT_EQ(data.GetMaxPage(), 1);
    return true;
}

// The printer as if the print dialog had confirmed it.
void ChoosePrinterNamed(const std::string& name) {
    wxPrintDialogData chosen;
    chosen.GetPrintData().SetPrinterName(wxString::FromUTF8(name));
    chosen.GetPrintData().ConvertToNative();
    ConfirmPrintData(chosen);
}

// Through the print dialog, a queue the scheduler describes as a label printer's (its driver, or
// media no wider than 110 mm), whatever its name, gets one page of the label's own 60 x 40 mm,
// upright: an office page would feed a run of blank labels for one label. An office queue keeps
// its A4, the label at its true size at the top left.
void LabelsmithPrintTest::ExpectALabelPageOnEveryLabelQueue(TestCupsScheduler& scheduler) {
    // A frame along the label's edges shows the label's size on the raster.
    CPrintTemplate& layout = frame->View().Editor().Layout();
    const LabelRect& label = layout.LabelRectangle;
    layout.AddItem(
        Item(ItemKind::HorizontalLine, {label.Left, label.Top, label.Right, label.Top + 4}));
    layout.AddItem(
        Item(ItemKind::HorizontalLine, {label.Left, label.Bottom - 4, label.Right, label.Bottom}));
    const auto printOn = [this, &scheduler](const std::string& queue) {
        ChoosePrinterNamed(queue);
        const PrintDialogDriver driver;
        PressCtrlP();
        EXPECT_GE(driver.Presses(), 1) << queue << ": the dialog came up";
        EXPECT_TRUE(scheduler.WaitForJobsDone()) << queue;
    };
    // 60 x 40 mm in points, as GTK asks for a page of that size.
    const std::string labelPage = "PageSize=Custom.170.08x113.39 ";
    printOn("LBL-A1");
    // The view shows the barcode as the 203-dpi printer prints it.
    SaveScreenshot(*frame, "view-label-printer-203dpi");
    // Direct print, without the dialog, to the printer it last confirmed.
    Command(kPrintDirect);
    EXPECT_TRUE(scheduler.WaitForJobsDone());
    const auto labels = EplLabels(scheduler.PrinterOutput("LBL-A1"));
    ASSERT_EQ(labels.size(), 2u);
    const auto dots = [](double mm) { return mm / 25.4 * 203; };
    for (const EplLabel& label : labels) {
        EXPECT_NEAR(label.WidthDots, dots(60), 1);
        const LabelPicture& raster = label.Picture;
        const auto inked = raster.InkedBox({0, 0, raster.Width, raster.Height});
        ASSERT_TRUE(inked);
        EXPECT_NEAR(inked->Bottom - inked->Top, dots(40), 3) << "the frame on one label, upright";
        EXPECT_EQ(label.Copies, 1);
        // The EAN-13 in whole modules of the printer's dots: 0.34 mm is 3 dots at 203 dpi.
        const auto symbol = raster.InkedBox({0, inked->Top + 8, raster.Width, inked->Bottom - 8});
        ASSERT_TRUE(symbol);
        for (const int width : ElementWidths(raster, (symbol->Top + symbol->Bottom) / 2,
                                             symbol->Left, symbol->Right)) {
            EXPECT_EQ(width % 3, 0) << "a bar or space of " << width << " dots";
        }
        const fs::path printed = folder.Path() / "LBL-A1.png";
        ASSERT_TRUE(WriteLabelPicture(raster, printed));
        EXPECT_EQ(DecodeBarcodes(printed), std::vector<std::string>{kSampleCode});
    }

    printOn("Narrow98");
    printOn("Office");
    const std::string options = scheduler.JobOptions();
    std::vector<std::string> jobs;
    for (std::size_t at = 0, end; (end = options.find('\n', at)) != std::string::npos;
         at = end + 1) {
        jobs.push_back(options.substr(at, end - at));
    }
    ASSERT_GE(jobs.size(), 4u) << options;
    const auto job = [&jobs](std::size_t fromLast) { return jobs[jobs.size() - fromLast]; };
    for (const std::size_t labelJob : {4, 3}) {
        EXPECT_THAT(job(labelJob), testing::HasSubstr(labelPage));
    }
    EXPECT_THAT(job(2), testing::HasSubstr(labelPage));
    EXPECT_THAT(job(1), testing::HasSubstr("PageSize=A4 "));
    // The office printer is sent its A4 page (the generic PostScript driver knows no page of the
    // label's size: behind it, a narrow queue gets the job's page size asked for alone).
    EXPECT_THAT(scheduler.PrinterOutput("Office"),
                testing::HasSubstr("%%HiResBoundingBox: 0 0 595.00 842.00"));
}

// First of the tests that open GTK's dialog: its printer list keeps the scheduler it first
// found for the process's life.
// Once the label printer was chosen, each print command still shows the print dialog: the label
// printer chosen there takes the label through its library, and 打印到文件 makes a PDF that
// never reaches the label printer. Only the preview and direct print go without asking. Then the
// page every other queue gets.
TEST_F(LabelsmithPrintTest, ThePrintDialogStaysInReachOnceTheLabelPrinterWasChosen) {
    TestCupsScheduler scheduler;
    scheduler.AddLabelQueue("POSTEK_G3106");
    scheduler.AddLabelQueue("LBL-A1", {}, 203);
    scheduler.AddPostScriptQueue("Narrow98", "om_98x60mm_98x60mm");
    scheduler.AddPostScriptQueue("Office", "iso_a4_210x297mm");
    const char* programFolder = std::getenv("KP_PROGRAM_DIR");
    ASSERT_NE(programFolder, nullptr);
    SetAppFolder(programFolder);
    const AllowDialog printDialog(IsOnePagePrintDialog);
    ChoosePrinterNamed("POSTEK_G3106");
    int labels = 0;
    Each([&](const std::function<void()>& print, const char* how) {
        {
            const PrintDialogDriver driver;
            print();
            EXPECT_GE(driver.Presses(), 1) << how << ": the dialog came up";
        }
        ASSERT_TRUE(scheduler.WaitForJobsDone()) << how;
        EXPECT_EQ(EplLabelCount(scheduler.PrinterOutput("POSTEK_G3106")), ++labels) << how;
    });
    for (const int command : {kPrintPreview, kPrintDirect}) {
        Command(command);
        ASSERT_TRUE(scheduler.WaitForJobsDone()) << command;
        EXPECT_EQ(EplLabelCount(scheduler.PrinterOutput("POSTEK_G3106")), ++labels) << command;
    }

    ChoosePrinterNamed(dgettext("gtk30", "Print to File"));
    const fs::path pdf = folder.Path() / (std::string(dgettext("gtk30", "output")) + ".pdf");
    {
        const PrintDialogDriver driver;
        PressCtrlP();
        EXPECT_GE(driver.Presses(), 1) << "the dialog came up";
    }
    EXPECT_TRUE(fs::exists(pdf));
    ASSERT_TRUE(scheduler.WaitForJobsDone());
    EXPECT_EQ(EplLabelCount(scheduler.PrinterOutput("POSTEK_G3106")), labels);

    ExpectALabelPageOnEveryLabelQueue(scheduler);
}

TEST_F(LabelsmithPrintTest, EachPrintCommandPrintsThroughGtksDialogIntoAPdf) {
    const AllowDialog printDialog(IsOnePagePrintDialog);
    // GTK names its file printer in the locale's language.
    ChoosePrinterNamed(dgettext("gtk30", "Print to File"));
    const auto printsIntoAPdf = [this](const std::function<void()>& print, const char* how) {
        // GTK names the file in the locale's language ("输出.pdf").
        const fs::path pdf = folder.Path() / (std::string(dgettext("gtk30", "output")) + ".pdf");
        fs::remove(pdf);
        {
            const PrintDialogDriver driver;
            print();
            EXPECT_GE(driver.Presses(), 1) << how << ": the dialog came up";
        }
        ASSERT_TRUE(fs::exists(pdf)) << how;
        const fs::path page = folder.Path() / "page";
        ASSERT_EQ(std::system(("pdftoppm -r 300 -png -singlefile '" + pdf.string() + "' '" +
                               page.string() + "'")
                                  .c_str()),
                  0);
        EXPECT_EQ(DecodeBarcodes(page.string() + ".png"),
                  std::vector<std::string>{std::string(kSampleCode)})
            << how;
    };
    Each(printsIntoAPdf);
    // The preview needs no printer, and prints from its own button as the commands do.
    printsIntoAPdf([this] { PrintFromThePreview(); }, "the preview's print button");
}

// A scheduler that has stopped, or stopped answering (SIGSTOP), prints nothing and the user is
// told so; while the printer is waited for, the window goes on repainting.
TEST_F(LabelsmithPrintTest, AStoppedOrSilentSchedulerIsSaidAndTheWindowGoesOnRepainting) {
    TestCupsScheduler scheduler;
    scheduler.AddLabelQueue("POSTEK_G3106");
    setenv("PRINTER", "POSTEK_G3106", 1);
    const char* programFolder = std::getenv("KP_PROGRAM_DIR");
    ASSERT_NE(programFolder, nullptr);
    SetAppFolder(programFolder);
    PrintDirect();
    ASSERT_TRUE(scheduler.WaitForJobsDone());
    ASSERT_EQ(EplLabelCount(scheduler.PrinterOutput("POSTEK_G3106")), 1);

    scheduler.Freeze();
    {
        const RepaintWatch watch(frame->View());
        int paints = 0;
        const auto start = std::chrono::steady_clock::now();
        wxTEST_DIALOG(paints = watch.PaintsDuring([this] { Give(kPrintDirect); }),
                      ExpectPrintFailure(PostekJobResult::NoPort, "POSTEK_G3106"));
        EXPECT_LT(std::chrono::steady_clock::now() - start, kSilentSchedulerHang);
        EXPECT_GE(paints, kPaintsThroughAWait);
    }
    scheduler.Stop();
    wxTEST_DIALOG(PrintDirect(), ExpectPrintFailure(PostekJobResult::NoPort, "POSTEK_G3106"));
    EXPECT_EQ(EplLabelCount(scheduler.PrinterOutput("POSTEK_G3106")), 1);
    unsetenv("PRINTER");
}

}  // namespace
