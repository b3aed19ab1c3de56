/*
 * Implements the adapter methods that do more than forward: the load sheet range, sheets per load,
 * label print settings and label printing, all against the wrapped CKerfpilotDoc.
 */
#include "kerfpilot/shell/documentforcutting.h"

#include <cerrno>
#include <system_error>

#include "kerfpilot/base/fileerrortext.h"
#include "kerfpilot/cutting/preparecutting.h"
#include "labelsmith/postekprinting.h"

void DocumentForCutting::SetLoadSheets(LoadSheets sheets) {
    document_.LabelFirstSheet = sheets.First;
    document_.LabelEndSheet = sheets.End;
}

int DocumentForCutting::MostSheetsPerLoad(double thickness) const {
    return ::MostSheetsPerLoad(document_.Defaults().StackHeight, thickness);
}

PrintSettings& DocumentForCutting::LabelPrintSettings() {
    // The template's label size is copied in each time the settings are asked for, so the caller
    // always gets the loaded template's size.
    document_.PrintSettings.LabelWidth = document_.LabelTemplate.Template.Width;
    document_.PrintSettings.LabelHeight = document_.LabelTemplate.Template.Height;
    return document_.PrintSettings;
}

void DocumentForCutting::SavePrintSettings() {
    if (!document_.SavePrintSettings()) {
        // errno is read straight after the failed save, so the log line names that failure.
        const std::error_code error(errno, std::generic_category());
        document_.WriteLog(
            FileFailureLine("打印设置未能写入：", document_.PrintSettingsPath(), error), 0);
    }
}

int DocumentForCutting::PrintLoadLabels(const LoadLabelSource& source, bool logFailures,
                                        const LabelJobs& jobs) {
    CKerfpilotDoc& document = document_;
    // The context gets this log function only when logFailures is set; otherwise it holds none.
    auto log = [&document](const std::string& line) { document.WriteLog(line, 0); };
    const LabelOutputContext context{
        document.PrintSettings,
        document.LabelTemplate.Template,
        document.PrinterCodes,
        document.DownloadActive,
        {document.LabelFirstSheet, document.LabelEndSheet},
        document.AppFolder,
        document.AppFolder / kLabelPrinterLibraryName,
        logFailures ? std::function<void(const std::string&)>(log) : nullptr,
        jobs,
        labelJobRunner_,
    };
    return ::PrintLoadLabels(context, source);
}
