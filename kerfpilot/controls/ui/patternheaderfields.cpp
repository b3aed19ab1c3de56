#include "kerfpilot/controls/ui/patternheaderfields.h"

#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <array>

#include "platform/win/controltemplate.h"
#include "platform/win/fonts.h"

using win::ControlKind;
using win::ControlTemplate;
using namespace pattern_header;

namespace {

constexpr long kRightAligned = wxALIGN_RIGHT;
constexpr long kReadOnly = wxTE_READONLY;

constexpr std::array<ControlTemplate, 19> kControls{{
    {-1, ControlKind::GroupBox, 7, 2, 666, 45, ""},
    {1037, ControlKind::Static, 13, 12, 35, 8, "计划名称", kRightAligned},
    {1038, ControlKind::Static, 13, 29, 35, 8, "图案名称", kRightAligned},
    // The plan name's field takes the room its neighbour's short caption leaves, so that the
    // name reads whole in the face of the pattern name below it.
    {1040, ControlKind::Static, 166, 12, 22, 8, "材料", kRightAligned},
    {1041, ControlKind::Static, 532, 12, 85, 8, "单板厚度", kRightAligned},
    {1045, ControlKind::Static, 302, 12, 40, 8, "长度", kRightAligned},
    {1046, ControlKind::Static, 398, 12, 76, 8, "余料长度", kRightAligned},
    {1047, ControlKind::Static, 302, 29, 40, 8, "宽度", kRightAligned},
    {1048, ControlKind::Static, 398, 29, 76, 8, "余料宽度", kRightAligned},
    {1050, ControlKind::Static, 532, 29, 85, 8, "锯片厚度", kRightAligned},
    {kPlanNameId, ControlKind::Edit, 58, 10, 106, 14, "", kReadOnly},
    {kPatternNameId, ControlKind::Edit, 58, 26, 241, 14, "", kReadOnly},
    {kMaterialId, ControlKind::Edit, 191, 10, 108, 14, "", kReadOnly},
    {kThicknessId, ControlKind::Edit, 620, 10, 29, 14, "", kReadOnly},
    {kSheetLengthId, ControlKind::Edit, 346, 10, 29, 14, "", kReadOnly},
    {kRemnantLengthId, ControlKind::Edit, 477, 10, 29, 14, "", kReadOnly},
    {kSheetWidthId, ControlKind::Edit, 346, 26, 29, 14, "", kReadOnly},
    {kRemnantWidthId, ControlKind::Edit, 477, 26, 29, 14, "", kReadOnly},
    {kKerfId, ControlKind::Edit, 620, 26, 29, 14, "", kReadOnly},
}};

// The units, numbered as the editor screens number them.
constexpr std::array<ControlTemplate, 6> kUnits{{
    {1049, ControlKind::Static, 652, 13, 15, 8, "mm"},
    {1053, ControlKind::Static, 378, 13, 15, 8, "mm"},
    {1075, ControlKind::Static, 378, 28, 15, 8, "mm"},
    {1076, ControlKind::Static, 509, 13, 15, 8, "mm"},
    {1077, ControlKind::Static, 509, 28, 15, 8, "mm"},
    {1078, ControlKind::Static, 652, 28, 15, 8, "mm"},
}};

constexpr std::array kSizeFieldIds{kThicknessId,  kSheetLengthId,  kRemnantLengthId,
                                   kSheetWidthId, kRemnantWidthId, kKerfId};

// The size fields and their units are narrow for GTK's padding and this face: a smaller face
// keeps "2440.0" and "mm" whole. The names and the material keep the header's face.
wxFont SizeFace() {
    return win::MakeFont(win::kFallbackFace, -9);
}

}  // namespace

void CreatePatternHeaderFields(wxWindow& screen, HeaderUnits units) {
    win::CreateControls(screen, kControls);
    for (const int id : kSizeFieldIds) {
        win::FindControl(screen, id)->SetFont(SizeFace());
    }
    for (const ControlTemplate& unit : kUnits) {
        const wxRect rect = win::ControlRect(unit);
        const int id = units == HeaderUnits::Numbered ? unit.id : wxID_ANY;
        auto* label =
            new wxStaticText(&screen, id, wxASCII_STR("mm"), rect.GetPosition(), rect.GetSize());
        label->SetFont(SizeFace());
    }
}
