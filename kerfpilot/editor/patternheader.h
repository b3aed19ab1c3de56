#pragma once
// What the editor screens show of the open pattern (the header fields and the status line of
// one board), and the pattern settings applied to the document.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kerfpilot/pattern/patternsettings.h"

class CKerfpilotDoc;

struct PatternHeader {
    std::string PlanName;
    std::string PatternName;
    std::string Thickness = "0";
    std::string SheetLength = "0";
    std::string RemnantLength = "0";
    std::string SheetWidth = "0";
    std::string RemnantWidth = "0";
    std::string Kerf = "0";
    std::string Material;
};

// Refills the header from the open pattern; false (the header as it was) without a pattern or
// boards. The names come from the pattern's path and stay when it has none.
bool FillPatternHeader(const CKerfpilotDoc& document, PatternHeader& header);

// The texts of the status line: the board format with its code, length, usable length, width and
// usable width, and the text without a pattern.
struct StatusLineTexts {
    std::string BoardFormat;
    std::string BuiltInBoardFormat;
    std::string NoPattern;
};

// The status line for board index (the current board when index < 0); none when that board does
// not exist and the line keeps its text.
std::optional<std::string> PatternStatusLine(const CKerfpilotDoc& document, int index,
                                             const StatusLineTexts& texts);

// What the settings changed.
enum class SettingsApplied {
    None,       // the operator declined to clear the pattern
    KeptCuts,   // the sheet and its cuts stayed
    BareSheet,  // the pattern became a bare sheet of the new size
};

// The dialog's values on the open pattern. A changed sheet size, kerf or trim on a sheet with
// cuts (or any change on a sheet without cuts) clears the pattern, after askToClear agrees.
// Then the default board size, the pattern file and the canvas fit follow.
SettingsApplied ApplyPatternSettings(CKerfpilotDoc& document, const PatternSettings& settings,
                                     const std::function<bool()>& askToClear);
