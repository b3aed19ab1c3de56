// The document's layer request answered by the frame with the layer dialog: OK with changes
// replaces the pattern's layers and asks about the planned count; Cancel and an unchanged OK
// leave the pattern as it was.

#include <gtest/gtest.h>

#include "kerfpilot/shell/ui/mainframe.h"
#include "tests/kerfpilot/pattern/ui/layerdialogtest.h"
#include "tests/kerfpilot/shell/ui/expectmessagebox.h"
#include "tests/support/tempappfolder.h"

namespace {

using namespace layer_dialog;

constexpr char kCountQuestion[] = "当前图案上板总数与图层信息不一致\n是否按图层修改？";

class EditLayers : public ::testing::Test {
protected:
    void SetUp() override {
        FillPattern(document.Pattern);
        // Values that differ from each other, so the changes made after the question can be seen.
        document.Pattern.PlannedCount = 3;
        document.Pattern.RemainingCount = 1;
        FillTemplate(document.LabelTemplate);
        // The frame takes the document, and the document's layer request is answered through it.
        frame = new CMainFrame(document, {});
    }
    void TearDown() override {
        // wxWidgets deletes a destroyed top-level window at idle time; processing idle here
        // completes that before the next test.
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }

    TempAppFolder folder;
    DefaultSettings defaults;
    CKerfpilotDoc document{defaults};
    CMainFrame* frame = nullptr;
};

TEST_F(EditLayers, OkWithChangesReplacesTheLayersAndYesTakesTheirSheets) {
    int result = 0;
    wxTEST_DIALOG(result = document.EditLayers(), ExpectLayerDialog([](CDialogSetLayer& d) {
                      Select(d, 0);
                      BoardCountEdit(d).SetValue(wxASCII_STR("4"));
                      Press(d, CDialogSetLayer::kSaveId);
                      Select(d, 1, 0);
                      TypeValue(d, 1, "中");
                      Press(d, CDialogSetLayer::kSaveId);
                      d.SetReturnCode(wxID_OK);
                  }),
                  ExpectMessageBox(wxID_YES, kCountQuestion, Text(wxTheApp->GetAppDisplayName())));
    EXPECT_EQ(result, 1);
    const PatternModel& pattern = document.Pattern;
    ASSERT_EQ(pattern.LayerCount, 2);
    EXPECT_EQ(pattern.Layers[0].SheetCount, 4);
    // The value typed in row 1 stands second of three fields, and the other two are empty.
    EXPECT_EQ(pattern.Layers[1].Entries, (std::vector<std::string>{"123,x,y,z", "12,,中,"}));
    // Layer 1's 4 sheets plus layer 2's 1 give 5, and the remaining count is set to the same.
    EXPECT_EQ(pattern.PlannedCount, 5);
    EXPECT_EQ(pattern.RemainingCount, 5);
    EXPECT_EQ(pattern.Modified, 1);
}

TEST_F(EditLayers, CancelOrAnUnchangedOkLeavesThePattern) {
    for (const int answer : {wxID_CANCEL, wxID_OK}) {
        int result = -1;
        // No message box is expected here, so the count question must not be asked; a shown one
        // would fail wxTEST_DIALOG.
        wxTEST_DIALOG(result = document.EditLayers(),
                      ExpectLayerDialog([answer](CDialogSetLayer& d) {
                          if (answer == wxID_CANCEL) {
                              // A change that is made and then cancelled must be dropped.
                              Press(d, CDialogSetLayer::kNewLayerId);
                          }
                          d.SetReturnCode(answer);
                      }));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(document.Pattern.Layers.size(), 2u);
        EXPECT_EQ(document.Pattern.PlannedCount, 3);
        EXPECT_EQ(document.Pattern.Modified, 0);
    }
}

}  // namespace
