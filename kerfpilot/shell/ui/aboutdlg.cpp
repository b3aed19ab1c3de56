/*
 * Builds the about box from a fixed layout in dialog units: a picture, two text lines and an OK
 * button. The picture's bitmap is loaded under the same id as its control. The menu texts may then
 * replace the caption, the lines and the button. Last, each line is made tall enough for its font,
 * so any replaced text counts.
 */
#include "kerfpilot/shell/ui/aboutdlg.h"

#include <wx/statbmp.h>

#include <algorithm>
#include <array>

#include "kerfpilot/controls/ui/resourcebitmap.h"
#include "kerfpilot/shell/ui/menutextlist.h"
#include "platform/win/controltemplate.h"
#include "platform/win/dialogfit.h"

namespace {

constexpr int kPictureId = 194;
constexpr int kLineOneId = 1323;
constexpr int kLineTwoId = 1324;

using win::ControlKind;
constexpr std::array<win::ControlTemplate, 4> kLayout{{
    {kPictureId, ControlKind::Picture, 7, 7, 383, 287, ""},
    {kLineOneId, ControlKind::Static, 7, 302, 348, 8, "Kerfpilot 开料锯操作站 1.0 版"},
    {kLineTwoId, ControlKind::Static, 7, 318, 350, 8, "版权所有 (C) Kerfpilot"},
    {wxID_OK, ControlKind::Button, 173, 342, 50, 16, "确定"},
}};

}  // namespace

CAboutDlg::CAboutDlg(wxWindow* parent, const MenuTextList& menuTexts)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("关于 Kerfpilot")) {
    win::SizeTemplateDialogInUnits(*this, 404, 365);
    win::CreateControls(*this, kLayout);
    // If the control under kPictureId is of another kind, the dialog shows no bitmap instead of
    // failing.
    if (auto* picture = dynamic_cast<wxStaticBitmap*>(win::FindControl(*this, kPictureId))) {
        picture->SetBitmap(LoadResourceBitmap(kPictureId));
    }
    if (const auto texts = menuTexts.AboutTexts()) {
        const auto& [caption, lineOne, lineTwo, button] = *texts;
        const std::array<win::ControlText, 3> controls{
            {{kLineOneId, lineOne}, {kLineTwoId, lineTwo}, {wxID_OK, button}}};
        win::ApplyControlTexts(*this, controls, caption);
    }
    // The layout's 8 units are shorter than the Chinese font's line.
    for (const int id : {kLineOneId, kLineTwoId}) {
        wxWindow* line = win::FindControl(*this, id);
        const wxSize size = line->GetSize();
        // Only the height can grow: the width stays as laid out, and a best height below the
        // layout's keeps the layout's.
        line->SetSize(wxSize(size.x, std::max(size.y, line->GetBestSize().y)));
    }
}
