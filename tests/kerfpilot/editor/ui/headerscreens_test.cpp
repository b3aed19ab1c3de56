// The header of the open pattern as the screens that show it draw it: F2 and F5 (the editor),
// F3 (automatic cutting) and F4 (simulation), on the station started with the PLC link.

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "kerfpilot/controls/ui/patternheaderfields.h"
#include "kerfpilot/cutting/ui/patterninfo.h"
#include "tests/kerfpilot/plc/ui/machinestation.h"
#include "tests/support/shownwindows.h"

namespace {

namespace fs = std::filesystem;
using station::ScreenId;

std::string Utf8(const wxString& text) {
    return std::string(text.ToUTF8().data());
}

// A PNG beside the test programs in the build tree.
std::string ShotPath(const std::string& name) {
    const char* programDir = std::getenv("KP_PROGRAM_DIR");
    return (fs::path(programDir ? programDir : ".").parent_path() / (name + ".png")).string();
}

// How many pixel rows of the window's inner part hold ink: the height of the text it shows.
int InkHeight(const wxWindow& field) {
    const wxRect inner = field.GetScreenRect().Deflate(4);
    const wxImage pixels = ShownPixels(inner);
    int first = -1;
    int last = -1;
    for (int y = 0; y < pixels.GetHeight(); ++y) {
        for (int x = 0; x < pixels.GetWidth(); ++x) {
            const int luminance =
                (pixels.GetRed(x, y) * 3 + pixels.GetGreen(x, y) * 6 + pixels.GetBlue(x, y)) / 10;
            if (luminance < 96) {
                first = first < 0 ? y : first;
                last = y;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

class HeaderScreens : public MachineStation {
protected:
    void OpenPattern() {
        document.NCDataRoot = folder.Path() / "NCData";
        fs::create_directories(document.NCDataRoot / "PLAN1");
        ASSERT_EQ(document.CreatePattern(document.NCDataRoot / "PLAN1" / "P1.ncp"), 1);
    }
};

// The plan name, the pattern name and the material in one face on every screen: the letters of
// "PLAN1" stand as tall as those of "P1" below them.
TEST_F(HeaderScreens, TheNamesStandInTheHeadersFaceOnEveryScreen) {
    OpenPattern();
    StartWithLink();
    for (const auto& [id, name] : {std::pair{ScreenId::F2, "f2"}, std::pair{ScreenId::F3, "f3"},
                                   std::pair{ScreenId::F4, "f4"}, std::pair{ScreenId::F5, "f5"}}) {
        frame->SwitchView(static_cast<win::LParam>(id));
        Settle(300);
        wxWindow& screen = *frame->ActiveScreen();
        ASSERT_EQ(frame->ActiveScreen()->Id(), id) << name;
        if (id == ScreenId::F3) {
            // F3 shows the pattern of its run; this one stands for it.
            ShowPatternInfo(screen, document.Pattern, document.PatternPath);
        }
        const auto field = [&](int fieldId) -> const wxTextCtrl& {
            return *static_cast<const wxTextCtrl*>(win::FindControl(screen, fieldId));
        };
        const wxTextCtrl& plan = field(pattern_header::kPlanNameId);
        const wxTextCtrl& pattern = field(pattern_header::kPatternNameId);
        const wxTextCtrl& material = field(pattern_header::kMaterialId);
        ASSERT_EQ(Utf8(plan.GetValue()), "PLAN1") << name;
        ASSERT_EQ(Utf8(pattern.GetValue()), "P1") << name;
        EXPECT_EQ(plan.GetFont(), pattern.GetFont()) << name;
        EXPECT_EQ(material.GetFont(), pattern.GetFont()) << name;
        frame->Refresh();
        Settle(400);
        const int planHeight = InkHeight(plan);
        EXPECT_GT(planHeight, 8) << name;
        EXPECT_NEAR(planHeight, InkHeight(pattern), 1) << name;
        EXPECT_TRUE(SaveScreen(ShotPath(std::string("header_") + name))) << name;
    }
}

}  // namespace
