#pragma once
// What the four property dialogs hold, take in and give back; the windows only show them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The line width (also a rectangle's border).
struct LineDialogModel {
    static constexpr int kMinWidth = 1;
    static constexpr int kMaxWidth = 20;
    int Width = 1;

    // The typed width when it is a whole number within the range.
    static std::optional<int> ParseWidth(std::string_view typed);
};

// The text of a static or dynamic text: a field name chosen from the list or a typed text.
struct TextDialogModel {
    std::string NamesLine;  // the list's source
    int Selection = 0;
    std::string Text;  // after OK: the edit part's text
    int Rotation = 0;
    bool Centred = false;

    std::vector<std::string> Entries() const;
    // The entry to select on opening, -1 when the selection lies outside the list.
    int InitialSelection() const;
    // OK: the chosen entry counts only while the edit part still shows it; a typed text gives -1.
    void Confirm(int chosen, std::string editText);
};

struct BarcodeDialogModel {
    // The dialog always opens on "Code 128 AUTO" and the first field.
    static constexpr int kInitialSymbology = 7;
    std::string NamesLine;
    bool PrintDigits = true;
    int Symbology = 0;
    int Rotation = 0;
    int FieldIndex = 0;

    std::vector<std::string> Entries() const;
    int InitialField() const;
    // OK: the field is -1 when the list is empty.
    void Confirm(int chosenSymbology, int chosenField);
};

// The label's size in millimetres.
struct LabelSizeModel {
    float Width = 0;
    float Height = 0;

    // The typed size when it is a number with 0 < size <= 1000.
    static std::optional<float> ParseSize(std::string_view typed);
};

// The texts the dialogs show when they refuse a value.
constexpr const char* kLineWidthRefusal = "请输入一个介于 1 和 20 之间的整数。";
constexpr const char* kLabelSizeRefusal = "请输入一个大于 0 且不超过 1000 的数字。";
