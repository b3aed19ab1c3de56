/*
 * Turns what the property dialogs typed or chose into model values. A shared whole-text parser
 * backs the line-width and label-size checks. The text and barcode models map list positions to a
 * stored selection or field index. Each list is rebuilt from NamesLine by SplitFields on every
 * call, so an index is checked only against the list as it is now. The Initial methods give the
 * entry to select when a dialog opens, and the Confirm methods take the window's choice and edit
 * text after OK.
 */
#include "labelsmith/propertymodels.h"

#include <charconv>

#include "labelsmith/barcodevalue.h"
#include "labelsmith/fieldlist.h"
#include "labelsmith/labelformatfile.h"
#include "platform/text/strings.h"

namespace {

// The whole (trimmed) text as a number, in the C locale.
template <class Number>
std::optional<Number> ParseWhole(std::string_view typed) {
    typed = text::Trim(typed);
    // from_chars accepts a leading minus but not a plus, so one plus sign is dropped first: "+5"
    // gives 5, while "++5" still fails.
    if (!typed.empty() && typed.front() == '+') {
        typed.remove_prefix(1);
    }
    Number value{};
    const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), value);
    // The whole text must be consumed: "12mm" stops at 'm' and is refused, as is an empty or
    // all-blank entry.
    if (typed.empty() || error != std::errc{} || end != typed.data() + typed.size()) {
        return std::nullopt;
    }
    return value;
}

bool IsIndexOf(int index, const std::vector<std::string>& entries) {
    return index >= 0 && index < static_cast<int>(entries.size());
}

}  // namespace

std::optional<int> LineDialogModel::ParseWidth(std::string_view typed) {
    const auto width = ParseWhole<int>(typed);
    if (!width || *width < kMinWidth || *width > kMaxWidth) {
        return std::nullopt;
    }
    return width;
}

std::vector<std::string> TextDialogModel::Entries() const {
    return SplitFields(NamesLine);
}

int TextDialogModel::InitialSelection() const {
    const auto entries = Entries();
    // With entries {"A","B"}, Selection 1 and Text "B" give 1. With Text "C" the result is -1, so
    // the edit part shows the typed text instead.
    const bool names =
        IsIndexOf(Selection, entries) && (Text.empty() || entries[Selection] == Text);
    return names ? Selection : -1;
}

void TextDialogModel::Confirm(int chosen, std::string editText) {
    const auto entries = Entries();
    // Choosing "B" and then editing it to "Bx" stores -1, so the edited text is kept as typed
    // rather than bound to the entry.
    Selection = IsIndexOf(chosen, entries) && entries[chosen] == editText ? chosen : -1;
    Text = std::move(editText);
}

std::vector<std::string> BarcodeDialogModel::Entries() const {
    std::vector<std::string> entries = SplitFields(NamesLine);
    if (!entries.empty()) {
        entries.insert(entries.begin(), kNoField);
    }
    return entries;
}

int BarcodeDialogModel::InitialEntry() const {
    // FieldIndex -1 maps to entry 0, kNoField, and field 2 maps to entry 3. That entry is kept
    // only while the list still holds that many names.
    const int entry = FieldIndex + 1;
    return IsIndexOf(entry, Entries()) ? entry : -1;
}

bool BarcodeDialogModel::Confirm(int chosenSymbology, int chosenEntry, std::string value) {
    // Entry 0 is "（无）"; a name's field is one less than its entry.
    const int field = chosenEntry > 0 && IsIndexOf(chosenEntry, Entries()) ? chosenEntry - 1 : -1;
    // A negative symbology means none was chosen, so the stored one stays and the value is checked
    // against it.
    const int symbology = chosenSymbology >= 0 ? chosenSymbology : Symbology;
    // A barcode bound to a field takes its data from that field, so only an unbound one must have
    // a value that fits.
    if (field < 0 && !BarcodeValueFits(symbology, value)) {
        return false;
    }
    Symbology = symbology;
    FieldIndex = field;
    Value = std::move(value);
    return true;
}

std::string BarcodeDialogModel::Refusal(int chosenSymbology) const {
    return BarcodeValueRule(chosenSymbology >= 0 ? chosenSymbology : Symbology);
}

std::optional<float> LabelSizeModel::ParseSize(std::string_view typed) {
    const auto size = ParseWhole<float>(typed);
    if (!size || !label_format::IsValidLabelSize(*size)) {
        return std::nullopt;
    }
    return size;
}
