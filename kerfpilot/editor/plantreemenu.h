#pragma once
// The plan tree's menu and the file work behind its commands: which drop-down a right click
// shows and what it greys, the pattern clipboard's rule, and the copy, move and delete of pattern
// files with their ".lab" companions, the cut progress reset and the import report. The screens
// turn these into tree items and message boxes.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace tree_command {
constexpr int kPlanNew = 32779;
constexpr int kDeleteAll = 32780;
constexpr int kPatternNew = 32781;
constexpr int kPlanImportList = 32782;
constexpr int kPlanDelete = 32783;
constexpr int kPlanClearProgress = 32784;
constexpr int kPatternPaste = 32785;
constexpr int kPatternSave = 32786;
constexpr int kPatternClear = 32787;
constexpr int kPatternCut = 32788;
constexpr int kPatternCopy = 32789;
constexpr int kPatternDelete = 32790;
constexpr int kPatternRename = 32791;
constexpr int kPatternExportCsv = 32792;
constexpr int kPlanRename = 32793;
constexpr int kPatternClearProgress = 32794;
constexpr int kPlanImportPatterns = 32795;
constexpr int kFirst = kPlanNew;
constexpr int kLast = kPlanImportPatterns;
}  // namespace tree_command

// The drop-downs of the tree menu, by their place in it.
enum class TreeMenu { None = -1, Blank = 0, Plan = 1, OpenPattern = 2 };

// One item of a drop-down: its command and built-in text; command 0 is a separator.
struct TreeMenuEntry {
    int Command;
    const char* Text;
};
// The items of a drop-down in menu order; none for TreeMenu::None.
std::span<const TreeMenuEntry> TreeMenuEntries(TreeMenu menu);

enum class TreeHit { Nothing, Plan, Pattern };

// A plan's drop-down only on the selected plan, a pattern's only on the open pattern.
TreeMenu ChooseTreeMenu(TreeHit hit, bool isSelectedPlan, bool isOpenPattern);

// The commands of the drop-down shown greyed: paste without a clipboard, and the cutting-list
// import where the screen offers none.
std::vector<int> GreyedCommands(TreeMenu menu, bool clipboardFull, bool importListOffered);

// Every command that runs to its end, other than cut and copy, empties the clipboard.
constexpr bool EmptiesClipboard(int command) {
    return command != tree_command::kPatternCut && command != tree_command::kPatternCopy;
}

enum class ClipMode { None = 0, Copied = 1, Cut = 2 };

// The pattern last cut or copied; the tree item of a cut stays with the screen.
struct PatternClipboard {
    std::filesystem::path Path;
    ClipMode Mode = ClipMode::None;

    void Clear() {
        Path.clear();
        Mode = ClipMode::None;
    }
};

// The pattern's path up to the last '.' of its file name, then ".lab".
std::filesystem::path CompanionPath(const std::filesystem::path& pattern);

// The folder's entry whose name equals the name without case, else folder / name: a name that
// differs from an existing one only in case means that file.
std::filesystem::path PathInFolder(const std::filesystem::path& folder, const std::string& name);

// Copies (or for a cut moves) the pattern file over the target, then its companion; a failed
// pattern step stops before the companion, so a cut never parts the two. False on that failure,
// with the system's reason in why.
bool PastePatternFile(const std::filesystem::path& source, const std::filesystem::path& target,
                      ClipMode mode, std::error_code* why = nullptr);

// What the operator is told when a pattern file could not be opened: whether it could not be
// read at all or was read and refused, and which file.
std::string PatternOpenFailureText(const std::filesystem::path& pattern);

// Deletes the pattern file, then its companion (whose result does not count).
bool DeletePatternFile(const std::filesystem::path& pattern, std::error_code* why = nullptr);

// The remaining count of a pattern file set to its planned count in place; the planned count,
// nullopt when the file cannot be opened for writing or lacks the magic.
std::optional<int> ResetRemainingCount(const std::filesystem::path& pattern);
// The same for every pattern file of the plan folder.
void ResetPlanRemainingCounts(const std::filesystem::path& planFolder);

// Where an imported text pattern goes: its file name up to the last '.' (all of a name without
// one) with ".ncp", or the plan's existing file of that name in another case.
std::filesystem::path ImportTargetPath(const std::filesystem::path& planFolder,
                                       const std::filesystem::path& textFile);

// The formats of the import report, from the screen's language file: the summary (tried,
// succeeded, failed), the replaced count and the heading of the failed files. A format whose
// conversions differ from the built-in one's falls back to it.
constexpr char kImportSummary[] =
    "导入第三方图案文件完成！\n共选择导入%d个第三方图案，%d成功，%d失败";
constexpr char kImportReplaced[] = "，%d个原有图案被替换";
constexpr char kImportFailedHeading[] = "！\n导入失败第三方图案文件如下：";
struct ImportReportTexts {
    std::string Summary = kImportSummary;
    std::string Replaced = kImportReplaced;
    std::string FailedHeading = kImportFailedHeading;
};
struct ImportReport {
    std::string Text;                   // for the console, as it stands
    std::vector<std::string> LogLines;  // for the event log, code 1
};
// One line of the report for a file that was not imported: the file and why.
std::string ImportFailure(const std::filesystem::path& file, const std::string& reason);
// failures: a line for each file not imported, as ImportFailure gives it.
ImportReport MakeImportReport(const ImportReportTexts& texts, int tried, int replaced,
                              const std::vector<std::string>& failures);
