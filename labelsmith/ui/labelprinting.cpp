#include "labelsmith/ui/labelprinting.h"

#include "labelsmith/ui/labeldrawing.h"
#include "platform/printer/defaultprinter.h"

namespace {

std::string& ConfirmedPrinter() {
    static std::string name;
    return name;
}

}  // namespace

wxPrintDialogData& LabelPrintData() {
    static wxPrintDialogData data;
    return data;
}

void ConfirmPrintData(const wxPrintDialogData& confirmed) {
    LabelPrintData() = confirmed;
    ConfirmedPrinter() = LabelPrintData().GetPrintData().GetPrinterName().ToUTF8().data();
}

bool GetDefaultPrinterName(std::string& name) {
    name = ConfirmedPrinter().empty() ? printer::CupsDefaultPrinter() : ConfirmedPrinter();
    if (name.empty()) {
        name = "NONE";
        return false;
    }
    return true;
}

LabelPrintout::LabelPrintout(const CPrintTemplate& layout, const std::vector<std::string>& values)
    : wxPrintout(wxString::FromUTF8("Labelsmith")), layout_(layout), values_(values) {}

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
    if (pageWidth > 0 && pageHeight > 0) {
        dc->SetUserScale(double(device.x) / pageWidth, double(device.y) / pageHeight);
    }
    return DrawPrinter(*dc, layout_, values_, dpx, dpy);
}

void LabelPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
    *minPage = *maxPage = *pageFrom = *pageTo = 1;
}
