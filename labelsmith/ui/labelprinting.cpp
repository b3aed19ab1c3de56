#include "labelsmith/ui/labelprinting.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <wx/gtk/print.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/printdlg.h>

#include <optional>

#include "labelsmith/ui/labeldrawing.h"
#include "platform/printer/defaultprinter.h"
#include "platform/win/whilerepainting.h"

namespace {

constexpr const char* kLabelPaperName = "labelsmith-label";
// Quarters of a label printer's dot: a bar drawn for it gives up one on each side.
constexpr int kUnitsPerPrinterDot = 4;

std::string& ConfirmedPrinter() {
    static std::string name;
    return name;
}

int& ChosenDotsPerInch() {
    static int dotsPerInch = 0;
    return dotsPerInch;
}

wxPrintDialogData OnePage() {
    wxPrintDialogData data;
    data.SetMinPage(1);
    data.SetMaxPage(1);
    data.SetFromPage(1);
    data.SetToPage(1);
    return data;
}

// Keeps what the system's printing reports, to be said in the program's own message.
class CollectedLog : public wxLog {
public:
    CollectedLog() : previous_(wxLog::SetActiveTarget(this)) {}
    ~CollectedLog() override { wxLog::SetActiveTarget(previous_); }
    const std::string& Text() const { return text_; }

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& message) override {
        if (level <= wxLOG_Warning) {
            text_ += (text_.empty() ? "" : "\n") + std::string(message.ToUTF8().data());
        }
    }

private:
    wxLog* previous_;
    std::string text_;
};

// The page a label printer's queue takes: the label's own size, upright, without margins.
void ShapeLabelPage(GtkPageSetup* setup, const CPrintTemplate& layout) {
    GtkPaperSize* paper = gtk_paper_size_new_custom(kLabelPaperName, "Label", layout.Width,
                                                    layout.Height, GTK_UNIT_MM);
    gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_page_setup_set_paper_size(setup, paper);
    gtk_page_setup_set_top_margin(setup, 0, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(setup, 0, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(setup, 0, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(setup, 0, GTK_UNIT_MM);
    gtk_paper_size_free(paper);
}

void UseLabelPage(GtkPrintOperation*, GtkPrintContext*, gint, GtkPageSetup* setup, gpointer data) {
    ShapeLabelPage(setup, *static_cast<const CPrintTemplate*>(data));
}

std::optional<printer::QueueDescription> DescribeLabelQueue(const std::string& printer) {
    if (printer.empty()) {
        return std::nullopt;
    }
    auto description = win::WhileRepainting([&printer] { return printer::DescribeQueue(printer); });
    if (!description || !printer::IsLabelQueue(*description)) {
        return std::nullopt;
    }
    return description;
}

bool IsLabelPage(GtkPageSetup* setup) {
    GtkPaperSize* paper = setup ? gtk_page_setup_get_paper_size(setup) : nullptr;
    return paper && std::string(gtk_paper_size_get_name(paper)) == kLabelPaperName;
}

// The printer chosen in GTK's print dialog decides its page, which the job then takes: a label
// queue's is the label's own, any other printer's its default paper. (wx hands the dialog a page
// of its own, which GTK then keeps whatever printer is chosen.)
void OnPrinterChosen(GObject* object, GParamSpec*, gpointer data) {
    auto* dialog = GTK_PRINT_UNIX_DIALOG(object);
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
    if (printer == nullptr) {
        return;
    }
    GtkPageSetup* setup = nullptr;
    if (DescribeLabelQueue(gtk_printer_get_name(printer))) {
        setup = gtk_page_setup_new();
        ShapeLabelPage(setup, *static_cast<const CPrintTemplate*>(data));
    } else if (IsLabelPage(gtk_print_unix_dialog_get_page_setup(dialog))) {
        setup = gtk_printer_get_default_page_size(printer);
        setup = setup ? setup : gtk_page_setup_new();
    }
    if (setup != nullptr) {
        gtk_print_unix_dialog_set_page_setup(dialog, setup);
        g_object_unref(setup);
    }
}

// Called as GTK builds its print dialog: the dialog, not shown yet, is watched for the printer
// chosen in it. No tab of the program's own is added (none is returned).
GObject* WatchPrinterChoice(GtkPrintOperation*, gpointer data) {
    GList* windows = gtk_window_list_toplevels();
    for (GList* window = windows; window != nullptr; window = window->next) {
        if (GTK_IS_PRINT_UNIX_DIALOG(window->data) &&
            g_signal_handler_find(window->data, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                  reinterpret_cast<gpointer>(OnPrinterChosen), nullptr) == 0) {
            // Its page setup tab shows the page with its paper size.
            gtk_print_unix_dialog_set_embed_page_setup(GTK_PRINT_UNIX_DIALOG(window->data), TRUE);
            g_signal_connect(window->data, "notify::selected-printer", G_CALLBACK(OnPrinterChosen),
                             data);
        }
    }
    g_list_free(windows);
    return nullptr;
}

// A job on a label printer's queue is drawn in parts of its dots: the page's resolution is what
// the job's drawing rounds to, and bars must give up part of a dot on each side.
void DrawInPartsOfDots(GObject* operation, GParamSpec*, gpointer) {
    GtkPrintSettings* settings =
        gtk_print_operation_get_print_settings(GTK_PRINT_OPERATION(operation));
    const char* printer = settings ? gtk_print_settings_get_printer(settings) : nullptr;
    if (printer == nullptr) {
        return;
    }
    if (const auto queue = DescribeLabelQueue(printer); queue && queue->DotsPerInch > 0) {
        gtk_print_settings_set_resolution(settings, queue->DotsPerInch * kUnitsPerPrinterDot);
    }
}

// The page the job starts from, which direct printing keeps and the dialog first shows: on a
// label printer's queue the label's own.
void StartFromALabelPage(GObject* object, GParamSpec*, gpointer data) {
    auto* operation = GTK_PRINT_OPERATION(object);
    GtkPrintSettings* settings = gtk_print_operation_get_print_settings(operation);
    const char* printer = settings ? gtk_print_settings_get_printer(settings) : nullptr;
    if (printer == nullptr || IsLabelPage(gtk_print_operation_get_default_page_setup(operation)) ||
        !DescribeLabelQueue(printer)) {
        return;
    }
    GtkPageSetup* setup = gtk_page_setup_new();
    ShapeLabelPage(setup, *static_cast<const CPrintTemplate*>(data));
    gtk_print_operation_set_default_page_setup(operation, setup);
    g_object_unref(setup);
}

// While the system's printing runs: its print dialog, once wx has made its print operation, is
// watched for the printer chosen in it.
class PrinterChoiceWatch : public wxModalDialogHook {
public:
    explicit PrinterChoiceWatch(const CPrintTemplate& layout) : layout_(layout) { Register(); }
    ~PrinterChoiceWatch() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override {
        auto* print = dynamic_cast<wxPrintDialogBase*>(dialog);
        auto* native = print ? dynamic_cast<wxGtkPrintNativeData*>(
                                   print->GetPrintDialogData().GetPrintData().GetNativeData())
                             : nullptr;
        if (native != nullptr && native->GetPrintJob() != nullptr) {
            g_signal_connect(native->GetPrintJob(), "create-custom-widget",
                             G_CALLBACK(WatchPrinterChoice), const_cast<CPrintTemplate*>(&layout_));
            g_signal_connect(native->GetPrintJob(), "notify::print-settings",
                             G_CALLBACK(DrawInPartsOfDots), nullptr);
            g_signal_connect(native->GetPrintJob(), "notify::default-page-setup",
                             G_CALLBACK(StartFromALabelPage),
                             const_cast<CPrintTemplate*>(&layout_));
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    const CPrintTemplate& layout_;
};

// A job's resolution is its printer's: kept, GTK would ask it of whatever printer is chosen
// next, and a 203-dpi label printer would get a 300-dpi raster, the label half as large again.
void ForgetResolution(wxPrintData& print) {
    print.SetQuality(wxPRINT_QUALITY_HIGH);
    auto* native = dynamic_cast<wxGtkPrintNativeData*>(print.GetNativeData());
    if (native == nullptr || native->GetPrintConfig() == nullptr) {
        return;
    }
    for (const char* key : {GTK_PRINT_SETTINGS_RESOLUTION, GTK_PRINT_SETTINGS_RESOLUTION_X,
                            GTK_PRINT_SETTINGS_RESOLUTION_Y, "cups-Resolution"}) {
        gtk_print_settings_unset(native->GetPrintConfig(), key);
    }
}

}  // namespace

wxPrintDialogData& LabelPrintData() {
    static wxPrintDialogData data = OnePage();
    return data;
}

void ConfirmPrintData(const wxPrintDialogData& confirmed) {
    LabelPrintData() = confirmed;
    wxPrintData& print = LabelPrintData().GetPrintData();
    print.ConvertFromNative();
    ForgetResolution(print);
    ConfirmedPrinter() = print.GetPrinterName().ToUTF8().data();
    const auto queue = DescribeLabelQueue(ConfirmedPrinter());
    ChosenDotsPerInch() = queue ? queue->DotsPerInch : 0;
}

int ChosenPrinterDotsPerInch() {
    return ChosenDotsPerInch();
}

bool GetDefaultPrinterName(std::string& name) {
    name = ConfirmedPrinter().empty() ? win::WhileRepainting(printer::CupsDefaultPrinter)
                                      : ConfirmedPrinter();
    if (name.empty()) {
        name = "NONE";
        return false;
    }
    return true;
}

LabelPrinterOutcome PrintOnLabelPrinter(const std::filesystem::path& library,
                                        const std::string& printerName,
                                        const CPrintTemplate& layout,
                                        const std::vector<std::string>& values) {
    return win::WhileRepainting([=] {
        LabelPrinterOutcome outcome;
        outcome.Result = PrintToPostek(library, printerName, layout, values, &outcome.Reason);
        return outcome;
    });
}

LabelPrintout::LabelPrintout(const CPrintTemplate& layout, const std::vector<std::string>& values,
                             std::filesystem::path labelPrinterLibrary)
    : wxPrintout(wxString::FromUTF8("Labelsmith")),
      layout_(layout),
      values_(values),
      library_(std::move(labelPrinterLibrary)) {}

wxGtkPrintNativeData* LabelPrintout::JobSettings() const {
    return job_ ? dynamic_cast<wxGtkPrintNativeData*>(job_->GetPrintData().GetNativeData())
                : nullptr;
}

std::string LabelPrintout::JobPrinter() const {
    // GTK has put the dialog's choice into the job's native settings by now.
    wxGtkPrintNativeData* native = JobSettings();
    wxPrintData chosen;
    if (native == nullptr || !native->TransferTo(chosen)) {
        return {};
    }
    return chosen.GetPrinterName().ToUTF8().data();
}

void LabelPrintout::OnPreparePrinting() {
    started_ = true;
    const std::string printer = JobPrinter();
    if (IsPostekPrinter(printer)) {
        labelPrinter_ = PrintOnLabelPrinter(library_, printer, layout_, values_);
        // The label went to the library: the system's job ends before its page, which would
        // print the label a second time (an empty job would feed a blank one).
        gtk_print_operation_cancel(JobSettings()->GetPrintJob());
    } else if (const auto queue = DescribeLabelQueue(printer)) {
        // The barcodes' modules take whole dots of the queue.
        queueDotsPerInch_ = queue->DotsPerInch;
        // An office page would feed a run of blank labels after the one printed.
        g_signal_connect(JobSettings()->GetPrintJob(), "request-page-setup",
                         G_CALLBACK(UseLabelPage), &layout_);
    }
}

bool LabelPrintout::OnPrintPage(int) {
    wxDC* dc = GetDC();
    if (dc == nullptr) {
        return false;
    }
    int dpx = 0;
    int dpy = 0;
    GetPPIPrinter(&dpx, &dpy);
    // One unit a printer dot, in the preview's picture of the page as on the printer.
    int pageWidth = 0;
    int pageHeight = 0;
    GetPageSizePixels(&pageWidth, &pageHeight);
    const wxSize device = dc->GetSize();
    // A printer's page is drawn one to one, whatever page its queue takes.
    if (IsPreview() && pageWidth > 0 && pageHeight > 0) {
        dc->SetUserScale(double(device.x) / pageWidth, double(device.y) / pageHeight);
    }
    // On a label printer's queue a unit is a part of one of its own dots, whatever resolution the
    // page is drawn at, so that every bar's edges fall on its dots.
    if (!IsPreview() && queueDotsPerInch_ > 0 && dpx > 0 && dpy > 0) {
        const int units = queueDotsPerInch_ * kUnitsPerPrinterDot;
        dc->SetUserScale(double(dpx) / units, double(dpy) / units);
        dpx = dpy = units;
    }
    return DrawPrinter(*dc, layout_, values_, dpx, dpy, queueDotsPerInch_);
}

void LabelPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
    *minPage = *pageFrom = *maxPage = *pageTo = 1;
}

LabelPreview::LabelPreview(wxPrintout* shown, wxPrintout* forPrinting, std::function<void()> print)
    : wxPrintPreview(shown, forPrinting, &LabelPrintData()), print_(std::move(print)) {}

bool LabelPreview::Print(bool) {
    print_();
    return true;
}

SystemPrintResult PrintThroughSystem(wxWindow* parent, LabelPrintout& printout, bool prompt) {
    const PrinterChoiceWatch watch(printout.Layout());
    wxPrinter printer(&LabelPrintData());
    printout.WatchJob(printer.GetPrintDialogData());
    SystemPrintResult result;
    {
        CollectedLog log;
        result.Printed = printer.Print(parent, &printout, prompt);
        if (!result.Printed && printout.Started() && !printout.LabelPrinterResult() &&
            wxPrinter::GetLastError() == wxPRINTER_ERROR) {
            result.Failure = log.Text().empty() ? "打印系统没有说明原因。" : log.Text();
        }
    }
    if (printout.Started()) {
        ConfirmPrintData(printer.GetPrintDialogData());
    }
    return result;
}

void ChoosePrinter(wxWindow* parent) {
    wxPageSetupDialogData setup(LabelPrintData().GetPrintData());
    wxPageSetupDialog dialog(parent, &setup);
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    wxPrintDialogData confirmed = LabelPrintData();
    confirmed.SetPrintData(dialog.GetPageSetupDialogData().GetPrintData());
    ConfirmPrintData(confirmed);
}
