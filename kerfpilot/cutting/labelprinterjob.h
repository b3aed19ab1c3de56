#pragma once
// Printing label records on the POSTEK label printer by the station's label template: one label
// per record, its values handed out to the template's bound items in order.

#include <filesystem>
#include <string>
#include <vector>

#include "kerfpilot/cutting/loadlabels.h"

class LabelPrinterSdk;

// Records are "code,value,value,...", one label and one job each, titled as the context's jobs
// say. 1 when every label went to the printer or was taken before; kLabelsHeld, and a log line
// with the queue and its reason, when every label went to the printer's queue but a stopped queue
// holds some; kLabelsNotOut, and a log line, when the template has no label rect, the library or
// the port is missing, a label was not set up or not taken, or the queue could not say whether it
// took a label before. Owed labels (the context's Jobs.Printer) open that queue alone.
int PrintLabelRecords(const LabelOutputContext& context, const std::vector<std::string>& records);
// The same on a library already loaded.
int PrintLabelRecords(LabelPrinterSdk& sdk, const LabelOutputContext& context,
                      const std::vector<std::string>& records);

// The CUPS queue a load's labels go to when the print settings name that printer (empty: none,
// as without a default printer): the queue the name opens, else the fallback's. Empty when the
// library is missing or cannot tell, or neither opens.
std::string LabelQueueFor(const std::filesystem::path& library, const std::string& printerName);

// The values of a record: every field after the code, empty ones kept, none after a trailing
// comma.
std::vector<std::string> RecordValues(const std::string& record);
