/*
 * Supplies the plan tree's right-click menus and the file work behind them. ChooseTreeMenu picks a
 * drop-down from what was hit, TreeMenuEntries gives its items and GreyedCommands the ones to
 * disable. The file helpers treat a pattern and its ".lab" companion as a pair: paste and delete
 * act on the pattern first and touch the companion only after that succeeds, ignoring the
 * companion's result. PathInFolder resolves names without ASCII case, so a pasted or imported file
 * replaces an existing one spelled differently instead of adding a second.
 */
#include "kerfpilot/editor/plantreemenu.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "kerfpilot/base/messageformat.h"
#include "kerfpilot/pattern/patternfile.h"
#include "platform/text/files.h"
#include "platform/text/strings.h"

namespace {

using namespace tree_command;

// Entries with command 0 and empty text are separators. The arrays are static, so the spans that
// TreeMenuEntries returns stay valid for the program's life.
constexpr TreeMenuEntry kBlankMenu[] = {{kPlanNew, "新建计划"}, {kDeleteAll, "删除全部"}};
constexpr TreeMenuEntry kPlanMenu[] = {{kPatternNew, "新建图案"},
                                       {kPlanImportList, "导入工件清单"},
                                       {kPlanImportPatterns, "导入外部图案"},
                                       {kPatternPaste, "粘贴图案"},
                                       {0, ""},
                                       {kPlanDelete, "删除计划"},
                                       {kPlanRename, "重命名"},
                                       {0, ""},
                                       {kPlanClearProgress, "清除加工信息"}};
constexpr TreeMenuEntry kPatternMenu[] = {{kPatternSave, "保存图案"},
                                          {kPatternClear, "清除图案内容"},
                                          {0, ""},
                                          {kPatternCut, "剪切"},
                                          {kPatternCopy, "拷贝"},
                                          {kPatternDelete, "删除"},
                                          {kPatternRename, "重命名"},
                                          {kPatternExportCsv, "导出..."},
                                          {0, ""},
                                          {kPatternClearProgress, "清除加工信息"}};

}  // namespace

// TreeMenu::None and any value outside the enum fall through to an empty span.
std::span<const TreeMenuEntry> TreeMenuEntries(TreeMenu menu) {
    switch (menu) {
        case TreeMenu::Blank:
            return kBlankMenu;
        case TreeMenu::Plan:
            return kPlanMenu;
        case TreeMenu::OpenPattern:
            return kPatternMenu;
        case TreeMenu::None:
            break;
    }
    return {};
}

// A right click on a plan other than the selected one, or on a pattern other than the open one,
// shows no menu.
TreeMenu ChooseTreeMenu(TreeHit hit, bool isSelectedPlan, bool isOpenPattern) {
    switch (hit) {
        case TreeHit::Nothing:
            return TreeMenu::Blank;
        case TreeHit::Plan:
            return isSelectedPlan ? TreeMenu::Plan : TreeMenu::None;
        case TreeHit::Pattern:
            return isOpenPattern ? TreeMenu::OpenPattern : TreeMenu::None;
    }
    return TreeMenu::None;
}

std::vector<int> GreyedCommands(TreeMenu menu, bool clipboardFull, bool importListOffered) {
    std::vector<int> greyed;
    // Only the plan drop-down holds commands that can be greyed.
    if (menu != TreeMenu::Plan) {
        return greyed;
    }
    if (!importListOffered) {
        greyed.push_back(tree_command::kPlanImportList);
    }
    if (!clipboardFull) {
        greyed.push_back(tree_command::kPatternPaste);
    }
    return greyed;
}

std::filesystem::path CompanionPath(const std::filesystem::path& pattern) {
    const std::string name = pattern.filename().string();
    // On a name without '.', rfind gives npos and substr keeps the whole name: "a.b.ncp" becomes
    // "a.b.lab" and "list" becomes "list.lab".
    return pattern.parent_path() / (name.substr(0, name.rfind('.')) + ".lab");
}

std::filesystem::path PathInFolder(const std::filesystem::path& folder, const std::string& name) {
    const std::string upper = text::UpperAscii(name);
    std::error_code error;
    // The first entry that matches once upper-cased wins, in directory order; an unreadable folder
    // falls through to folder / name.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (text::UpperAscii(entry.path().filename().string()) == upper) {
            return entry.path();
        }
    }
    return folder / name;
}

namespace {

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    // An error, such as a missing target, counts as not the same file, so the copy goes ahead.
    return std::filesystem::equivalent(a, b, error);
}

// Copies the file over the target, or moves it for a cut; false when the file is not where it
// should be afterwards.
bool CopyOrMove(const std::filesystem::path& source, const std::filesystem::path& target,
                ClipMode mode, std::error_code& error) {
    // A paste onto the source itself is refused with file_exists before any copy, so a cut never
    // removes the only copy.
    if (SameFile(source, target)) {
        error = std::make_error_code(std::errc::file_exists);
        return false;
    }
    if (!files::CopyFileReplacing(source, target)) {
        // The reason is taken from errno as CopyFileReplacing left it.
        error = std::error_code(errno, std::generic_category());
        return false;
    }
    // For a cut, the answer is the removal's result; a copy is done once the copy succeeds.
    return mode != ClipMode::Cut || std::filesystem::remove(source, error);
}

}  // namespace

bool PastePatternFile(const std::filesystem::path& source, const std::filesystem::path& target,
                      ClipMode mode, std::error_code* why) {
    std::error_code error;
    // ClipMode::None means an empty clipboard; it fails, and why receives an empty error code.
    if (mode == ClipMode::None || !CopyOrMove(source, target, mode, error)) {
        if (why) {
            *why = error;
        }
        return false;
    }
    // The companion is looked for beside the source and placed under the target's stem, matched
    // without case in the target folder. Its CopyOrMove result is not checked, so the paste
    // reports success on the pattern alone.
    const std::filesystem::path companion = CompanionPath(source);
    if (std::filesystem::exists(companion, error)) {
        CopyOrMove(companion,
                   PathInFolder(target.parent_path(), CompanionPath(target).filename().string()),
                   mode, error);
    }
    return true;
}

std::string PatternOpenFailureText(const std::filesystem::path& pattern) {
    std::string bytes;
    // An empty path counts as unreadable. A file whose bytes can be read was refused by the
    // pattern reader and gets the first message; otherwise it gets the second.
    const bool readable = !pattern.empty() && files::ReadWholeFile(pattern, bytes);
    return (readable ? "图案文件已损坏，无法打开：" : "图案文件无法读取：") + pattern.string();
}

bool DeletePatternFile(const std::filesystem::path& pattern, std::error_code* why) {
    std::error_code error;
    // remove returns false with no error when the file was already gone; that case is reported as
    // no_such_file_or_directory.
    if (!std::filesystem::remove(pattern, error)) {
        if (why) {
            *why = error ? error : std::make_error_code(std::errc::no_such_file_or_directory);
        }
        return false;
    }
    // The companion may not exist; its result is ignored.
    std::filesystem::remove(CompanionPath(pattern), error);
    return true;
}

std::optional<int> ResetRemainingCount(const std::filesystem::path& pattern) {
    const auto counts = ReadPatternCounts(pattern);
    // Remaining is set to Planned: planned 10 with remaining 3 becomes 10 and 10, and 10 is
    // returned. A failed read or write gives nullopt.
    if (!counts || !WriteRemainingCount(pattern, counts->Planned)) {
        return std::nullopt;
    }
    return counts->Planned;
}

void ResetPlanRemainingCounts(const std::filesystem::path& planFolder) {
    // Failures on single files are ignored, so one bad file does not stop the rest.
    for (const PatternFileEntry& entry : ListPatternFiles(planFolder)) {
        ResetRemainingCount(entry.Path);
    }
}

std::filesystem::path ImportTargetPath(const std::filesystem::path& planFolder,
                                       const std::filesystem::path& textFile) {
    const std::string name = textFile.filename().string();
    // "Cut List.txt" becomes "Cut List.ncp", or "CUT LIST.NCP" when the plan already holds that
    // file, so the import replaces it.
    return PathInFolder(planFolder, name.substr(0, name.rfind('.')) + ".ncp");
}

std::string ImportFailure(const std::filesystem::path& file, const std::string& reason) {
    return file.string() + "：" + reason;
}

ImportReport MakeImportReport(const ImportReportTexts& texts, int tried, int replaced,
                              const std::vector<std::string>& failures) {
    // The succeeded count is derived, not counted: 5 tried with 2 failure lines gives 5, 3 and 2.
    // The ints are widened to long long for FormatMessage.
    const long long failed = static_cast<long long>(failures.size());
    ImportReport report;
    report.Text = FormatMessage(texts.Summary, kImportSummary,
                                {static_cast<long long>(tried), tried - failed, failed});
    if (replaced > 0) {
        report.Text +=
            FormatMessage(texts.Replaced, kImportReplaced, {static_cast<long long>(replaced)});
    }
    // Without failures, the whole text is a single log line.
    if (failures.empty()) {
        report.LogLines.push_back(report.Text);
        return report;
    }
    report.Text += texts.FailedHeading;
    // With failures, the first log line is the text up to the heading; each failure then becomes
    // its own log line and a new line of the text.
    report.LogLines.push_back(report.Text);
    for (const std::string& failure : failures) {
        report.Text += "\n" + failure;
        report.LogLines.push_back(failure);
    }
    return report;
}
