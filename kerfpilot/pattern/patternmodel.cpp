/*
 * Holds a pattern being edited: a sheet split into boards, each carrying cut entries, with sheet
 * values, counts and an undo stack opened on construction. Clear, Init, ResetToSheet and
 * SetSheetBoard reset the model to an empty or single-board state. CanAddCutLines decides whether
 * a cut or trim may go on the current board; SetPreviewCut uses it to stage one without saving,
 * while AddCutLines applies its own checks, shrinks the board's usable size, records the entry and
 * pushes an undo state. Edits set Modified for the file layer to act on.
 */
#include "kerfpilot/pattern/patternmodel.h"

#include <algorithm>
#include <cmath>

#include "platform/text/bytecodec.h"
#include "platform/text/encoding.h"

namespace {

constexpr char kSheetCode[] = "000001";
constexpr std::size_t kStoredCodeUnits = kBoardCodeUnits - 1;

// Room that count pieces of the distance take, without a kerf after the last.
double RoomNeeded(double distance, int count, double kerf) {
    // E.g. three pieces of 300 with a kerf of 4 need 3 * 300 + 2 * 4 = 908.
    return count * distance + (count - 1) * kerf;
}

int CountEntriesOfKind(const PatternBoard& board, std::int32_t kind) {
    int count = 0;
    for (const CutItem& cut : UsedCuts(board))
        count += cut.Kind == kind ? 1 : 0;
    return count;
}

bool HasEntryOfKind(const PatternBoard& board, std::int32_t kind) {
    return CountEntriesOfKind(board, kind) > 0;
}

// The direction and count rules of an ordinary board: its first entry fixes the direction, and
// it takes ten cuts, or a trim and ten cuts.
bool OrdinaryBoardTakes(const PatternBoard& board, std::int32_t kind) {
    // An empty board takes any kind.
    if (board.CutCount <= 0)
        return true;
    const std::int32_t first = board.Cuts[0].Kind;
    const bool otherDirection =
        IsLengthDirection(kind) ? IsWidthDirection(first) : IsLengthDirection(first);
    if (otherDirection)
        return false;
    // With a trim first, up to ten entries may already stand, giving the trim plus ten cuts.
    if (IsTrim(first))
        return board.CutCount <= 10;
    // A different kind in the same direction is allowed; the same kind as the first only while at
    // most nine entries stand, so the tenth is the last.
    return first != kind || board.CutCount <= 9;
}

}  // namespace

PatternModel::PatternModel(const DefaultSettings& defaults)
    : Kerf(defaults.BladeThickness),
      SheetLength(defaults.DefaultBoardLength),
      SheetWidth(defaults.DefaultBoardWidth),
      defaults_(defaults) {
    OpenUndoFile();
}

int PatternModel::MakeChildCode(std::string_view parentCode, std::string& out, int n,
                                int capacity) {
    if (parentCode.empty())
        return 0;
    std::u16string code = text::Utf8ToUtf16(parentCode);
    std::size_t keep = static_cast<std::size_t>(capacity) - 1;
    // A leading '0' is dropped and one more unit is cut, e.g. capacity 6 and parent "000001" keep
    // "0000", and n 3 gives "00003".
    if (code.front() == u'0') {
        code.erase(0, 1);
        keep = static_cast<std::size_t>(capacity) - 2;
    }
    if (code.size() > keep)
        code.resize(keep);
    // Digits cover n up to 9; other values map by adding n to 'A'.
    code.push_back(static_cast<char16_t>(n <= 9 ? u'0' + n : u'A' + n));
    out = text::Utf16ToUtf8(code);
    return 1;
}

bool PatternModel::NearlyEqual(double a, double b) {
    // An absolute tolerance of 0.0001, the same for any size of value.
    return std::fabs(a - b) < 0.0001;
}

void PatternModel::SetSheetBoard() {
    PatternBoard sheet;
    sheet.Code = kSheetCode;
    sheet.Length = sheet.UsableLength = SheetLength;
    sheet.Width = sheet.UsableWidth = SheetWidth;
    // The whole sheet becomes the only board, usable in full, and the layers go with the old
    // boards.
    Boards.assign(1, sheet);
    BoardCount = 1;
    CurrentBoard = 0;
    LayerCount = 0;
    Layers.clear();
    // Nothing is cut from a bare sheet: no material is used.
    Utilisation = 0.0f;
}

void PatternModel::Init(double sheetLength, double sheetWidth, double kerf, double thickness,
                        int keepGrain, const std::string& material, int remaining, int full) {
    Thickness = thickness;
    KeepGrain = keepGrain;
    Material = material;
    // Only a full init resets the sheet, boards and kerf; otherwise just the counts change, and
    // the planned count is raised to the remaining count when needed.
    if (full) {
        SheetLength = sheetLength;
        SheetWidth = sheetWidth;
        SetSheetBoard();
        Kerf = kerf;
        PlannedCount = 1;
        RemainingCount = 1;
    } else {
        RemainingCount = remaining;
        // More sheets left than planned would count a negative number as finished.
        PlannedCount = std::max(PlannedCount, RemainingCount);
    }
    // The undo state is pushed before Modified is set, so the stored state has the new values.
    PushUndoState();
    Modified = 1;
}

void PatternModel::Clear() {
    BoardCount = 0;
    // No board is current until boards are loaded, so board edits are refused in between; the
    // counts and material are not reset here.
    CurrentBoard = -1;
    Kerf = defaults_.BladeThickness;
    Modified = 1;
    SheetLength = SheetWidth = 0.0;
    Boards.clear();
    LayerCount = 0;
    Layers.clear();
}

void PatternModel::ResetToSheet() {
    PlannedCount = 1;
    RemainingCount = 1;
    SetSheetBoard();
    Modified = 1;
}

const PatternBoard& PatternModel::GetCurrentBoard() const {
    static const PatternBoard kNoBoard;
    if (Boards.empty())
        return kNoBoard;
    // An out-of-range current index falls back to the first board; with no boards a shared empty
    // board is returned.
    return HasBoard(CurrentBoard) ? Boards[CurrentBoard] : Boards[0];
}

int PatternModel::CanAddCutLines(double distance, int kind, int count) const {
    if (!HasBoard(CurrentBoard))
        return 0;
    const bool length = IsLengthDirection(kind);
    // Kinds in neither direction pass without further checks.
    if (!length && !IsWidthDirection(kind))
        return 1;
    if (!(distance > 0.0) || count < 1 || count > kMaxRepeatCount)  // NaN is refused too
        return 0;
    const PatternBoard& board = Boards[CurrentBoard];
    const double usable = length ? board.UsableLength : board.UsableWidth;
    const double size = length ? board.Length : board.Width;
    const bool fits = RoomNeeded(distance, count, Kerf) <= usable;
    if (board.CombineKind == 0) {
        if (IsTrim(kind))
            return board.CutCount <= 0 && size >= distance;
        return OrdinaryBoardTakes(board, kind) && fits;
    }
    // A combined board takes cuts and one trim across its members only: width ones when its
    // members lie side by side, length ones when they lie one above another.
    if (length == (board.CombineKind == 1))
        return 0;
    if (IsTrim(kind))
        return !HasEntryOfKind(board, kind) && size >= distance;
    return CountEntriesOfKind(board, kind) <= 9 && fits;
}

int PatternModel::AddCutLines(double distance, int kind, int count) {
    if (!HasBoard(CurrentBoard))
        return 0;
    PatternBoard& board = Boards[CurrentBoard];
    // A full or negative entry count refuses the add, so the write below stays within Cuts.
    if (board.CutCount >= kMaxCutEntries || board.CutCount < 0)
        return 0;
    const double need = RoomNeeded(distance, count, Kerf);
    switch (kind) {
        case LengthCut:
        case WidthCut: {
            double& usable = kind == LengthCut ? board.UsableLength : board.UsableWidth;
            if (need > usable)
                return 0;
            // Each piece takes its kerf, one more than RoomNeeded counts, so the result is clamped
            // at zero; e.g. usable 1000, three of 332 with kerf 2 need 1000, fit, and leave 0
            // rather than -2.
            usable = std::max(0.0, usable - count * (distance + Kerf));
            break;
        }
        case LengthTrim:
        case WidthTrim: {
            const bool length = kind == LengthTrim;
            double& usable = length ? board.UsableLength : board.UsableWidth;
            // A trim is refused after a trim or cut of the same direction, and takes its distance
            // without a kerf.
            if (HasEntryOfKind(board, kind) ||
                HasEntryOfKind(board, length ? LengthCut : WidthCut) || usable < distance)
                return 0;
            usable -= distance;
            (length ? board.LengthTrim : board.WidthTrim) = distance;
            break;
        }
        default:
            break;
    }
    board.Cuts[board.CutCount] = CutItem{kind, count, distance};
    board.CutCount += 1;
    const int cutCount = board.CutCount;
    Modified = 1;
    // The state is pushed after the entry is recorded, so undo returns to the board with it.
    PushUndoState();
    return cutCount;
}

int PatternModel::SetPreviewCut(double distance, int kind, int count) {
    if (!CanAddCutLines(distance, kind, count))
        return 0;
    PatternBoard& board = Boards[CurrentBoard];
    // The preview is set only while a free entry remains for it; it neither marks the model
    // modified nor pushes an undo state.
    if (board.CutCount >= kMaxCutEntries)
        return 0;
    board.PreviewCut = CutItem{kind, count, distance};
    return 1;
}

void PatternModel::ClearPreviewCut() {
    if (HasBoard(CurrentBoard))
        Boards[CurrentBoard].PreviewCut.Kind = NoCut;
}

int PatternModel::RenameBoard(int index, const std::string& code) {
    if (!HasBoard(index))
        return 0;
    // Codes are cut to one UTF-16 unit short of kBoardCodeUnits.
    Boards[index].Code = text::TruncateToUtf16Units(code, kStoredCodeUnits);
    return 1;
}
