// A language file read by the station renames the controls of a window built from its layout.

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include "kerfpilot/base/languagetable.h"
#include "platform/win/controltemplate.h"
#include "tests/support/tempappfolder.h"

namespace {

// Each entry gives an id, a control kind, a position and a size in layout units, and the built-in
// text.
constexpr win::ControlTemplate kLayout[] = {
    {1036, win::ControlKind::Static, 10, 20, 100, 12, "当前工作状态："},
    {1225, win::ControlKind::Static, 10, 40, 100, 12, "故障：无"},
    {1022, win::ControlKind::Button, 200, 300, 50, 14, "故障恢复"},
};

TEST(LanguageApply, FileRenamesControlsByIdAndSetsCaption) {
    TempAppFolder folder;
    // The unknown id 9999 is skipped. 6001 becomes the caption and ends the walk, so 1036, which
    // comes after it, keeps its built-in text.
    folder.WriteFile("UI_Language/F8.txt",
                     "# log screen\n1225 Fault: none\n9999 no such control\n6001 Log\n"
                     "1036 after the caption\n");
    LanguageTable table;
    ASSERT_TRUE(table.Read(folder.Path(), "F8"));

    wxFrame frame(nullptr, wxID_ANY, wxASCII_STR("before"), wxDefaultPosition, wxSize(1024, 768));
    win::CreateControls(frame, kLayout);
    const WindowTexts texts = table.TextsToApply();
    win::ApplyControlTexts(frame, texts.ControlTexts, texts.Caption);

    EXPECT_EQ(win::FindControl(frame, 1225)->GetLabel().utf8_string(), "Fault: none");
    EXPECT_EQ(win::FindControl(frame, 1036)->GetLabel().utf8_string(), "当前工作状态：");
    EXPECT_EQ(frame.GetTitle().utf8_string(), "Log");
    // The button placed at 200,300 in the layout appears at 300,450, one and a half times each
    // layout value.
    EXPECT_EQ(win::FindControl(frame, 1022)->GetPosition(), wxPoint(300, 450));
}

}  // namespace
