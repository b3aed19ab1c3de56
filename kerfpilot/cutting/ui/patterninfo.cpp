#include "kerfpilot/cutting/ui/patterninfo.h"

#include <wx/window.h>

#include <array>
#include <utility>

#include "kerfpilot/pattern/patternfile.h"
#include "kerfpilot/pattern/patternmodel.h"
#include "platform/text/numbers.h"
#include "platform/win/controltemplate.h"
#include "platform/win/fonts.h"

using win::ControlKind;
using win::ControlTemplate;

namespace {

constexpr long kRightAligned = wxALIGN_RIGHT | wxST_NO_AUTORESIZE;
constexpr long kReadOnly = wxTE_READONLY;

constexpr int kPlanNameId = 1208;
constexpr int kPatternNameId = 1209;
constexpr int kMaterialId = 1210;
constexpr int kThicknessId = 1211;
constexpr int kSheetLengthId = 1212;
constexpr int kRemnantLengthId = 1213;
constexpr int kSheetWidthId = 1214;
constexpr int kRemnantWidthId = 1215;
constexpr int kKerfId = 1216;

constexpr ControlTemplate kControls[] = {
    {-1, ControlKind::GroupBox, 7, 2, 660, 45, ""},
    {1037, ControlKind::Static, 13, 12, 35, 8, "计划名称", kRightAligned},
    {1038, ControlKind::Static, 13, 29, 35, 8, "图案名称", kRightAligned},
    {1040, ControlKind::Static, 131, 12, 57, 8, "材料", kRightAligned},
    {1041, ControlKind::Static, 532, 12, 85, 8, "单板厚度", kRightAligned},
    {1045, ControlKind::Static, 302, 12, 40, 8, "长度", kRightAligned},
    {1046, ControlKind::Static, 400, 12, 74, 8, "余料长度", kRightAligned},
    {1047, ControlKind::Static, 302, 29, 40, 8, "宽度", kRightAligned},
    {1048, ControlKind::Static, 400, 29, 74, 8, "余料宽度", kRightAligned},
    {1050, ControlKind::Static, 532, 29, 85, 8, "锯片厚度", kRightAligned},
    {-1, ControlKind::Static, 652, 13, 15, 8, "mm"},
    {-1, ControlKind::Static, 384, 13, 15, 8, "mm"},
    {-1, ControlKind::Static, 384, 28, 15, 8, "mm"},
    {-1, ControlKind::Static, 515, 13, 15, 8, "mm"},
    {-1, ControlKind::Static, 515, 28, 15, 8, "mm"},
    {-1, ControlKind::Static, 652, 28, 15, 8, "mm"},
    {kPlanNameId, ControlKind::Edit, 58, 10, 73, 14, " ", kReadOnly},
    {kPatternNameId, ControlKind::Edit, 58, 26, 241, 14, " ", kReadOnly},
    {kMaterialId, ControlKind::Edit, 191, 10, 108, 14, "", kReadOnly},
    {kThicknessId, ControlKind::Edit, 620, 10, 29, 14, "0", kReadOnly},
    {kSheetLengthId, ControlKind::Edit, 346, 10, 36, 14, "0", kReadOnly},
    {kRemnantLengthId, ControlKind::Edit, 477, 10, 36, 14, "0", kReadOnly},
    {kSheetWidthId, ControlKind::Edit, 346, 26, 36, 14, "0", kReadOnly},
    {kRemnantWidthId, ControlKind::Edit, 477, 26, 36, 14, "0", kReadOnly},
    {kKerfId, ControlKind::Edit, 620, 26, 29, 14, "0", kReadOnly},
};

constexpr std::array kNarrowFieldIds{kPlanNameId,      kThicknessId,  kSheetLengthId,
                                     kRemnantLengthId, kSheetWidthId, kRemnantWidthId,
                                     kKerfId};

}  // namespace

void CreatePatternInfo(wxWindow& screen) {
    win::CreateControls(screen, kControls);
    // The plan name's field and the size fields are narrow for GTK's padding and this face: a
    // smaller face keeps "ALPHA_KITCHEN" and "2440.0" whole, as on the editor screens.
    for (const int id : kNarrowFieldIds) {
        win::FindControl(screen, id)->SetFont(win::MakeFont(win::kFallbackFace, -9));
    }
}

void ShowPatternInfo(wxWindow& screen, const PatternModel& pattern,
                     const std::filesystem::path& patternPath) {
    if (pattern.Boards.empty()) {
        return;
    }
    if (!patternPath.empty()) {
        const PatternNames names = NamesFromPatternPath(patternPath);
        win::SetControlText(screen, kPlanNameId, names.PlanName);
        win::SetControlText(screen, kPatternNameId, names.PatternName);
    }
    const PatternBoard& sheet = pattern.Boards.front();
    const std::array<std::pair<int, double>, 6> values{{
        {kThicknessId, pattern.Thickness},
        {kSheetLengthId, pattern.SheetLength},
        {kRemnantLengthId, sheet.UsableLength},
        {kSheetWidthId, pattern.SheetWidth},
        {kRemnantWidthId, sheet.UsableWidth},
        {kKerfId, pattern.Kerf},
    }};
    for (const auto& [id, value] : values) {
        win::SetControlText(screen, id, text::FormatC("%.1f", value));
    }
    win::SetControlText(screen, kMaterialId, pattern.Material);
}
