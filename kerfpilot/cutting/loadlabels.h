#pragma once
// The labels of the parts that the current group cuts from every sheet of a load: printed on the
// POSTEK label printer by the station's label template, or written to a label text file that an
// outside label program picks up.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "kerfpilot/base/printsettings.h"
#include "kerfpilot/cutting/cuttingjob.h"
#include "kerfpilot/pattern/layerrecord.h"
#include "labelsmith/printtemplate.h"

// The station's side of the label output: the document's settings, template and load state.
struct LabelOutputContext {
    const PrintSettings& Settings;
    const CPrintTemplate& Template;
    const std::vector<std::string>& PrinterCodes;  // barcode type codes by symbology
    std::int32_t DownloadActive = 0;
    LoadSheets CuttingLoad;               // the load whose first group the cutting screen has sent
    std::filesystem::path ProgramFolder;  // the label text files go to its QLprint folder
    std::filesystem::path PrinterLibrary;
    // An event-log line: why nothing came out of the printer.
    std::function<void(const std::string&)> Log;
};

enum class LabelScreen {
    Simulation,  // its own job and load; nothing while the document downloads
    Cutting,     // the document's job and the load the context holds
};

// The calling screen's side: its job, the group its cutting progress marks and its pattern.
struct LoadLabelSource {
    LabelScreen Screen = LabelScreen::Simulation;
    const CuttingJob& Job;
    int Group = 0;
    std::span<const LayerRecord> Layers;
    std::string PlanName;
    std::string PatternName;
    std::int32_t PlannedQuantity = 0;
    std::int32_t RemainingQuantity = 0;
};

// What PrintLoadLabels gives when the label text file could not be written: the labels are not
// out, and the log says why.
constexpr int kLabelFileNotWritten = -1;

// 1 when the file was written or the printer path ran (also without the printer library); 0
// when there was nothing to do; kLabelFileNotWritten.
int PrintLoadLabels(const LabelOutputContext& context, const LoadLabelSource& source);

// AppFolder/QLprint/<pattern>_Prn<group + 1>.txt
std::filesystem::path LabelTextFilePath(const std::filesystem::path& programFolder,
                                        const std::string& patternName, int group);
