// The keypad as its field opens it: the keys, the limits, the value sent and the parent's
// notice.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "kerfpilot/controls/ui/numkeyboarddlg.h"
#include "kerfpilot/controls/ui/numkeyboardstatic.h"
#include "platform/text/encoding.h"
#include "tests/support/tempappfolder.h"

namespace {

// The field's id; the panel's button handler checks that every notice carries it, so a notice from
// any other control fails the test.
constexpr int kFieldId = 1300;

// Each test gets a shown frame with one keypad field and a record of the field's text at each
// notice. Teardown destroys the frame and runs pending events so the deferred deletion happens. It
// then frees the keypad texts, which are otherwise kept across keypads, so no test sees hints read
// during another.
class Keypad : public ::testing::Test {
protected:
    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, wxString(), wxPoint(0, 0), wxSize(400, 300));
        panel_ = new wxPanel(frame_);
        field_ = new CNumKeyBoardStatic(panel_, kFieldId, wxPoint(10, 10), wxSize(80, 20));
        // The field's text is read inside the handler, so the record shows what the keypad had
        // written into the field when the notice came.
        panel_->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
            notices_.push_back(field_->Text());
            EXPECT_EQ(event.GetId(), kFieldId);
        });
        frame_->Show();
    }
    void TearDown() override {
        frame_->Destroy();
        wxTheApp->ProcessPendingEvents();
        CNumKeyboardDlg::FreeLanguageTexts();
    }

    // The returned keypad is the one the field now holds; the reference stays usable only until
    // that keypad closes and is deleted on idle.
    CNumKeyboardDlg& Open() {
        field_->OpenKeypad(wxPoint(5, 5));
        return *field_->Keypad();
    }
    // Keys by their labels: digits, "-", ".", "<", "C".
    void Type(CNumKeyboardDlg& keypad, const std::string& keys) {
        // Any character not listed below is taken as a digit and pressed as its offset from the
        // first digit key, e.g. '7' presses kFirstDigitId + 7.
        for (const char key : keys) {
            switch (key) {
                case '-':
                    keypad.PressButton(CNumKeyboardDlg::kMinusId);
                    break;
                case '.':
                    keypad.PressButton(CNumKeyboardDlg::kPointId);
                    break;
                case '<':
                    keypad.PressButton(CNumKeyboardDlg::kBackspaceId);
                    break;
                case 'C':
                    keypad.PressButton(CNumKeyboardDlg::kClearId);
                    break;
                default:
                    keypad.PressButton(CNumKeyboardDlg::kFirstDigitId + (key - '0'));
            }
        }
    }
    static std::string Value(const CNumKeyboardDlg& keypad) {
        return std::string(keypad.ValueEdit().GetValue().ToUTF8().data());
    }
    // A closed keypad goes when the program is next idle.
    bool KeypadClosed() {
        // Pending events run first, then the idle pass in which a closed keypad is deleted; only
        // after that does the field report no keypad.
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        return field_->Keypad() == nullptr;
    }

    TempAppFolder folder_;
    wxFrame* frame_ = nullptr;
    wxPanel* panel_ = nullptr;
    CNumKeyBoardStatic* field_ = nullptr;
    std::vector<std::string> notices_;
};

TEST_F(Keypad, KeysBuildTheEntryAndOkSendsItToTheField) {
    CNumKeyboardDlg& keypad = Open();
    EXPECT_EQ(Value(keypad), "");
    Type(keypad, "-.");  // no point right after the sign
    Type(keypad, "0.5");
    EXPECT_EQ(Value(keypad), "-0.5");
    // Four backspaces remove all four characters of "-0.5", leaving an empty entry for "1.23456".
    Type(keypad, "<<<<");
    Type(keypad, "1.23456");
    // The limits are set after typing but before OK, so they are read when OK is pressed.
    field_->SetLimits(0, 10);
    keypad.OnOk();
    EXPECT_TRUE(KeypadClosed());
    EXPECT_EQ(field_->Text(), "1.23");  // 1234 thousandths
    EXPECT_EQ(notices_, (std::vector<std::string>{"1.23"}));
}

TEST_F(Keypad, AnEntryAboveTheUpperLimitIsReplacedByItWithAHint) {
    field_->SetLimits(0, 3000);
    CNumKeyboardDlg& keypad = Open();
    Type(keypad, "3000.5");
    // 3000.5 is over the limit of 3000. OK writes the limit into the entry with two decimals,
    // shows the upper-limit hint, keeps the keypad open and sends no notice.
    keypad.OnOk();
    EXPECT_EQ(Value(keypad), "3000.00");
    EXPECT_EQ(keypad.HintText(), "提示：输入值大于上限");
    EXPECT_TRUE(notices_.empty());
    keypad.OnOk();  // exactly the limit passes
    EXPECT_TRUE(KeypadClosed());
    EXPECT_EQ(notices_, (std::vector<std::string>{"3000.00"}));
}

TEST_F(Keypad, AnEmptyEntryIsZeroAndALowerLimitAboveItRefusesIt) {
    field_->SetLimits(5, 100);
    CNumKeyboardDlg& keypad = Open();
    // An empty entry counts as 0, below the lower limit 5, so the entry becomes "5.00" with the
    // lower-limit hint.
    keypad.OnOk();
    EXPECT_EQ(Value(keypad), "5.00");
    EXPECT_EQ(keypad.HintText(), "提示：输入值小于下限");
    // With the lower limit back at 0, an empty OK from a new keypad writes "0.00" over the field's
    // "7.00"; an empty entry does not keep the field's text.
    field_->SetLimits(0, 100);
    field_->SetTextLocked("7.00");
    CNumKeyboardDlg& second = Open();
    second.OnOk();
    EXPECT_TRUE(KeypadClosed());
    EXPECT_EQ(field_->Text(), "0.00");
}

TEST_F(Keypad, ATypedNonNumberStaysWithAHint) {
    CNumKeyboardDlg& keypad = Open();
    // The keys give only digits, sign, point, backspace and clear, so a letter is put in with
    // ChangeValue.
    keypad.ValueEdit().ChangeValue(wxASCII_STR("12a"));
    keypad.OnOk();
    EXPECT_EQ(Value(keypad), "12a");
    EXPECT_EQ(keypad.HintText(), "提示：存在非法字符");
    EXPECT_FALSE(KeypadClosed());
}

TEST_F(Keypad, TheSameTextAsTheFieldClosesWithoutNotice) {
    field_->SetTextLocked("12");
    CNumKeyboardDlg& keypad = Open();
    Type(keypad, "12");
    keypad.OnOk();
    EXPECT_TRUE(KeypadClosed());
    EXPECT_TRUE(notices_.empty());
    EXPECT_EQ(field_->Text(), "12");
}

TEST_F(Keypad, AValueBeyond32BitThousandthsIsRefusedLikeALimit) {
    // The upper limit of 1e12 is not what refuses this entry. 3000000 is 3,000,000,000
    // thousandths, above the 32-bit maximum of 2,147,483,647. The entry is replaced by that
    // maximum shown with two decimals, 2147483.64.
    field_->SetLimits(0, 1e12);
    CNumKeyboardDlg& keypad = Open();
    Type(keypad, "3000000");
    keypad.OnOk();
    EXPECT_EQ(Value(keypad), "2147483.64");
    EXPECT_EQ(keypad.HintText(), "提示：输入值大于上限");
    EXPECT_TRUE(notices_.empty());
}

TEST_F(Keypad, HintsComeFromTheLanguageFile) {
    // The file is written in the code page, one id and text per line with CRLF ends; the line with
    // id 7000 supplies the upper-limit hint.
    folder_.WriteFile("UI_Language/NumKeyboard.txt",
                      text::Utf8ToCodePage("1037 Value:\r\n7000 Too big\r\n7001 Too small\r\n"));
    CNumKeyboardDlg& keypad = Open();
    Type(keypad, "5000");
    keypad.OnOk();
    EXPECT_EQ(keypad.HintText(), "Too big");
}

TEST_F(Keypad, TheTextsAreReadOnceAndAgainAfterAFieldWithAKeypadWent) {
    const auto keypadFile = [this](const char* hint) {
        folder_.WriteFile("UI_Language/NumKeyboard.txt",
                          text::Utf8ToCodePage(std::string("1037 Value:\r\n7000 ") + hint));
    };
    const auto hintAbove = [this] {
        CNumKeyboardDlg& keypad = Open();
        Type(keypad, "5000");
        keypad.OnOk();
        return keypad.HintText();
    };
    keypadFile("first");
    EXPECT_EQ(hintAbove(), "first");
    // While the field lives, the texts already read are kept, so rewriting the file changes
    // nothing.
    keypadFile("second");
    EXPECT_EQ(hintAbove(), "first");
    // Destroying the field and creating a new one makes the next keypad read the file again.
    field_->Destroy();
    field_ = new CNumKeyBoardStatic(panel_, kFieldId, wxPoint(10, 10), wxSize(80, 20));
    EXPECT_EQ(hintAbove(), "second");
    // A keypad closed before its field goes counts too.
    keypadFile("third");
    // The keypad opened by the last hintAbove is still open, since its entry of 5000 was refused;
    // cancel closes it before its field is destroyed.
    field_->Keypad()->PressButton(CNumKeyboardDlg::kCancelId);
    ASSERT_TRUE(KeypadClosed());
    field_->Destroy();
    field_ = new CNumKeyBoardStatic(panel_, kFieldId, wxPoint(10, 10), wxSize(80, 20));
    EXPECT_EQ(hintAbove(), "third");
}

TEST_F(Keypad, OpensMovedUpAndLeftToStayOnTheWorkArea) {
    const wxSize size(200, 250);
    // The checks take the work area as 1024 by 768. A 200 by 250 keypad at (1000, 700) would reach
    // (1200, 950), so its corner is moved up and left; at (10, 20) it fits and stays.
    const wxPoint corner = CNumKeyboardDlg::PlaceOnWorkArea(wxPoint(1000, 700), size);
    EXPECT_LE(corner.x + size.x, 1024);
    EXPECT_LE(corner.y + size.y, 768);
    EXPECT_EQ(CNumKeyboardDlg::PlaceOnWorkArea(wxPoint(10, 20), size), wxPoint(10, 20));
}

TEST_F(Keypad, ANewTapReplacesTheOpenKeypad) {
    CNumKeyboardDlg& first = Open();
    Type(first, "5");
    CNumKeyboardDlg& second = Open();
    KeypadClosed();
    EXPECT_EQ(field_->Keypad(), &second);
    // The new keypad starts empty; the "5" typed into the first is not carried over.
    EXPECT_EQ(Value(second), "");
}

}  // namespace
