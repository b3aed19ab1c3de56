/*
 * Handles the nesting screen's console commands. A static table maps each word to a lambda that
 * reaches this object through the editor's Nesting() pointer; the constructor installs that table
 * with the common commands after it, and the destructor puts back the common table. ADD, CLR and
 * cell edits keep rows_, the list's text rows, in step with the job's pending boards. OPT and EOPT
 * run the job pass after pass, each layout applied to the open pattern and written out: the first
 * into the open pattern's file, later ones under numbered names. Each way a run can end reports,
 * rebuilds the rows and refreshes the plan tree.
 */
#include "kerfpilot/editor/nestingcommands.h"

#include <algorithm>

#include "kerfpilot/base/fileerrortext.h"
#include "kerfpilot/controls/keypadentry.h"
#include "kerfpilot/editor/consolebuffer.h"
#include "kerfpilot/editor/names.h"
#include "kerfpilot/pattern/patternboard.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "platform/text/numbers.h"

namespace {

// Upper bound of a trim width accepted by SETT.
constexpr double kMostTrim = 1000.0;

// Message indices of the nesting screen's language texts.
constexpr int kAddedMessage = 6;
constexpr int kQuantityChangedMessage = 7;
constexpr int kNoRoomMessage = 11;
constexpr int kZeroQuantityMessage = 12;
constexpr int kNoWidthMessage = 13;
constexpr int kNoLengthMessage = 14;
constexpr int kOptRefusedMessage = 15;  // then the summary and the failure; EOPT's from 18
constexpr int kEoptRefusedMessage = 18;
constexpr int kEoptFailedMessage = 20;
constexpr int kTrimSetMessage = 22;
constexpr int kTrimExtraMessage = 23;
constexpr int kNoTrimMessage = 24;

constexpr char kHasCuts[] = "当前图案中已存在切割信息！清除后继续！";
constexpr char kAllPlaced[] = "所有工件均已处理！\n共需要%d块板，板材平均利用率:%.1f%%%%";
constexpr char kOptFailed[] = "部分待排板尺寸超限";
constexpr char kEoptFailed[] = "切割线生成失败！";
constexpr char kNotWritten[] = "图案文件无法写入：%s，原因：%s";
constexpr char kWrittenSoFar[] = "已写入%d个图案文件，共%d块板";
constexpr char kTooMany[] = "待排板数量不能超过%d！";
constexpr char kNestingTitle[] = "排料";
constexpr char kNestingProgress[] = "已写入%d个图案文件，待排板%lld块";
constexpr char kNestingCancelled[] = "排料已取消，未排的板仍在待排板列表中";
// OnCellChanged uses the rebuild's answer both as a message index and as an index here, so it
// relies on answers from 0 to 2.
constexpr const char* kRebuildAnswers[] = {"数据越界", "数据格式非法", "数据已经更新"};

// The entry that an add inserted: the list is the one before with it at its place by area.
const PendingBoard& AddedEntry(const std::vector<PendingBoard>& before,
                               const std::vector<PendingBoard>& after) {
    // Walks both lists while their entries agree; the first difference is the inserted entry. If
    // the whole of before matches, the entry was appended at the end. Example: before [A, C],
    // after [A, B, C] gives B.
    std::size_t i = 0;
    while (i < before.size() && before[i].Name == after[i].Name &&
           before[i].Length == after[i].Length && before[i].Width == after[i].Width) {
        ++i;
    }
    return after[i];
}

// Each row pairs a console word with a handler that calls this object through the editor's
// Nesting() pointer.
const CommandRow kNestingRows[] = {
    {"ADD", false, true,
     [](PatternEditor& e, const CommandArgs& a) { return e.Nesting()->AddCommand(a); }},
    {"OPT", false, false,
     [](PatternEditor& e, const CommandArgs&) { return e.Nesting()->NestCommand(RunKind::Opt); }},
    {"EOPT", false, false,
     [](PatternEditor& e, const CommandArgs&) { return e.Nesting()->NestCommand(RunKind::Eopt); }},
    {"CLR", false, false,
     [](PatternEditor& e, const CommandArgs&) { return e.Nesting()->ClearCommand(); }},
    {"SETT", false, true,
     [](PatternEditor& e, const CommandArgs& a) { return e.Nesting()->TrimCommand(a); }},
};

}  // namespace

// What an OPT or EOPT has written so far.
struct NestingCommands::NestRun {
    std::filesystem::path StartPath;  // the open pattern's file, which takes the first sheet
    std::vector<std::filesystem::path> Written;
    int Sheets = 0;  // the written layouts' repeat counts
    float UtilisationSum = 0.0f;
};

NestingCommands::NestingCommands(CKerfpilotDoc& document, NestingJob& job,
                                 NestingScreenPort& screen, PatternEditor& editor)
    : document_(document), job_(job), screen_(screen), editor_(editor) {
    // Both the table and the pointer must be set before the nesting words can be run.
    editor_.SetCommands(ScreenCommands());
    editor_.SetNestingCommands(this);
}

NestingCommands::~NestingCommands() {
    // The common table goes back first, so no nesting word stays reachable through a cleared
    // pointer.
    editor_.SetCommands(PatternEditor::CommonCommands());
    editor_.SetNestingCommands(nullptr);
}

std::span<const CommandRow> NestingCommands::ScreenCommands() {
    // Built once on first use; being static, it keeps the returned span valid for the rest of the
    // program.
    static const std::vector<CommandRow> kRows = [] {
        std::vector<CommandRow> rows(std::begin(kNestingRows), std::end(kNestingRows));
        const auto common = PatternEditor::CommonCommands();
        rows.insert(rows.end(), common.begin(), common.end());
        return rows;
    }();
    return kRows;
}

void NestingCommands::Print(int index, std::string_view builtIn,
                            const std::vector<FormatArg>& args) {
    screen_.PrintMessage(index, builtIn, args);
}

bool NestingCommands::AddCommand(const CommandArgs& args) {
    double length = 0.0;
    double width = 0.0;
    // Every error here prints its message and still returns true.
    if (args.empty() || !ParseDouble(args[0], length)) {
        Print(kNoLengthMessage, "命令错误，缺少板长度数据");
        return true;
    }
    if (args.size() < 2 || !ParseDouble(args[1], width)) {
        Print(kNoWidthMessage, "命令错误，缺少板宽度信息");
        return true;
    }
    int quantity = 1;
    std::string name;
    // The name is read only when the third argument parses as an integer and a fourth one exists.
    if (args.size() > 2 && ParseInt(args[2], quantity) && args.size() > 3) {
        name = PendingName(args[3]);
    }
    if (quantity == 0) {
        Print(kZeroQuantityMessage, "所添加待排板数量为0，待排板列表未改变！");
        return true;
    }
    // As many as a cutting list may ask for: a slip of the finger must not nest for minutes.
    if (quantity > kMaxPatternCount) {
        screen_.PrintLine(text::FormatC(kTooMany, kMaxPatternCount));
        return true;
    }
    PendingBoard board;
    board.Set(length, width, quantity, name.empty() ? "NONE" : name);
    // Any nonzero answer from the fit check is taken as a refusal.
    if (job_.CheckFitsSheet(board) != 0) {
        Print(kNoRoomMessage, "待添加板长度宽度或面积无法排入！");
        return true;
    }
    // The copy from before the add lets AddedEntry find where the job placed the new board.
    const std::vector<PendingBoard> before = job_.Pending;
    // A 0 from AddPending is handled as a merge into an existing entry, so a row's quantity is
    // raised instead of a new row being added.
    if (job_.AddPending(board) == 0) {
        UpdateMergedRow(board);
        return true;
    }
    // The row shows the name the job gave, so that an edit rebuilds the board under it.
    rows_.push_back(MakePendingRow(AddedEntry(before, job_.Pending)));
    screen_.ShowPendingRows();
    Print(kAddedMessage, "1种待排板已经添加！");
    return true;
}

void NestingCommands::UpdateMergedRow(const PendingBoard& added) {
    const std::string name = PendingName(added.Name);
    for (PendingRow& row : rows_) {
        PendingBoard shown;
        // A row matches only when its cells read as a board of the same size and its name reads
        // the same as the added one; unreadable rows are skipped.
        if (!ReadPendingRow(row, shown) || !SamePendingSize(added.Length, added.Width, shown) ||
            PendingName(row.Cells[PendingRow::kName]) != name) {
            continue;
        }
        row.Cells[PendingRow::kQuantity] =
            text::FormatC("%d", SaturatedSum(shown.Quantity, added.Quantity));
        screen_.ShowPendingRows();
        Print(kQuantityChangedMessage, "待排板数量已修改！");
        return;
    }
    // When no row matches, the rows stay as they are and only an empty line is printed.
    screen_.PrintLine("");
}

bool NestingCommands::ClearCommand() {
    job_.ClearPending();
    rows_.clear();
    screen_.ShowPendingRows();
    return true;
}

bool NestingCommands::TrimCommand(const CommandArgs& args) {
    double width = 0.0;
    // A trim beyond any sheet, or below 0, would leave the nesting no room or more than a sheet.
    if (args.empty() || !ParseDouble(args[0], width) || !(width >= 0.0 && width <= kMostTrim)) {
        Print(kNoTrimMessage, "命令错误，缺少裁边距离数据");
        return true;
    }
    if (args.size() > 1) {
        Print(kTrimExtraMessage, "命令错误：多余信息错误");
        return true;
    }
    // One width sets the pattern's trim and both of the job's trims.
    document_.Pattern.Trim = job_.Trim = job_.SecondTrim = width;
    Print(kTrimSetMessage, "完成修改裁边宽度：%.1lf", {width});
    return true;
}

int NestingCommands::ApplyNestingResult() {
    if (!document_.PatternOpen || job_.Boards.empty()) {
        return 0;
    }
    PatternModel& pattern = document_.Pattern;
    // BoardCount is kept equal to the number of boards copied.
    pattern.Boards = job_.Boards;
    pattern.BoardCount = static_cast<std::int32_t>(pattern.Boards.size());
    pattern.Kerf = job_.Kerf;
    pattern.SheetLength = job_.SheetLength;
    pattern.SheetWidth = job_.SheetWidth;
    pattern.Utilisation = job_.UsedArea;
    pattern.CurrentBoard = 0;
    pattern.PlannedCount = pattern.RemainingCount = job_.RepeatCount;
    // The history is reset and then given this layout, so undo cannot go back past it.
    pattern.ResetUndo();
    pattern.PushUndoState();
    pattern.Modified = 1;
    return 1;
}

bool NestingCommands::NestCommand(RunKind kind) {
    const bool eopt = kind == RunKind::Eopt;
    const PatternModel& pattern = document_.Pattern;
    // The refusal is decided by the cuts of the first board, the sheet.
    if (!pattern.Boards.empty() && pattern.Boards.front().CutCount > 0) {
        Print(eopt ? kEoptRefusedMessage : kOptRefusedMessage, kHasCuts);
        return false;
    }
    const auto progress = screen_.StartWork(kNestingTitle);
    // Taken before any pass, so the progress can show the number of boards placed out of this
    // total.
    const long long total = PendingQuantity(job_);
    NestRun run;
    run.StartPath = document_.PatternPath;
    std::string baseName = document_.PatternName;
    RunResult result = RunResult::NothingPending;
    do {
        // Saved on each pass so that a failed write can put back that pass's boards.
        const std::vector<PendingBoard> pendingBefore = job_.Pending;
        job_.Reset();
        result = eopt ? job_.RunEopt() : job_.RunOpt();
        // Any other result, NothingPending included, ends the loop and is reported as not placed.
        if (result != RunResult::BoardsLeft && result != RunResult::AllPlaced) {
            break;
        }
        // A further sheet takes its name only now that it has a layout, so that a run placing
        // nothing leaves no name taken and no bare sheet behind.
        if (!run.Written.empty()) {
            // The first pass writes into the open pattern's own path; only later passes take
            // numbered names.
            TakeNextSheetName(baseName, kind);
        }
        ApplyNestingResult();
        if (std::error_code error; !document_.WritePattern(&error)) {
            job_.Pending = pendingBefore;
            ReportWriteFailure(run, error);
            return true;
        }
        run.Written.push_back(document_.PatternPath);
        // Utilisation is weighted by repeat count. A layout used twice at 0.8 and one used once at
        // 0.5 give a sum of 2.1 over 3 sheets, which is 70 percent.
        run.Sheets += pattern.PlannedCount;
        run.UtilisationSum += static_cast<float>(pattern.PlannedCount) * pattern.Utilisation;
        const long long left = PendingQuantity(job_);
        // Progress is asked only while boards are left, so the final pass cannot be cancelled.
        if (result == RunResult::BoardsLeft &&
            !progress->Update(
                total - left, total,
                text::FormatC(kNestingProgress, static_cast<int>(run.Written.size()), left))) {
            ReportCancelled(run);
            return true;
        }
    } while (result == RunResult::BoardsLeft);
    if (result == RunResult::AllPlaced) {
        ReportAllPlaced(run, kind, baseName);
    } else {
        ReportNotPlaced(run, kind);
    }
    return true;
}

void NestingCommands::TakeNextSheetName(std::string& baseName, RunKind kind) {
    // The plan folder is listed again on each call, so the file written last is seen as taken.
    const std::filesystem::path folder = document_.NCDataRoot / document_.PlanName;
    // Upper-cases baseName in place, and later passes and the final report keep that upper-cased
    // base.
    const std::string name = MakeUniquePatternName(folder, baseName);
    document_.PatternName = name;
    // Listings are upper-cased, so a file ending .ncp blocks a number just as one ending .NCP
    // does.
    document_.PatternPath = folder / (name + (kind == RunKind::Eopt ? ".ncp" : ".NCP"));
}

void NestingCommands::ReportWriteFailure(const NestRun& run, const std::error_code& error) {
    const std::string failed = text::FormatC(kNotWritten, document_.PatternPath.string().c_str(),
                                             FileErrorText(error).c_str());
    document_.WriteLog(failed, 1);
    screen_.PrintLine(failed);
    // The sheet that failed is pending again, so the open pattern goes back to the last file
    // written, or to a bare sheet when that cannot be read: its layout must not be saved later.
    if (!document_.ReadPattern(run.Written.empty() ? run.StartPath : run.Written.back())) {
        PatternModel& pattern = document_.Pattern;
        pattern.ResetToSheet();
        pattern.ResetUndo();
        pattern.PushUndoState();
    }
    ReportWritten(run);
    RefillRows();
    screen_.RefreshPlanTree();
}

void NestingCommands::ReportAllPlaced(const NestRun& run, RunKind kind,
                                      const std::string& baseName) {
    // The summary text follows each refusal message: 16 for OPT and 19 for EOPT.
    const int index = (kind == RunKind::Eopt ? kEoptRefusedMessage : kOptRefusedMessage) + 1;
    // The floor of 1 keeps the mean from dividing by zero.
    const int sheets = std::max(run.Sheets, 1);
    const float mean = run.UtilisationSum / static_cast<float>(sheets) * 100.0f;
    // Formatted first and printed as a format again, so that the built-in "%%%%" shows as "%".
    const std::string format = ExpandLineEscapes(screen_.MessageText(index, kAllPlaced));
    screen_.PrintFormatted(FormatMessage(
        format, kAllPlaced, {static_cast<long long>(sheets), static_cast<double>(mean)}));
    rows_.clear();
    screen_.ShowPendingRows();
    // The document's pattern name goes back to the base the numbered names were made from.
    document_.PatternName = baseName;
    screen_.RefreshPlanTree();
}

void NestingCommands::ReportNotPlaced(const NestRun& run, RunKind kind) {
    if (kind == RunKind::Eopt) {
        Print(kEoptFailedMessage, kEoptFailed);
    } else {
        // The OPT failure text sits two places after its refusal message.
        Print(kOptRefusedMessage + 2, kOptFailed);
    }
    ReportWritten(run);
    RefillRows();
    screen_.RefreshPlanTree();
}

void NestingCommands::ReportCancelled(const NestRun& run) {
    screen_.PrintLine(kNestingCancelled);
    ReportWritten(run);
    RefillRows();
    screen_.RefreshPlanTree();
}

void NestingCommands::ReportWritten(const NestRun& run) {
    if (!run.Written.empty()) {
        screen_.PrintLine(
            text::FormatC(kWrittenSoFar, static_cast<int>(run.Written.size()), run.Sheets));
    }
}

void NestingCommands::RefillRows() {
    // Rebuilt from the job, so the list shows what is still pending.
    rows_ = RowsFromJob(job_);
    screen_.ShowPendingRows();
}

int NestingCommands::OnCellChanged(int row, int column, std::string_view text) {
    // An out-of-range row or column changes no cell, but the rebuild and its message still run.
    if (row >= 0 && row < std::ssize(rows_) && column >= 0 && column < 4) {
        rows_[row].Cells[column] = std::string(text);
    }
    const int answer = RebuildPendingList(rows_, job_);
    Print(answer, kRebuildAnswers[answer]);
    screen_.FocusConsole();
    return answer;
}
