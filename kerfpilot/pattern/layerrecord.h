#pragma once
// One label layer of a pattern: how many sheets carry it and the label entries of its parts.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace text {
class ByteReader;
class ByteWriter;
}  // namespace text

constexpr std::size_t kLabelBlockSize = 4096;  // bytes of one stored label entry
constexpr std::size_t kLabelBlockUnits = kLabelBlockSize / 2;

struct LayerRecord {
    int SheetCount = 1;
    // "code,value,value,...": one entry per part code.
    std::vector<std::string> Entries;

    void Reset();
    // Entries only: two layers with the same labels are equal whatever their sheet counts.
    bool operator==(const LayerRecord& other) const { return Entries == other.Entries; }
};

// The first entry that belongs to the code ("code," at its start), or Entries.size().
std::size_t FindLabelEntry(const LayerRecord& layer, std::string_view code);
// Removes, in each layer, the first entry that belongs to the code.
void RemoveLabelEntries(std::vector<LayerRecord>& layers, std::string_view code);

// A layer block: SheetCount, then exactly partCount text blocks (the first entries, then empty
// blocks); entries beyond partCount are not stored.
void EncodeLayer(const LayerRecord& layer, int partCount, text::ByteWriter& writer);
LayerRecord DecodeLayer(text::ByteReader& reader, int partCount);
std::size_t LayerBlockSize(int partCount);

void EncodeLayers(const std::vector<LayerRecord>& layers, int partCount, text::ByteWriter& writer);
// Reads count layer blocks after checking that they are there; false with the reason in error.
bool DecodeLayers(text::ByteReader& reader, std::int32_t count, int partCount,
                  std::vector<LayerRecord>& layers, std::string& error);
