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
    std::string Text;  // on opening the item's text (none for a new one); after OK the edit part's
    int Rotation = 0;
    bool Centred = false;

    std::vector<std::string> Entries() const;
    // The entry to select on opening: the selection when it lies in the list and names the text
    // (or there is no text yet); else -1, and the edit part shows the text.
    int InitialSelection() const;
    // OK: the chosen entry counts only while the edit part still shows it; a typed text gives -1.
    void Confirm(int chosen, std::string editText);
};

// A barcode: its symbology, its field or, without one, its own fixed value.
struct BarcodeDialogModel {
    // A new barcode: "Code 128 AUTO", the first field.
    static constexpr int kNewSymbology = 7;
    static constexpr const char* kNewValue = "0123456789128";
    std::string NamesLine;
    bool PrintDigits = true;
    int Symbology = kNewSymbology;
    int Rotation = 0;
    int FieldIndex = 0;
    std::string Value = kNewValue;

    // The field list: with fields, "（无）" first, which unbinds the barcode to its own value,
    // then the names.
    static constexpr const char* kNoField = "（无）";
    std::vector<std::string> Entries() const;
    // The entry to select on opening: the item's field, or "（无）" for none; -1 when the field
    // lies outside the list or there are no fields.
    int InitialEntry() const;
    // OK: no field when "（无）" or nothing is chosen, and then the value must fit the chosen
    // symbology (BarcodeValueFits); false, nothing taken, when it does not. A symbology the list
    // does not show (none chosen) is kept.
    bool Confirm(int chosenSymbology, int chosenEntry, std::string value);
    // What the dialog says when it refuses the value for the chosen symbology.
    std::string Refusal(int chosenSymbology) const;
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
