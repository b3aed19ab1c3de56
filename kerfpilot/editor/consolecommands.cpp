// The console command interpreter of the editor screens.

#include <algorithm>
#include <cmath>

#include "kerfpilot/controls/keypadentry.h"
#include "kerfpilot/editor/patterneditor.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "platform/text/bytecodec.h"
#include "platform/text/strings.h"

namespace {

// A board name given to MENCODE is cut to this many UTF-16 units.
constexpr std::size_t kCodeUnits = 31;

constexpr char kNoPattern[] = "请打开或新建图案后继续！";
constexpr char kUnknownCommand[] = "命令错误";
constexpr char kExtraArgument[] = "命令错误，多余命令参数";
constexpr char kCutNotAllowed[] = "命令错误：割线越界 或 板上已有另一方向割线！";
constexpr char kCutAdded[] = "%d条割线已经添加，切割宽度：%.1lf";
constexpr char kCutRefused[] = "命令错误：割线越界";
constexpr char kBadCount[] = "命令错误，切割线数量信息错误";
constexpr char kNoDistance[] = "命令错误，缺少切割距离数据";
constexpr char kTrimNotAllowed[] = "命令错误：裁边线越界或裁边下锯不是第一锯！";
constexpr char kTrimAdded[] = "%d条裁边线已添加，裁边宽度：%.1lf";
constexpr char kTrimRefused[] = "命令错误：裁边线越界或裁边下锯不是第一锯";
constexpr char kTrimExtra[] = "命令错误：多余信息错误";
constexpr char kNoTrimDistance[] = "命令错误，缺少裁边切割距离数据";

// The first message of each command in the nesting screen's numbering.
constexpr int kNoPatternMessage = 5;
// The offsets within a cut block are: +0 not allowed, +1 added, +2 refused, then the same three
// again at +3 when a count word was given, +6 bad count and +7 no distance. For example, a W
// command with a count that the model refuses to plan prints 33 + 3 = 36.
constexpr int kLengthCutMessages = 25;   // not allowed, added, refused; with a count word +3;
constexpr int kWidthCutMessages = 33;    // then bad count, no distance
constexpr int kLengthTrimMessages = 41;  // not allowed, added, refused, extra word, no distance
constexpr int kWidthTrimMessages = 46;
constexpr int kSplitMessages = 51;       // extra word, done, nothing to split
constexpr int kSelectMessages = 54;      // extra word, done, no such board, unchanged
constexpr int kNameMessages = 58;        // done, no board
constexpr int kMergeMessages = 62;       // extra word, done, refused
constexpr int kDeleteLineMessages = 65;  // extra word, done, refused, no line, no board
constexpr int kUndoMessages = 70;        // done, nothing; then redo's two
constexpr int kUnknownMessage = 74;
// The manual-layout screen's numbers of the same messages.
constexpr int kManualLayoutShift = 22;
// The manual-layout screen numbers every message kManualLayoutShift lower, except the no-pattern
// message, which is its number 2; the unknown-command message 74 there becomes 52.
constexpr int kManualLayoutNoPattern = 2;

// A distance that the model may take: a number above 0. A lone sign or point reads as 0, and a
// negative cut would enlarge the board.
std::optional<double> Distance(const CommandArgs& args) {
    double value = 0.0;
    // Only the first argument is read here; callers decide what a further word means. !(value >
    // 0.0) refuses 0 and negatives alike.
    if (args.empty() || !ParseDouble(args[0], value) || !std::isfinite(value) || !(value > 0.0)) {
        return std::nullopt;
    }
    return value;
}

// The command word's rest after a glued row's word, then the further words.
CommandArgs SplitArguments(const std::vector<std::string_view>& words, const CommandRow& row) {
    CommandArgs args;
    // For a glued row, "L500" gives "500" and then the further words. A bare "L" adds nothing of
    // its own, so "L 500" yields the same arguments.
    if (row.GluedNumber && words[0].size() > row.Word.size()) {
        args.emplace_back(words[0].substr(row.Word.size()));
    }
    for (std::size_t i = 1; i < words.size(); ++i) {
        args.emplace_back(words[i]);
    }
    return args;
}

std::vector<std::string_view> SplitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    // Only spaces separate words. A run of spaces gives no empty words, and a find that returns
    // npos is clamped to the end of the line.
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(' ', at);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(line.find(' ', start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

bool Passes(const CommandRow& row, std::string_view word) {
    // A row matches either its whole word or, when WholeWord is false, any word that begins with
    // it.
    return row.WholeWord ? word == row.Word : word.starts_with(row.Word);
}

}  // namespace

// Each row pairs a command word and two matching flags with the member that runs it. The lambdas
// capture nothing, which lets the table be a static constexpr array.
std::span<const CommandRow> PatternEditor::CommonCommands() {
    static constexpr CommandRow kRows[] = {
        {"L", false, true,
         [](PatternEditor& e, const CommandArgs& a) { return e.CutCommand(a, LengthCut); }},
        {"W", false, true,
         [](PatternEditor& e, const CommandArgs& a) { return e.CutCommand(a, WidthCut); }},
        {"TL", false, true,
         [](PatternEditor& e, const CommandArgs& a) { return e.TrimCommand(a, LengthTrim); }},
        {"TW", false, true,
         [](PatternEditor& e, const CommandArgs& a) { return e.TrimCommand(a, WidthTrim); }},
        {"D", true, false,
         [](PatternEditor& e, const CommandArgs& a) { return e.SplitCommand(a); }},
        {"S", true, false,
         [](PatternEditor& e, const CommandArgs& a) { return e.SelectCommand(a); }},
        {"ENCODE", true, false,
         [](PatternEditor& e, const CommandArgs& a) { return e.EncodeCommand(a); }},
        {"MENCODE", true, false,
         [](PatternEditor& e, const CommandArgs& a) { return e.NameCommand(a); }},
        {"MS", true, false,
         [](PatternEditor& e, const CommandArgs& a) { return e.MergeCommand(a); }},
        {"SL", true, false,
         [](PatternEditor& e, const CommandArgs& a) { return e.DeleteLineCommand(a); }},
        {"UNDO", true, false,
         [](PatternEditor& e, const CommandArgs& a) { return e.UndoCommand(a); }},
        {"REDO", true, false,
         [](PatternEditor& e, const CommandArgs& a) { return e.RedoCommand(a); }},
    };
    return kRows;
}

void PatternEditor::OnConsoleCommand(std::string_view line) {
    // The line is trimmed and upper-cased before matching, so "l 500" runs as "L 500".
    const std::string upper = text::UpperAscii(text::Trim(line));
    if (upper.empty()) {
        return;
    }
    // Without a pattern, no command runs and the screen is not redrawn.
    if (!PatternOpen()) {
        Print(kNoPatternMessage, kNoPattern);
        return;
    }
    // A held command and any preview cut end before the new command runs, so a refused command
    // leaves no stale preview on the redraw.
    commandHeld_ = false;
    document_.Pattern.ClearPreviewCut();
    const auto words = SplitWords(upper);
    bool after = true;
    // The first row in commands_ that passes wins, so a prefix row placed earlier takes every word
    // that begins with it.
    const auto row = std::find_if(commands_.begin(), commands_.end(),
                                  [&](const CommandRow& r) { return Passes(r, words[0]); });
    if (row == commands_.end()) {
        Print(kUnknownMessage, kUnknownCommand);
    } else {
        // Every command shown here returns true, so the undo buttons and the canvas are refreshed
        // after it, and after an unknown word too.
        after = row->Run(*this, SplitArguments(words, *row));
    }
    if (after) {
        ShowUndoAvailability();
        screen_.Redraw();
    }
}

void PatternEditor::Print(int index, std::string_view builtIn, const std::vector<FormatArg>& args) {
    if (variant_.ManualLayoutNumbers) {
        // Example: the trim message 46 becomes 24 on the manual-layout screen.
        index = index == kNoPatternMessage ? kManualLayoutNoPattern : index - kManualLayoutShift;
    }
    screen_.PrintMessage(index, builtIn, args);
}

void PatternEditor::ShowUndoAvailability() {
    const PatternModel& pattern = document_.Pattern;
    // Both buttons are disabled while no pattern is open.
    screen_.EnableUndoRedo(PatternOpen() && pattern.CanUndo(), PatternOpen() && pattern.CanRedo());
}

bool PatternEditor::CutCommand(const CommandArgs& args, int kind) {
    const int first = kind == LengthCut ? kLengthCutMessages : kWidthCutMessages;
    const auto distance = Distance(args);
    if (!distance) {
        // A missing or non-positive distance is reported before the count is looked at: "L" or "L
        // -5" prints 25 + 7 = 32.
        Print(first + 7, kNoDistance);
        return true;
    }
    const bool countWord = args.size() > 1;
    int count = 1;
    // A count word that is not a whole number above 0 prints first + 6, so "L 500 0" prints 31.
    if (countWord && (!ParseInt(args[1], count) || count <= 0)) {
        Print(first + 6, kBadCount);
        return true;
    }
    const int messages = first + (countWord ? 3 : 0);
    PatternModel& pattern = document_.Pattern;
    // The model is asked whether the cut fits before it adds the lines. Each refusal prints its
    // own message of the block and leaves the tool as it was.
    if (!pattern.CanAddCutLines(*distance, kind, count)) {
        Print(messages, kCutNotAllowed);
        return true;
    }
    if (!pattern.AddCutLines(*distance, kind, count)) {
        Print(messages + 2, kCutRefused);
        return true;
    }
    // The count and the distance follow the order of kCutAdded's %d and %.1lf.
    Print(messages + 1, kCutAdded, {static_cast<long long>(count), *distance});
    // After a successful cut, the canvas switches to the cut tool for the same direction.
    OnToolButton(kind == LengthCut ? canvas_tool::kCutLength : canvas_tool::kCutWidth);
    return true;
}

bool PatternEditor::TrimCommand(const CommandArgs& args, int kind) {
    const int first = kind == LengthTrim ? kLengthTrimMessages : kWidthTrimMessages;
    const auto distance = Distance(args);
    if (!distance) {
        Print(first + 4, kNoTrimDistance);
        return true;
    }
    // A trim takes a single distance, so "TL 20 2" prints 41 + 3 = 44.
    if (args.size() > 1) {
        Print(first + 3, kTrimExtra);
        return true;
    }
    PatternModel& pattern = document_.Pattern;
    if (!pattern.CanAddCutLines(*distance, kind, 1)) {
        Print(first, kTrimNotAllowed);
        return true;
    }
    // A trim adds exactly one line, through the same model calls as a cut but with its trim kind.
    if (!pattern.AddCutLines(*distance, kind, 1)) {
        Print(first + 2, kTrimRefused);
        return true;
    }
    Print(first + 1, kTrimAdded, {1LL, *distance});
    OnToolButton(kind == LengthTrim ? canvas_tool::kCutLength : canvas_tool::kCutWidth);
    return true;
}

bool PatternEditor::SplitCommand(const CommandArgs& args) {
    if (!args.empty()) {
        Print(kSplitMessages, kExtraArgument);
    } else if (document_.Pattern.SplitBoards() != 0) {
        Print(kSplitMessages + 1, "分割成功");
        OnToolButton(canvas_tool::kSelectBoard);
    } else {
        Print(kSplitMessages + 2, "分割失败，当前板中无锯切线");
    }
    return true;
}

bool PatternEditor::SelectCommand(const CommandArgs& args) {
    PatternModel& pattern = document_.Pattern;
    // S takes the board picked on the canvas rather than an argument.
    const int picked = marks_.PickedBoard;
    if (!args.empty()) {
        Print(kSelectMessages, kExtraArgument);
    } else if (picked < 0 || picked >= std::ssize(pattern.Boards)) {
        // After UNDO the pick may be an absent current board.
        Print(kSelectMessages + 2, "板选取失败");
    } else if (picked == pattern.CurrentBoard) {
        Print(kSelectMessages + 3, "当前板未改变");
        OnToolButton(canvas_tool::kNone);
    } else {
        pattern.CurrentBoard = picked;
        Print(kSelectMessages + 1, "子板已选取");
        OnToolButton(canvas_tool::kNone);
    }
    return true;
}

bool PatternEditor::EncodeCommand(const CommandArgs&) {
    ApplyLayers();
    OnToolButton(canvas_tool::kNone);
    return true;
}

bool PatternEditor::NameCommand(const CommandArgs& args) {
    PatternModel& pattern = document_.Pattern;
    const int picked = marks_.PickedBoard;
    // Without a picked board the name stays unchanged, and no argument is read.
    if (picked < 0 || picked >= std::ssize(pattern.Boards)) {
        Print(kNameMessages + 1, "当前板名称未改变");
        OnToolButton(canvas_tool::kNone);
        return true;
    }
    pattern.CurrentBoard = picked;
    // The picked board becomes current even when the rename below is refused. With no argument the
    // name passed is empty; a longer one is cut to kCodeUnits.
    const std::string code = text::TruncateToUtf16Units(args.empty() ? "" : args[0], kCodeUnits);
    // Only a successful rename marks the pattern modified and records an undo step. A refused
    // rename prints nothing.
    if (pattern.RenameBoard(picked, code)) {
        pattern.Modified = 1;
        pattern.PushUndoState();
        Print(kNameMessages, "已命名当前板为：%s", {std::string_view(code)});
        OnToolButton(canvas_tool::kNone);
    }
    return true;
}

bool PatternEditor::MergeCommand(const CommandArgs& args) {
    PatternModel& pattern = document_.Pattern;
    if (!args.empty()) {
        Print(kMergeMessages, kExtraArgument);
    } else if (pattern.MergeBoards(marks_.MergeFirst, mergeSecond_)) {
        pattern.Modified = 1;
        pattern.PushUndoState();
        Print(kMergeMessages + 1, "连续板已合取");
        marks_.MergeFirst = -1;
        OnToolButton(canvas_tool::kNone);
    } else {
        Print(kMergeMessages + 2, "板合取失败");
    }
    return true;
}

bool PatternEditor::DeleteLineCommand(const CommandArgs& args) {
    PatternModel& pattern = document_.Pattern;
    const int board = marks_.PickedLineBoard;
    const int line = marks_.PickedLine;
    if (!args.empty()) {
        Print(kDeleteLineMessages, kExtraArgument);
    } else if (board < 0 || board >= std::ssize(pattern.Boards)) {
        Print(kDeleteLineMessages + 4, "命令错误,板编号非法");
    } else if (line < 0 || line >= pattern.Boards[board].CutCount) {
        Print(kDeleteLineMessages + 3, "命令错误,线编号非法");
    } else {
        if (pattern.DeleteLine(board, line)) {
            Print(kDeleteLineMessages + 1, "所选线及关联线已经删除");
            // The boards the line made are gone; the line's own board stays where it was.
            screen_.ShowStatusLine(board);
        } else {
            Print(kDeleteLineMessages + 2, "命令错误：所选线无法删除");
        }
        // The picked line and its board are cleared whether or not the deletion succeeded, so the
        // next SL needs a fresh pick.
        marks_.PickedLine = -1;
        marks_.PickedLineBoard = -1;
    }
    return true;
}

// A step back or forth may bring back another sheet size (the pattern's settings changed it):
// the drawing's scale follows the sheet.
void PatternEditor::FollowHistoryStep() {
    const PatternModel& pattern = document_.Pattern;
    // The pick follows the current board that the step restored.
    marks_.PickedBoard = pattern.CurrentBoard;
    document_.SetViewScale(pattern.SheetLength, pattern.SheetWidth);
}

bool PatternEditor::UndoCommand(const CommandArgs&) {
    PatternModel& pattern = document_.Pattern;
    // CanUndo is checked before Undo is called, and a failing Undo prints the same message as
    // having nothing to undo.
    if (pattern.CanUndo() && pattern.Undo()) {
        FollowHistoryStep();
        Print(kUndoMessages, "撤销上一步动作");
        OnToolButton(canvas_tool::kNone);
    } else {
        Print(kUndoMessages + 1, "无可撤销动作");
    }
    return true;
}

bool PatternEditor::RedoCommand(const CommandArgs&) {
    PatternModel& pattern = document_.Pattern;
    // The same applies to redo: a failing Redo prints the nothing-to-redo message, 73.
    if (pattern.CanRedo() && pattern.Redo()) {
        FollowHistoryStep();
        Print(kUndoMessages + 2, "重复上一步动作");
        OnToolButton(canvas_tool::kNone);
    } else {
        Print(kUndoMessages + 3, "无可重复动作");
    }
    return true;
}
