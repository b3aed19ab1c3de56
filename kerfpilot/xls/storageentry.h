#pragma once
// One 128-byte directory entry and the in-memory tree of storages built from the directory.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kerfpilot/xls/storageheader.h"

constexpr std::uint32_t kDirEntrySize = 128;
constexpr std::size_t kNameUnits = 32;  // including the terminator
constexpr std::size_t kMaxNameLength = kNameUnits - 1;
constexpr std::int32_t kNoId = -1;

class CStorageEntry {
public:
    static constexpr std::uint8_t kTypeUnused = 0;
    static constexpr std::uint8_t kTypeStorage = 1;
    static constexpr std::uint8_t kTypeStream = 2;
    static constexpr std::uint8_t kTypeRoot = 5;

    void Write(char* buffer) const;
    void Read(const char* buffer);

    // The name up to its terminator (or all 32 units when a foreign file left none).
    std::u16string_view Name() const;
    void SetName(std::u16string_view text);
    bool IsSmallStream() const { return size < static_cast<std::int32_t>(kMiniStreamCutoff); }

    std::array<char16_t, kNameUnits> name{};
    std::uint16_t nameSize = 0;
    std::uint8_t type = kTypeStorage;
    std::uint8_t colour = 1;
    std::int32_t leftSibling = kNoId;
    std::int32_t rightSibling = kNoId;
    std::int32_t child = kNoId;
    std::array<std::uint32_t, 4> clsid{};
    std::uint32_t stateBits = 0;
    std::int64_t creationTime = 0;
    std::int64_t modifiedTime = 0;
    std::int32_t startSector = kEndOfChain;
    std::int32_t size = 0;

private:
    template <typename Entry, typename Field>
    static void ForEachField(Entry& entry, Field field);
};

// The library's single name order: shorter names first, then unit by unit as unsigned values.
bool NameNotAfter(std::u16string_view a, std::u16string_view b);

class CStorageTree {
public:
    CStorageTree(CStorageTree* parentNode, CStorageEntry* nodeEntry, std::uint32_t nodeIndex)
        : parent(parentNode), entry(nodeEntry), index(nodeIndex) {}

    CStorageTree* parent;
    CStorageEntry* entry;
    std::uint32_t index;
    std::vector<std::unique_ptr<CStorageTree>> children;  // ordered by index
};
