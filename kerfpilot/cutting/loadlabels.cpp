/*
 * Writes a group's labels for one load, either as size rows added to a text file for an outside
 * label program or as part records sent to the label printer, as the print mode says.
 * PrintLoadLabels is the way in. Both paths read the group's entries from the job's label texts
 * and order them by sheet or by part, as the Collate setting says. A printer job may run through
 * the context's runner on another thread; its log lines are said afterward on the caller's thread.
 */
#include "kerfpilot/cutting/loadlabels.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>

#include "kerfpilot/base/fileerrortext.h"
#include "kerfpilot/cutting/labelprinterjob.h"
#include "kerfpilot/pattern/patternboard.h"
#include "platform/text/encoding.h"
#include "platform/text/files.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

namespace {

constexpr char kLabelFileFolder[] = "QLprint";

// The blank-separated entries after the "CODE:" or "SIZE:" head of a group's label text.
std::vector<std::string> LabelTextEntries(std::string_view labelText) {
    // Only what follows the first colon counts, so text with no colon has no entries. Runs of
    // blanks leave empty pieces, which are dropped: "CODE: A1  B2" gives A1 and B2.
    std::string_view rest = text::Trim(labelText);
    const auto colon = rest.find(':');
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    std::vector<std::string> entries;
    while (!rest.empty()) {
        const auto blank = rest.find(' ');
        const std::string_view entry = rest.substr(0, blank);
        if (!entry.empty()) {
            entries.emplace_back(entry);
        }
        rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
    }
    return entries;
}

// A group's label text; none for a group the job does not hold.
std::string_view GroupText(const std::vector<std::string>& texts, int group) {
    // A group out of range gives an empty view, hence no entries and no labels.
    return group >= 0 && group < std::ssize(texts) ? texts[group] : std::string_view{};
}

// "length<TAB>width" of each part the group cuts.
std::vector<std::string> GroupSizes(const LoadLabelSource& source) {
    std::vector<std::string> sizes =
        LabelTextEntries(GroupText(source.Job.sizeTexts, source.Group));
    for (std::string& size : sizes) {
        std::replace(size.begin(), size.end(), ',', '\t');
    }
    return sizes;
}

// "code," of each labelled part the group cuts.
std::vector<std::string> GroupCodes(const LoadLabelSource& source) {
    std::vector<std::string> codes;
    for (std::string& code : LabelTextEntries(GroupText(source.Job.codeTexts, source.Group))) {
        // The unnamed-board code gets no label. The comma makes the code a whole first field in
        // the prefix match, so A1 does not take the records of A12.
        if (code != kUnnamedBoardCode) {
            codes.push_back(code + ',');
        }
    }
    return codes;
}

std::string Header(const LoadLabelSource& source) {
    // Example: 10 planned and 4 remaining give Finished 6. Only a new file gets this header.
    const int finished = source.PlannedQuantity - source.RemainingQuantity;
    return "Plan name\t" + source.PlanName + "\r\n" + "Partern\t\t" + source.PatternName + "\r\n" +
           text::FormatC("Total number\t\t%d\r\n", source.PlannedQuantity) +
           text::FormatC("Singel\t\t\t%d\r\n", source.Job.sheetsPerLoad) +
           text::FormatC("Finished\t\t%d\r\n", finished) +
           text::FormatC("Unfinished\t\t%d\r\n", source.RemainingQuantity) +
           "Cutting size\t\t\r\n" + "NO.\tLength\tWidth\t\r\n";
}

// Visits (sheet, item) pairs. Collated: sheet by sheet, all items each time; else item by item,
// each for all sheets in a row.
template <typename Visit>
void InLoadOrder(int sheets, std::size_t items, bool collate, Visit visit) {
    // Visit always gets (sheet, item), and a negative sheet count visits nothing. With 2 sheets
    // and 3 items, collated runs (0,0) (0,1) (0,2) (1,0)..., uncollated runs (0,0) (1,0) (0,1)
    // (1,1)...
    const std::size_t sheetCount = static_cast<std::size_t>(std::max(sheets, 0));
    const std::size_t outer = collate ? sheetCount : items;
    const std::size_t inner = collate ? items : sheetCount;
    for (std::size_t i = 0; i < outer; ++i) {
        for (std::size_t j = 0; j < inner; ++j) {
            collate ? visit(i, j) : visit(j, i);
        }
    }
}

std::string SizeRows(const std::vector<std::string>& sizes, int sheets, bool collate) {
    std::string rows;
    InLoadOrder(sheets, sizes.size(), collate, [&](std::size_t, std::size_t size) {
        // The number is the size's place in the group, not a running count: with 2 sheets and 2
        // sizes, collated rows read 1 2 1 2 and uncollated rows read 1 1 2 2.
        rows += text::FormatC("%zu\t", size + 1) + sizes[size] + "\r\n";
    });
    return rows;
}

int WriteLabelTextFile(const LabelOutputContext& context, const LoadLabelSource& source) {
    const std::vector<std::string> sizes = GroupSizes(source);
    if (sizes.empty()) {
        return 0;
    }
    // The comparison is lexical. A pattern name holding a separator or .. moves the parent away
    // from this folder, and then the load writes nothing.
    const std::filesystem::path folder = context.ProgramFolder / kLabelFileFolder;
    const std::filesystem::path path =
        LabelTextFilePath(context.ProgramFolder, source.PatternName, source.Group);
    // A pattern name never leads the file out of the label folder.
    if (path.parent_path() != folder) {
        return 0;
    }
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    // The block goes in whole or not at all: the file is rewritten beside itself and renamed
    // over, so a stop or a crash during output never leaves half a block behind.
    std::string bytes;
    // An existing file is read and rewritten whole with the new block after it. Its bytes stay as
    // they are; only the new block is turned into the code page.
    const bool appending = std::filesystem::exists(path, ignored);
    std::string block = appending ? std::string() : Header(source);
    block += SizeRows(sizes, source.Job.sheetsPerLoad, context.Settings.Collate != 0);
    if ((appending && !files::ReadWholeFile(path, bytes)) ||
        !files::ReplaceFile(path, bytes + text::Utf8ToCodePage(block))) {
        const std::error_code error(errno, std::generic_category());
        if (context.Log) {
            context.Log(FileFailureLine("标签打印失败：标签文件未能写入：", path, error));
        }
        return kLabelsNotOut;
    }
    return 1;
}

// The label texts of the load that belong to the group's parts: one per part and sheet.
std::vector<std::string> LoadRecords(const std::vector<std::string>& codes,
                                     std::span<const LayerRecord> layers,
                                     const std::vector<std::int32_t>& sheetLayers,
                                     LoadSheets sheets, bool collate) {
    std::vector<const LayerRecord*> sheetLayer;
    // Slot 0 is sheet First, clamped to 0. A sheet with no layer entry, or one naming a layer
    // outside the list, gets a null slot: it adds no records but keeps its place in the order.
    for (int sheet = std::max(sheets.First, 0); sheet < sheets.End; ++sheet) {
        const std::int32_t layer = sheet < std::ssize(sheetLayers) ? sheetLayers[sheet] : -1;
        sheetLayer.push_back(layer >= 0 && layer < std::ssize(layers) ? &layers[layer] : nullptr);
    }
    std::vector<std::string> records;
    const auto addRecordsOf = [&](std::size_t sheet, std::size_t code) {
        if (sheetLayer[sheet] == nullptr) {
            return;
        }
        for (const std::string& text : sheetLayer[sheet]->Entries) {
            if (text.starts_with(codes[code])) {
                records.push_back(text);
            }
        }
    };
    // Collated, with codes A1 and B2 on two sheets: sheet 0's A1 records, then its B2 records,
    // then sheet 1's. Uncollated: all A1 records sheet by sheet, then all B2 records.
    InLoadOrder(static_cast<int>(sheetLayer.size()), codes.size(), collate, addRecordsOf);
    return records;
}

bool HasBoundItem(const CPrintTemplate& layout) {
    return std::any_of(layout.Items.begin(), layout.Items.end(), [](const CLabelItem& item) {
        return (item.Kind == ItemKind::DynamicText || item.Kind == ItemKind::Barcode) &&
               item.FieldIndex >= 0;
    });
}

// A group without part labels (no labelled part, or none with a label text) has nothing to
// print: no printer is opened for it. Part labels without a template that takes their values
// cannot be printed.
int PrintOnLabelPrinter(const LabelOutputContext& context, const LoadLabelSource& source) {
    const LoadSheets sheets = source.Screen == LabelScreen::Cutting
                                  ? context.CuttingLoad
                                  : source.OwedLoad.value_or(CurrentLoadSheets(source.Job));
    const std::vector<std::string> records =
        LoadRecords(GroupCodes(source), source.Layers, source.Job.sheetLayers, sheets,
                    context.Settings.Collate != 0);
    // A record holding only its code has no values. When no record has any, nothing is printed, no
    // printer opens, and the template check below is skipped.
    if (std::none_of(records.begin(), records.end(),
                     [](const std::string& record) { return !RecordValues(record).empty(); })) {
        return 0;
    }
    if (!HasBoundItem(context.Template)) {
        if (context.Log) {
            context.Log("标签打印失败：标签模板没有填入标签数据的文本或条码");
        }
        return kLabelsNotOut;
    }
    return PrintLabelRecords(context, records);
}

int RunPrinterJob(const LabelOutputContext& context, const LoadLabelSource& source) {
    if (!context.RunPrinterJob) {
        return PrintOnLabelPrinter(context, source);
    }
    std::vector<std::string> lines;
    LabelOutputContext elsewhere = context;
    if (context.Log) {
        // The job's lines are gathered here instead of logged, so Log runs only on the calling
        // thread. Without a caller's Log, the copy logs nothing.
        elsewhere.Log = [&lines](const std::string& line) { lines.push_back(line); };
    }
    // The job holds elsewhere, source and lines by reference, so the runner must have ended the
    // job before it returns.
    const int printed = context.RunPrinterJob(
        [&elsewhere, &source] { return PrintOnLabelPrinter(elsewhere, source); });
    for (const std::string& line : lines) {
        context.Log(line);
    }
    return printed;
}

}  // namespace

std::string LoadJobTitle(const std::string& patternName, int group, LoadSheets sheets,
                         std::time_t when) {
    std::string title =
        patternName + text::FormatC(" 第%d组 第%d-%d块板 %lld", group + 1, sheets.First + 1,
                                    sheets.End, static_cast<long long>(when));
    // Control bytes, newlines and tabs among them, become '_' so the title stays on one line. The
    // bytes of multibyte text lie outside 0 to 31 and pass unchanged.
    std::replace_if(
        title.begin(), title.end(), [](char c) { return c >= 0 && c < ' '; }, '_');
    return title;
}

std::filesystem::path LabelTextFilePath(const std::filesystem::path& programFolder,
                                        const std::string& patternName, int group) {
    return programFolder / kLabelFileFolder /
           (patternName + text::FormatC("_Prn%d.txt", group + 1));
}

std::int64_t LabelTextFileSize(const std::filesystem::path& programFolder,
                               const std::string& patternName, int group) {
    const std::filesystem::path folder = programFolder / kLabelFileFolder;
    std::error_code error;
    // The folder is made first, as the output would make it. A folder that cannot be had therefore
    // gives -1, not the 0 of a missing file.
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error)) {
        return -1;
    }
    const std::filesystem::path path = LabelTextFilePath(programFolder, patternName, group);
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // Only a plain not-found gives 0. A status that failed in any other way has no regular type
    // and falls to -1 below.
    if (status.type() == std::filesystem::file_type::not_found) {
        return 0;
    }
    if (!std::filesystem::is_regular_file(status)) {
        return -1;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? -1 : static_cast<std::int64_t>(size);
}

int PrintLoadLabels(const LabelOutputContext& context, const LoadLabelSource& source) {
    // Labels off, and a simulation during a download, both give 0 before any file or printer is
    // touched.
    if (context.Settings.PrintMode == PrintSettings::kNoLabels) {
        return 0;
    }
    if (source.Screen == LabelScreen::Simulation && context.DownloadActive != 0) {
        return 0;
    }
    if (context.Settings.PrintMode == PrintSettings::kLabelTextFiles) {
        return WriteLabelTextFile(context, source);
    }
    return RunPrinterJob(context, source);
}
