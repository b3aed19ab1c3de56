#pragma once
// Printing label records on the POSTEK label printer by the station's label template: one label
// per record, its values handed out to the template's bound items in order.

#include <string>
#include <vector>

#include "kerfpilot/cutting/loadlabels.h"

// Records are "code,value,value,...". Always 1 once the template can be scaled (also when the
// library or the port is missing: that is logged); 0 and a log line for a label rect without
// area.
int PrintLabelRecords(const LabelOutputContext& context, const std::vector<std::string>& records);

// The values of a record: every field after the code, empty ones kept, none after a trailing
// comma.
std::vector<std::string> RecordValues(const std::string& record);
