// The pattern settings dialog: its fields, the prompts of fields that do not read, the size
// checks, the kerf kept in init.dat, defaults and restore.

#include "kerfpilot/pattern/ui/setpatterninfo.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <cstring>
#include <functional>

#include "platform/win/controltemplate.h"
#include "tests/kerfpilot/shell/ui/expectmessagebox.h"
#include "tests/support/tempappfolder.h"

namespace {

using Id = CSetPatternInfo;

// Runs the test's steps on the shown dialog and returns what the dialog ended with.
class ExpectShown : public wxExpectModalBase<CSetPatternInfo, ExpectShown> {
public:
    // The steps are kept and run only once the dialog is shown modally.
    explicit ExpectShown(std::function<void(CSetPatternInfo&)> steps) : steps_(std::move(steps)) {}

protected:
    // The return code is set to wxID_CANCEL before the steps run, so steps that never accept the
    // dialog report cancel. A successful OnOK replaces it, and the code returned here is what
    // ShowModal yields.
    int OnInvoked(CSetPatternInfo* dialog) const override {
        dialog->SetReturnCode(wxID_CANCEL);
        steps_(*dialog);
        return dialog->GetReturnCode();
    }

private:
    std::function<void(CSetPatternInfo&)> steps_;
};

// The control found for the id is cast to wxTextCtrl unchecked, so the id must name a text field.
std::string Field(const wxWindow& dialog, int id) {
    return Utf8(static_cast<wxTextCtrl*>(win::FindControl(dialog, id))->GetValue());
}

class PatternInfoDialog : public testing::Test {
protected:
    // The four known bytes let a test see whether the dialog rewrote init.dat.
    void SetUp() override { folder.WriteFile("ini/init.dat", "old!"); }
    void TearDown() override { CSetPatternInfo::FreeLanguageTexts(); }

    // The dialog on a pattern of 2440 x 1220, kerf 4.8, 85.34 % used, 2 of 5 sheets left.
    int Show(const std::function<void(CSetPatternInfo&)>& steps, bool reduced = false) {
        // Each call builds a new dialog, so after Show returns, dialog is the last one shown and
        // its Values() can still be read. The same defaults object is shared by every call.
        dialog = std::make_unique<CSetPatternInfo>(nullptr, defaults);
        dialog->SetBaseFolder(folder.Path());
        dialog->SetValues(2440, 1220, 4.8, 18, 1, "白橡", 10, 0.8534f, 2, 5);
        dialog->SetReduced(reduced);
        int result = 0;
        // wxTEST_DIALOG expects a modal CSetPatternInfo during ShowModal and hands it to
        // ExpectShown.
        wxTEST_DIALOG(result = dialog->ShowModal(), ExpectShown(steps));
        return result;
    }

    TempAppFolder folder;
    DefaultSettings defaults;
    std::unique_ptr<CSetPatternInfo> dialog;
};

TEST_F(PatternInfoDialog, ShowsThePatternsValues) {
    Show([](CSetPatternInfo& d) {
        EXPECT_EQ(Field(d, Id::kLengthId), "2440");
        EXPECT_EQ(Field(d, Id::kKerfId), "4.8");
        EXPECT_EQ(Field(d, Id::kQuantityId), "2");
        EXPECT_EQ(Utf8(win::FindControl(d, Id::kUtilisationId)->GetLabel()), "板材利用率: 85.3%");
        EXPECT_FALSE(win::FindControl(d, Id::kKeepGrainId)->IsEnabled());
        EXPECT_EQ(Utf8(d.GetTitle()), "图案设置");
    });
}

// 3300 is accepted and 3301 refused. A width of 0 is refused, and with both sizes 0 the refusal
// names the length, so length is checked first.
TEST_F(PatternInfoDialog, SizesUpToTheLargestBoard) {
    const struct {
        const char* length;
        const char* width;
        const char* refusal;  // none: accepted
    } cases[] = {{"3300", "1220", nullptr},
                 {"3301", "1220", "板长度超限"},
                 {"2440", "0", "板宽度超限"},
                 {"0", "0", "板长度超限"}};
    for (const auto& c : cases) {
        const int result = Show([&](CSetPatternInfo& d) {
            win::SetControlText(d, Id::kLengthId, c.length);
            win::SetControlText(d, Id::kWidthId, c.width);
            if (c.refusal) {
                wxTEST_DIALOG(d.OnOK(), ExpectMessageBox(wxID_OK, c.refusal, "图案设置"));
            } else {
                d.OnOK();
            }
        });
        // A refusal leaves the cancel code set before the steps, while an accepted OnOK returns
        // wxID_OK.
        EXPECT_EQ(result, c.refusal ? wxID_CANCEL : wxID_OK) << c.length;
        if (!c.refusal) {
            // The accepted case is the only one typed as 3300, so the stored length must be that
            // value.
            EXPECT_DOUBLE_EQ(dialog->Values().Length, 3300);
        }
    }
}

TEST_F(PatternInfoDialog, AFieldThatDoesNotReadIsPromptedAndKeepsTheFocus) {
    const struct {
        int id;
        const char* text;
        const char* prompt;
    } cases[] = {{Id::kLengthId, "12a", "请输入一个数字。"},
                 {Id::kTrimId, "1001", "请输入一个介于 0 和 1000 之间的数字。"},
                 {Id::kKerfId, "-1", "请输入一个介于 0 和 1000 之间的数字。"},
                 {Id::kKerfId, "nan", "请输入一个数字。"},
                 {Id::kQuantityId, "2.5", "请输入一个整数。"}};
    for (const auto& c : cases) {
        const int result = Show([&](CSetPatternInfo& d) {
            // The dialog is shown so a control can hold the focus, and wxYield lets pending focus
            // events run before FindFocus is checked.
            d.Show();
            win::SetControlText(d, c.id, c.text);
            wxTEST_DIALOG(d.OnOK(),
                          ExpectMessageBox(wxID_OK, c.prompt, Utf8(wxTheApp->GetAppDisplayName())));
            wxYield();
            EXPECT_EQ(wxWindow::FindFocus(), win::FindControl(d, c.id)) << c.text;
            d.Hide();
        });
        EXPECT_EQ(result, wxID_CANCEL) << c.text;
    }
    // After every prompt, the default kerf and init.dat are unchanged.
    EXPECT_FLOAT_EQ(defaults.BladeThickness, 4.8f);
    EXPECT_EQ(ReadFileBytes(folder.Path() / "ini" / "init.dat"), "old!");
}

// 4.8005 is 0.0005 from 4.8, so init.dat stays "old!". 4.81 is 0.01 away, so it is written as the
// float's four raw bytes in native byte order, and the defaults take it too.
TEST_F(PatternInfoDialog, AKerfChangeAboveAThousandthIsKeptInInitDat) {
    Show([](CSetPatternInfo& d) {
        win::SetControlText(d, Id::kKerfId, "4.8005");
        d.OnOK();
    });
    EXPECT_EQ(ReadFileBytes(folder.Path() / "ini" / "init.dat"), "old!");
    Show([](CSetPatternInfo& d) {
        win::SetControlText(d, Id::kKerfId, "4.81");
        d.OnOK();
    });
    const float kept = 4.81f;
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &kept, 4);
    EXPECT_EQ(ReadFileBytes(folder.Path() / "ini" / "init.dat"), bytes);
    EXPECT_FLOAT_EQ(defaults.BladeThickness, 4.81f);
}

TEST_F(PatternInfoDialog, DefaultsAndRestore) {
    Show([](CSetPatternInfo& d) {
        // Restore first gives quantity 5, the last value passed to SetValues. After the defaults
        // it gives 1, so restore here ends on the defaults' value.
        d.OnRestore();
        EXPECT_EQ(Field(d, Id::kQuantityId), "5");
        d.OnDefault();
        EXPECT_EQ(Field(d, Id::kLengthId), "2440");
        EXPECT_EQ(Field(d, Id::kWidthId), "1420");
        EXPECT_EQ(Field(d, Id::kTrimId), "10");
        EXPECT_EQ(Field(d, Id::kQuantityId), "1");
        // The station's blade thickness is a float; it shows as typed.
        EXPECT_EQ(Field(d, Id::kKerfId), "4.8");
        EXPECT_FALSE(static_cast<wxCheckBox*>(win::FindControl(d, Id::kKeepGrainId))->GetValue());
        d.OnRestore();
        EXPECT_EQ(Field(d, Id::kQuantityId), "1");
    });
    // In reduced mode the quantity is hidden and the material disabled, and the defaults turn
    // keep-grain on.
    Show(
        [](CSetPatternInfo& d) {
            EXPECT_FALSE(win::FindControl(d, Id::kQuantityId)->IsShown());
            EXPECT_FALSE(win::FindControl(d, Id::kMaterialId)->IsEnabled());
            d.OnDefault();
            EXPECT_TRUE(
                static_cast<wxCheckBox*>(win::FindControl(d, Id::kKeepGrainId))->GetValue());
        },
        true);
}

}  // namespace
