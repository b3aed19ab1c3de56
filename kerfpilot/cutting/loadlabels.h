#pragma once
// The labels of the parts that the current group cuts from every sheet of a load: printed on the
// POSTEK label printer by the station's label template, or written to a label text file that an
// outside label program picks up.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kerfpilot/base/printsettings.h"
#include "kerfpilot/cutting/cuttingjob.h"
#include "kerfpilot/pattern/layerrecord.h"
#include "labelsmith/printtemplate.h"

// The printer jobs of a load's labels: each label's job is titled with Title and the label's
// number in the load. With SkipTaken, a label whose job the printer's queue already took is not
// printed again.
struct LabelJobs {
    std::string Title;  // empty: the library's own titles, nothing skipped
    bool SkipTaken = false;
    // The queue that owed labels were printed on: they go there alone, no other queue stands in
    // for it. Empty: the settings' printer, else the fallback.
    std::string Printer = {};
};

// Runs a printer job of a load's labels and gives its result: a window waits for it on another
// thread while it goes on repainting.
using LabelJobRunner = std::function<int(const std::function<int()>& job)>;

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
    LabelJobs Jobs = {};
    // Runs the printer's job, which may wait on the printing system; without one it runs here.
    // The job's log lines are said on this thread once it has ended.
    LabelJobRunner RunPrinterJob = nullptr;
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
    // The simulation's labels owed from an earlier load: that load's sheets, not the job's
    // current one.
    std::optional<LoadSheets> OwedLoad = std::nullopt;
};

// What PrintLoadLabels gives when the labels did not come out (the label text file could not be
// written, or the printer did not print them); the log says why.
constexpr int kLabelsNotOut = -1;
// What it gives when every label went to the printer's queue, but the queue stands stopped
// (cupsdisable -r, a printer that failed) and holds some of them: they come out by themselves
// once it takes up again and must not be printed again; they count as out. The log names the
// queue and its reason, which a run shows on its fault line until the queue takes up again.
constexpr int kLabelsHeld = 2;
// The fault line while a stopped queue holds labels.
constexpr const char* kLabelsHeldNotice = "标签打印机已停止，标签留在打印队列里，打印机恢复后打出";

// 1 when the file was written or every label went to the printer; 0 when there was nothing to
// do; kLabelsHeld; kLabelsNotOut.
int PrintLoadLabels(const LabelOutputContext& context, const LoadLabelSource& source);

// The printer jobs' title for a load's labels of a group, made at that time: unique to the load
// and to the moment its labels fell due, one line whatever the names hold.
std::string LoadJobTitle(const std::string& patternName, int group, LoadSheets sheets,
                         std::time_t when);

// AppFolder/QLprint/<pattern>_Prn<group + 1>.txt
std::filesystem::path LabelTextFilePath(const std::filesystem::path& programFolder,
                                        const std::string& patternName, int group);
// The size of that file before a load's labels are written to it: 0 when the label folder holds
// no such file (the folder made first, as the label output makes it), -1 when it cannot be known
// (the folder is no folder or cannot be read): a size that is not known never says the labels
// were written.
std::int64_t LabelTextFileSize(const std::filesystem::path& programFolder,
                               const std::string& patternName, int group);
