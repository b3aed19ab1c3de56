#pragma once
// Opens the library's internals to the tests and checks the compact form after every change.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kerfpilot/xls/storagefile.h"

class TestStorage : public CStorageFile {
public:
    using CStorageFile::difatSectors;
    using CStorageFile::entries;
    using CStorageFile::fat;
    using CStorageFile::fatSectors;
    using CStorageFile::header;
    using CStorageFile::miniFat;
    using CStorageFile::root;

    // The entry at a path, or none.
    const CStorageEntry* Entry(std::u16string_view path) {
        const CStorageTree* node = FindPath(path);
        return node != nullptr ? node->entry : nullptr;
    }
    std::vector<std::int32_t> Chain(std::int32_t start, bool big) const {
        std::vector<std::int32_t> chain;
        EXPECT_TRUE(GetChain(start, chain, big));
        return chain;
    }
};

// The library's own check, plus the size of the file on disk.
inline void ExpectCompact(TestStorage& file, const std::filesystem::path& path) {
    EXPECT_EQ(file.CheckInvariants(), "");
    const auto sectors =
        file.fat.size() - std::count(file.fat.begin(), file.fat.end(), kFreeSector);
    EXPECT_EQ(std::filesystem::file_size(path), 512 * (sectors + 1));
}

inline std::vector<char> Pattern(std::size_t size, unsigned seed = 1) {
    std::vector<char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 31 + seed * 7 + i / 251) & 0xFF);
    }
    return bytes;
}
