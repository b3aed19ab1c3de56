#pragma once
// The modeless on-screen keypad: digits, sign, point, backspace and clear on a value edit, the
// field's limits shown beside it. OK hands a value within the limits to the field; a value
// outside them is replaced by the violated limit with a hint, and the operator confirms again.

#include <wx/dialog.h>

#include <string>

class CNumKeyBoardStatic;
class wxStaticText;
class wxTextCtrl;

class CNumKeyboardDlg : public wxDialog {
public:
    static constexpr int kValueEditId = 1096;
    static constexpr int kLowerLimitId = 1097;
    static constexpr int kUpperLimitId = 1098;
    static constexpr int kHintId = 1230;
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;
    static constexpr int kFirstDigitId = 1099;  // "0"; "9" is 1108
    static constexpr int kMinusId = 1109;
    static constexpr int kPointId = 1110;
    static constexpr int kBackspaceId = 1111;
    static constexpr int kClearId = 1112;

    CNumKeyboardDlg(wxWindow* parent, double lower, double upper);

    void SetOwnerStatic(CNumKeyBoardStatic* field) { field_ = field; }
    void SetInitialText(const std::string& text) { initialText_ = text; }
    void FocusValueEdit();

    // The keypad's UI-language texts, shared by every keypad of the process.
    static void FreeLanguageTexts();

    // Hands the focus back to the field's window first: without a window manager nobody else
    // does, and the next tap's late focus change would close the next keypad at once.
    bool Destroy() override;

    // The top left corner for a keypad of this size tapped at the point, moved up and left so
    // that it stays on the work area.
    static wxPoint PlaceOnWorkArea(const wxPoint& tap, const wxSize& size);

    // The keys and OK as the buttons run them.
    void PressButton(int id);
    void OnOk();
    wxTextCtrl& ValueEdit() const { return *valueEdit_; }
    std::string HintText() const;

private:
    void ApplyLanguageTexts();
    void ShowRefusal(const std::string& editText, std::size_t message, const char* builtInHint);

    CNumKeyBoardStatic* field_ = nullptr;
    std::string initialText_;
    wxTextCtrl* valueEdit_ = nullptr;
    double lower_;
    double upper_;
    bool wasActive_ = false;
    bool active_ = false;
};
