// Labelsmith's dialogs as the user opens them, shown for real on an X server without a window
// manager (and the file dialogs also under one) and measured there: each whole inside the
// 1024 x 768 screen, its controls inside it.

#include <gtest/gtest.h>

#include <string>

#include "labelsmith/ui/labelsmithview.h"
#include "labelsmith/ui/mainframe.h"
#include "labelsmith/ui/propertydialogs.h"
#include "tests/support/filechooser.h"
#include "tests/support/openboxsession.h"
#include "tests/support/shownwindows.h"

namespace {

// Builds a screenshot path in the parent of the folder KP_PROGRAM_DIR names, so "/x/bin" and
// "line" give "/x/labelsmith_line.png". Without the variable, the parent of "." is empty and the
// file lands in the working directory.
std::string ShotPath(const std::string& name) {
    const char* programDir = getenv("KP_PROGRAM_DIR");
    return (std::filesystem::path(programDir ? programDir : ".").parent_path() /
            ("labelsmith_" + name + ".png"))
        .string();
}

// Each test gets a new 1024 x 768 main frame, shown and given 20 rounds of yielding with a 10 ms
// sleep, about 200 ms, before any dialog is measured.
class LabelsmithDialogs : public testing::Test {
protected:
    LabelsmithDialogs() : frame(new labelsmith::CMainFrame(wxSize(1024, 768))) {
        frame->Show();
        for (int i = 0; i < 20; ++i) {
            wxYield();
            wxMilliSleep(10);
        }
    }
    ~LabelsmithDialogs() override { frame->Destroy(); }
    // Sends the command's menu id, from command_id::MenuId, straight to the frame's handlers, as
    // choosing the menu item would.
    void Command(int id) {
        wxCommandEvent command(wxEVT_MENU, command_id::MenuId(id));
        frame->ProcessWindowEvent(command);
    }

    labelsmith::CMainFrame* frame;
};

TEST_F(LabelsmithDialogs, ThePropertyDialogsAndTheAboutBoxAreWhole) {
    LineDialogModel line;
    line.Width = 4;
    // The dialog is built and shown modally inside the lambda. The title after the lambda names
    // the dialog to measure, and the last argument names the check in failure messages. Only this
    // dialog passes a screenshot path.
    ExpectWholeAndApart(MeasureModalDialog(
                            [&] {
                                CDialogSetLine dialog(frame, line);
                                dialog.ShowModal();
                            },
                            "线型设置", ShotPath("line")),
                        "线型设置");
    TextDialogModel text;
    ExpectWholeAndApart(MeasureModalDialog(
                            [&] {
                                CDialogSetStatic dialog(frame, text);
                                dialog.ShowModal();
                            },
                            "静态文本设置"),
                        "静态文本设置");
    BarcodeDialogModel code;
    ExpectWholeAndApart(MeasureModalDialog(
                            [&] {
                                CDialogSetCode dialog(frame, code);
                                dialog.ShowModal();
                            },
                            "条形码设置"),
                        "条形码设置");
    // The About box is opened through the frame's own menu command rather than being constructed
    // here.
    ExpectWholeAndApart(MeasureModalDialog([&] { Command(command_id::kAbout); }, "关于 Labelsmith"),
                        "about");
}

// The Open dialog starts on the sample data (CSV), and its filter list opens inside the screen.
TEST_F(LabelsmithDialogs, TheOpenDialogShowsCsvFilesFirstAndItsFilterListIsWhole) {
    std::string filter;
    bool listsCsv = false;
    // Starts true, and filter starts empty, so the checks below fail if the callback never ran.
    bool listsLabel = true;
    // The callback runs while the Open dialog is still up, so the filter is read before the dialog
    // goes away. {} passes no screenshot path.
    ExpectWholeOnScreen(MeasureModalDialog([&] { Command(command_id::kOpen); }, "打开", {},
                                           [&] {
                                               filter = ShownFileFilterName();
                                               listsCsv = ShownFileFilterLists("数据.csv");
                                               listsLabel = ShownFileFilterLists("标签.ini");
                                               ExpectFilterListWhole(ShotPath("open_filters"));
                                           }),
                        "打开");
    EXPECT_EQ(filter, "CSV 文件 (*.csv)");
    EXPECT_TRUE(listsCsv);
    EXPECT_FALSE(listsLabel);
}

// Under a window manager each file dialog, its frame included, and its filter list are whole.
TEST_F(LabelsmithDialogs, TheFileDialogsAreWholeUnderAWindowManager) {
    // The session lives for the whole test. The assertion stops the test when it is not running,
    // because the dialogs would then be measured without a window manager.
    const OpenboxSession manager;
    ASSERT_TRUE(manager.Running());
    ExpectWholeOnScreen(
        MeasureModalDialog([&] { Command(command_id::kOpen); }, "打开", ShotPath("open_managed"),
                           [] { ExpectFilterListWhole(ShotPath("open_filters_managed")); }),
        "打开 under a window manager");
    // Save As is measured the same way, its frame included.
    ExpectWholeOnScreen(MeasureModalDialog([&] { Command(command_id::kSaveAs); }, "另存为",
                                           ShotPath("save_managed")),
                        "另存为 under a window manager");
}

}  // namespace
