#pragma once
// What the layer dialog edits: its own copy of a pattern's label layers, the finished parts that
// carry labels and the template fields they print. A part's entry in a layer is its code and then
// one comma-separated value per field, so a value may never hold a comma itself.

#include <string>
#include <string_view>
#include <vector>

#include "kerfpilot/pattern/layerrecord.h"
#include "kerfpilot/pattern/patternboard.h"

enum class LabelSave {
    Saved,         // the part's entry was written
    Cleared,       // all values empty: the part's entry was removed
    Unchanged,     // all values empty and the part had no entry
    CommaInValue,  // refused: a value holds a comma and would shift every later field
};

class LayerLabels {
public:
    LayerLabels() = default;
    LayerLabels(const std::vector<PatternBoard>& boards, std::vector<LayerRecord> layers,
                std::vector<std::string> fieldNames);

    const std::vector<std::string>& PartCodes() const { return partCodes_; }
    const std::vector<int>& PartBoards() const { return partBoards_; }
    const std::vector<std::string>& FieldNames() const { return fieldNames_; }
    const std::vector<LayerRecord>& Layers() const { return layers_; }
    int LayerCount() const { return static_cast<int>(layers_.size()); }
    bool HasLayer(int layer) const { return layer >= 0 && layer < LayerCount(); }
    bool HasPart(int part) const { return part >= 0 && part < static_cast<int>(partCodes_.size()); }
    bool Modified() const { return modified_; }

    // How the tree first shows a part: labelled when some entry of the layer begins with its
    // code, even an entry of another part whose code is longer.
    bool ShownLabelled(int layer, int part) const;
    // One value per field from the part's entry in the layer (found by its code and a comma);
    // all empty when it has none.
    std::vector<std::string> PartValues(int layer, int part) const;

    // A layer needs at least one sheet: a lower count is saved as 1.
    void SaveSheetCount(int layer, int count);
    // The part's entry from one value per field, each trimmed.
    LabelSave SavePartValues(int layer, int part, const std::vector<std::string>& values);
    // Appends a layer of one sheet without entries; its number, counted from 1.
    int AddLayer();
    void DeleteLayer(int layer);

private:
    std::vector<std::string> partCodes_;
    std::vector<int> partBoards_;
    std::vector<std::string> fieldNames_;
    std::vector<LayerRecord> layers_;
    bool modified_ = false;
};
