/*
 * Keeps the dialog's own copy of the label layers, plus the finished parts that can carry labels.
 * The constructor collects those parts' codes and their board indices in matching order, so a part
 * number is a position in partCodes_ and partBoards_ maps it back to a board. Reads find a part's
 * entry by its code, and every edit of layers_ sets modified_.
 */
#include "kerfpilot/pattern/layerlabels.h"

#include <algorithm>

#include "platform/text/strings.h"

namespace {

// Every field between commas, empty ones kept.
std::vector<std::string> SplitEntry(std::string_view entry) {
    // For example, "A1,x,,y" gives {"A1","x","","y"}, and an entry without a comma gives one
    // field.
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t comma = entry.find(','); comma != std::string_view::npos;
         comma = entry.find(',', start)) {
        fields.emplace_back(entry.substr(start, comma - start));
        start = comma + 1;
    }
    // The text after the last comma is always added, so a trailing comma yields a final empty
    // field.
    fields.emplace_back(entry.substr(start));
    return fields;
}

}  // namespace

LayerLabels::LayerLabels(const std::vector<PatternBoard>& boards, std::vector<LayerRecord> layers,
                         std::vector<std::string> fieldNames)
    : fieldNames_(std::move(fieldNames)), layers_(std::move(layers)) {
    // Boards that are not finished parts get no part number, so part i is generally not board i.
    for (std::size_t i = 0; i < boards.size(); ++i) {
        if (IsFinishedPart(boards[i])) {
            partCodes_.push_back(boards[i].Code);
            partBoards_.push_back(static_cast<int>(i));
        }
    }
}

bool LayerLabels::ShownLabelled(int layer, int part) const {
    if (!HasLayer(layer) || !HasPart(part)) {
        return false;
    }
    const std::string& code = partCodes_[part];
    const auto& entries = layers_[layer].Entries;
    return std::any_of(entries.begin(), entries.end(),
                       [&code](const std::string& entry) { return entry.starts_with(code); });
}

std::vector<std::string> LayerLabels::PartValues(int layer, int part) const {
    // The result always holds one slot per field name, even when the layer or part is invalid or
    // has no entry.
    std::vector<std::string> values(fieldNames_.size());
    if (!HasLayer(layer) || !HasPart(part)) {
        return values;
    }
    const LayerRecord& labels = layers_[layer];
    const std::size_t entry = FindLabelEntry(labels, partCodes_[part]);
    if (entry == labels.Entries.size()) {
        return values;
    }
    const std::vector<std::string> fields = SplitEntry(labels.Entries[entry]);
    // The code comes first; fields beyond the rows are not shown, rows beyond the fields stay
    // empty so that no value of another part is saved with this one.
    for (std::size_t i = 0; i < values.size() && i + 1 < fields.size(); ++i) {
        values[i] = fields[i + 1];
    }
    return values;
}

void LayerLabels::SaveSheetCount(int layer, int count) {
    if (HasLayer(layer)) {
        layers_[layer].SheetCount = std::max(count, 1);
        modified_ = true;
    }
}

LabelSave LayerLabels::SavePartValues(int layer, int part, const std::vector<std::string>& values) {
    if (!HasLayer(layer) || !HasPart(part)) {
        return LabelSave::Unchanged;
    }
    // Every value adds ",value", even an empty one, so the fields keep their positions. For
    // example, {"x","","y"} becomes "A1,x,,y".
    std::string entry = partCodes_[part];
    bool anyValue = false;
    for (const std::string& value : values) {
        const std::string_view trimmed = text::Trim(value);
        // The comma check returns before anything is touched, so a refused save leaves the layer
        // as it was.
        if (trimmed.find(',') != std::string_view::npos) {
            return LabelSave::CommaInValue;
        }
        anyValue = anyValue || !trimmed.empty();
        entry += ',';
        entry += trimmed;
    }
    auto& entries = layers_[layer].Entries;
    // The entry is found by "code," and not by the code alone, so another part with a longer code
    // sharing this prefix is not overwritten.
    const std::size_t found = FindLabelEntry(layers_[layer], partCodes_[part]);
    if (anyValue) {
        // A new entry goes at the end, while an existing one is replaced where it stands.
        if (found == entries.size()) {
            entries.push_back(std::move(entry));
        } else {
            entries[found] = std::move(entry);
        }
        modified_ = true;
        return LabelSave::Saved;
    }
    if (found == entries.size()) {
        return LabelSave::Unchanged;
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(found));
    modified_ = true;
    return LabelSave::Cleared;
}

int LayerLabels::AddLayer() {
    layers_.emplace_back();
    modified_ = true;
    return LayerCount();
}

void LayerLabels::DeleteLayer(int layer) {
    if (HasLayer(layer)) {
        // The layers after the deleted one move down one index. An invalid index changes nothing
        // and leaves modified_ alone.
        layers_.erase(layers_.begin() + layer);
        modified_ = true;
    }
}
