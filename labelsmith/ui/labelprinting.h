#pragma once
// Printing a label through the system's printing (GTK) and choosing the printer.

#include <wx/cmndata.h>
#include <wx/print.h>

#include <string>

#include "labelsmith/printtemplate.h"

// The settings of the print dialog, kept for the program's life; the printer it last
// confirmed is the one later prints use.
wxPrintDialogData& LabelPrintData();
void ConfirmPrintData(const wxPrintDialogData& confirmed);

// The printer the print dialog last confirmed, else the system's default printer; false and
// "NONE" when there is none.
bool GetDefaultPrinterName(std::string& name);

// One page: the label at its true size at the printer's resolution.
class LabelPrintout : public wxPrintout {
public:
    LabelPrintout(const CPrintTemplate& layout, const std::vector<std::string>& values);
    bool OnPrintPage(int page) override;
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;

private:
    CPrintTemplate layout_;
    std::vector<std::string> values_;
};
