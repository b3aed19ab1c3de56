/*
 * Holds label layers in memory and in stored form. In memory, a part's entry is found by the
 * prefix "code,". In stored form, a layer is an int32 SheetCount followed by partCount fixed
 * blocks of kLabelBlockSize bytes each. Entries are written by position and empty blocks are
 * dropped on reading, so the count is checked against the reader's remaining bytes before anything
 * is read.
 */
#include "kerfpilot/pattern/layerrecord.h"

#include <algorithm>

#include "platform/text/bytecodec.h"

void LayerRecord::Reset() {
    SheetCount = 1;
    Entries.clear();
}

std::size_t FindLabelEntry(const LayerRecord& layer, std::string_view code) {
    // The appended comma stops the code "A1" from matching an entry that begins "A12,".
    const std::string prefix = std::string(code) + ',';
    const auto entry =
        std::find_if(layer.Entries.begin(), layer.Entries.end(),
                     [&prefix](const std::string& text) { return text.starts_with(prefix); });
    // When no entry matches, find_if returns end, and the result is Entries.size().
    return static_cast<std::size_t>(entry - layer.Entries.begin());
}

void RemoveLabelEntries(std::vector<LayerRecord>& layers, std::string_view code) {
    for (LayerRecord& layer : layers) {
        const std::size_t entry = FindLabelEntry(layer, code);
        // Only the first matching entry of each layer is removed.
        if (entry < layer.Entries.size())
            layer.Entries.erase(layer.Entries.begin() + static_cast<std::ptrdiff_t>(entry));
    }
}

void EncodeLayer(const LayerRecord& layer, int partCount, text::ByteWriter& writer) {
    writer.PutInt32(layer.SheetCount);
    for (int i = 0; i < partCount; ++i) {
        // Entry i fills block i, whichever part it belongs to.
        if (static_cast<std::size_t>(i) < layer.Entries.size())
            writer.PutUtf16Field(layer.Entries[i], kLabelBlockUnits);
        else
            writer.PutZeros(kLabelBlockSize);
    }
}

LayerRecord DecodeLayer(text::ByteReader& reader, int partCount) {
    LayerRecord layer;
    layer.SheetCount = reader.GetInt32();
    for (int i = 0; i < partCount; ++i) {
        std::string entry = reader.GetUtf16Field(kLabelBlockUnits);
        // An all-empty block adds no entry. Encoding writes entries first and zeros after, so they
        // come back in the same order.
        if (!entry.empty())
            layer.Entries.push_back(std::move(entry));
    }
    return layer;
}

std::size_t LayerBlockSize(int partCount) {
    // The 4 bytes are the SheetCount. With three parts, for example, one layer takes 4 + 3 × 4096
    // = 12292 bytes.
    return 4 + kLabelBlockSize * static_cast<std::size_t>(partCount);
}

void EncodeLayers(const std::vector<LayerRecord>& layers, int partCount, text::ByteWriter& writer) {
    for (const LayerRecord& layer : layers)
        EncodeLayer(layer, partCount, writer);
}

bool DecodeLayers(text::ByteReader& reader, std::int32_t count, int partCount,
                  std::vector<LayerRecord>& layers, std::string& error) {
    // Dividing the remaining bytes avoids multiplying count by the block size. With 20000 bytes
    // left and three parts, at most one layer passes, and a negative count is refused.
    if (count < 0 ||
        static_cast<std::size_t>(count) > reader.Remaining() / LayerBlockSize(partCount)) {
        error = "图层数量" + std::to_string(count) + "与文件长度不符";
        return false;
    }
    // The layers are cleared only after the check passes, so a failure leaves the caller's layers
    // unchanged.
    layers.clear();
    for (int i = 0; i < count; ++i)
        layers.push_back(DecodeLayer(reader, partCount));
    return true;
}
