/*
 * Fills the pattern header texts and a board's status line from the open document, and applies new
 * sheet settings to it. The header and the status line both need an open pattern with at least one
 * board, and board 0 is read as the whole sheet. Applying settings keeps the existing cuts only
 * when size, kerf and trim all match within 0.01. Otherwise it asks the caller first and then
 * starts the pattern again as a bare sheet.
 */
#include "kerfpilot/editor/patternheader.h"

#include <cmath>

#include "kerfpilot/base/messageformat.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "platform/text/numbers.h"

namespace {

// Tolerance in sheet units for counting a setting as unchanged: a length of 2440.004 against 2440
// still counts as the same.
constexpr double kSameSize = 0.01;

// Header numbers always carry one decimal: a thickness of 18 becomes "18.0".
std::string OneDecimal(double value) {
    return text::FormatC("%.1f", value);
}

bool HasBoards(const CKerfpilotDoc& document) {
    return document.PatternOpen && !document.Pattern.Boards.empty();
}

// The sheet keeps its cuts only when it has some and its size, kerf and trim stay.
bool KeepsGeometry(const PatternModel& pattern, const PatternSettings& settings) {
    // Only board 0's CutCount decides whether there are cuts to keep; thickness, grain, material
    // and quantity never force a clear.
    return !pattern.Boards.empty() && pattern.Boards.front().CutCount != 0 &&
           std::fabs(settings.Length - pattern.SheetLength) <= kSameSize &&
           std::fabs(settings.Width - pattern.SheetWidth) <= kSameSize &&
           std::fabs(settings.Kerf - pattern.Kerf) <= kSameSize &&
           std::fabs(pattern.Trim - settings.Trim) <= kSameSize;
}

}  // namespace

bool FillPatternHeader(const CKerfpilotDoc& document, PatternHeader& header) {
    if (!HasBoards(document)) {
        return false;
    }
    const PatternModel& pattern = document.Pattern;
    // The plan name is the folder that holds the file, and the pattern name is the file name
    // without its last extension. With no '.', rfind gives npos and the whole name stays. Without
    // a path, both fields keep what the caller put in them.
    if (!document.PatternPath.empty()) {
        header.PlanName = document.PatternPath.parent_path().filename().string();
        const std::string file = document.PatternPath.filename().string();
        header.PatternName = file.substr(0, file.rfind('.'));
    }
    const PatternBoard& sheet = pattern.Boards.front();
    header.Thickness = OneDecimal(pattern.Thickness);
    header.SheetLength = OneDecimal(pattern.SheetLength);
    header.RemnantLength = OneDecimal(sheet.UsableLength);
    header.SheetWidth = OneDecimal(pattern.SheetWidth);
    header.RemnantWidth = OneDecimal(sheet.UsableWidth);
    header.Kerf = OneDecimal(pattern.Kerf);
    header.Material = pattern.Material;
    return true;
}

std::optional<std::string> PatternStatusLine(const CKerfpilotDoc& document, int index,
                                             const StatusLineTexts& texts) {
    if (!HasBoards(document)) {
        return texts.NoPattern;
    }
    const PatternModel& pattern = document.Pattern;
    // A negative index means the current board. An index out of range yields nullopt, unlike a
    // missing pattern, which yields the NoPattern text.
    const int i = index < 0 ? pattern.CurrentBoard : index;
    if (i < 0 || i >= static_cast<int>(pattern.Boards.size())) {
        return std::nullopt;
    }
    const PatternBoard& board = pattern.Boards[i];
    return FormatMessage(
        texts.BoardFormat, texts.BuiltInBoardFormat,
        {board.Code, board.Length, board.UsableLength, board.Width, board.UsableWidth});
}

SettingsApplied ApplyPatternSettings(CKerfpilotDoc& document, const PatternSettings& settings,
                                     const std::function<bool()>& askToClear) {
    PatternModel& pattern = document.Pattern;
    // Decided before Init, because Init overwrites the sheet size and kerf that the comparison
    // reads.
    const bool keepCuts = KeepsGeometry(pattern, settings);
    // The question is asked only when cuts would be lost; a refusal leaves the document untouched.
    if (!keepCuts && !askToClear()) {
        return SettingsApplied::None;
    }
    pattern.Init(settings.Length, settings.Width, settings.Kerf, settings.Thickness,
                 settings.KeepGrain, settings.Material, settings.Quantity, keepCuts ? 0 : 1);
    // When the cuts are kept, the trim already matches within tolerance, so it is left as it was.
    if (!keepCuts) {
        pattern.Trim = settings.Trim;
    }
    document.SetDefaultBoardSize(static_cast<float>(settings.Length),
                                 static_cast<float>(settings.Width));
    document.WritePattern();
    // The view is scaled from the pattern's sheet size after Init, not straight from the settings.
    document.SetViewScale(pattern.SheetLength, pattern.SheetWidth);
    return keepCuts ? SettingsApplied::KeptCuts : SettingsApplied::BareSheet;
}
