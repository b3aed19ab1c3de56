#pragma once
// Printing a label through the system's printing (GTK) and choosing the printer.

#include <wx/cmndata.h>
#include <wx/print.h>

class wxGtkPrintNativeData;

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "labelsmith/postekprinting.h"
#include "labelsmith/printtemplate.h"

// The settings of the print dialog, kept for the program's life; the printer it last
// confirmed is the one later prints use.
wxPrintDialogData& LabelPrintData();
void ConfirmPrintData(const wxPrintDialogData& confirmed);

// The resolution of the label printer the print dialog last confirmed, whose whole dots the
// barcodes' modules take; 0 when that is no label printer's queue.
int ChosenPrinterDotsPerInch();

// The printer the print dialog last confirmed, else the system's default printer; false and
// "NONE" when there is none.
bool GetDefaultPrinterName(std::string& name);

// What became of a label sent to the label printer, and why it failed where the library said.
struct LabelPrinterOutcome {
    PostekJobResult Result;
    std::string Reason;
};

// The label on the label printer through its library, while the windows go on repainting.
LabelPrinterOutcome PrintOnLabelPrinter(const std::filesystem::path& library,
                                        const std::string& printerName,
                                        const CPrintTemplate& layout,
                                        const std::vector<std::string>& values);

// One page: the label at its true size at the printer's resolution. When the printer chosen in
// the system's print dialog is a label printer, the label goes to it through its library and
// the system's job prints nothing.
class LabelPrintout : public wxPrintout {
public:
    LabelPrintout(const CPrintTemplate& layout, const std::vector<std::string>& values,
                  std::filesystem::path labelPrinterLibrary = {});
    // The settings the system's job runs on, which tell the chosen printer once it starts.
    void WatchJob(wxPrintDialogData& job) { job_ = &job; }
    void OnPreparePrinting() override;
    bool OnPrintPage(int page) override;
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
    const CPrintTemplate& Layout() const { return layout_; }
    // Whether the job started (the dialog was confirmed) and where the label went.
    bool Started() const { return started_; }
    const std::optional<LabelPrinterOutcome>& LabelPrinterResult() const { return labelPrinter_; }

private:
    // The settings of the running job, and the printer it prints on.
    wxGtkPrintNativeData* JobSettings() const;
    std::string JobPrinter() const;

    CPrintTemplate layout_;
    std::vector<std::string> values_;
    std::filesystem::path library_;
    wxPrintDialogData* job_ = nullptr;
    bool started_ = false;
    std::optional<LabelPrinterOutcome> labelPrinter_;
    int queueDotsPerInch_ = 0;  // a label queue's, once the job runs on one
};

// The preview of a label, which needs no printer; its print button runs the given print command,
// so that printing from it follows the same rules. The printout for printing only makes the
// button show.
class LabelPreview : public wxPrintPreview {
public:
    LabelPreview(wxPrintout* shown, wxPrintout* forPrinting, std::function<void()> print);
    bool Print(bool interactive) override;

private:
    std::function<void()> print_;
};

struct SystemPrintResult {
    bool Printed = false;
    // Why a started job failed; empty when it printed or was cancelled.
    std::string Failure;
};

// Runs the system's printing of the printout, with its print dialog when prompt is set; the
// dialog's choice is kept for later prints.
SystemPrintResult PrintThroughSystem(wxWindow* parent, LabelPrintout& printout, bool prompt);

// Print setup: the page set-up dialog, whose printer ("format for") and paper the next print
// uses; nothing is printed.
void ChoosePrinter(wxWindow* parent);
