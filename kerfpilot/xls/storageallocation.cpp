// Writing chains, taking and giving back sectors. The file never holds a free sector: new sectors
// are taken at the end, a sector given back is cut out and every later number moves down.

#include <algorithm>

#include "kerfpilot/xls/storagefile.h"

namespace {

const std::vector<char> kFreeTableSector(kSectorSize, static_cast<char>(0xFF));

std::uint32_t SectorsFor(std::uint32_t size, std::uint32_t sectorSize) {
    return (size + sectorSize - 1) / sectorSize;
}

std::vector<std::int32_t> Sorted(std::vector<std::int32_t> values) {
    std::sort(values.begin(), values.end());
    return values;
}

// How many of the sorted numbers lie below v.
std::int32_t CountBelow(const std::vector<std::int32_t>& sorted, std::int32_t v) {
    return static_cast<std::int32_t>(std::lower_bound(sorted.begin(), sorted.end(), v) -
                                     sorted.begin());
}

bool Contains(const std::vector<std::int32_t>& sorted, std::int32_t v) {
    return std::binary_search(sorted.begin(), sorted.end(), v);
}

// Lowers the mini-sector numbers a caller holds past the removed mini sectors.
void LowerPastRemoved(const std::vector<std::int32_t>& sorted, std::int32_t& start,
                      std::vector<std::int32_t>& chain) {
    if (start >= 0) {
        start -= CountBelow(sorted, start);
    }
    for (std::int32_t& s : chain) {
        s -= CountBelow(sorted, s);
    }
}

// Follows the links of kept entries through removed ones until they name a kept entry or a
// special value. The removed entries' own links go with them.
void RelinkAround(std::vector<std::int32_t>& table, const std::vector<std::int32_t>& sorted) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (Contains(sorted, static_cast<std::int32_t>(i))) {
            continue;
        }
        std::int32_t& link = table[i];
        for (std::size_t hops = 0; link >= 0 && Contains(sorted, link) && hops <= sorted.size();
             ++hops) {
            link = table[static_cast<std::size_t>(link)];
        }
    }
}

// Drops the listed entries and pads the table with free entries to keep its length.
void EraseEntries(std::vector<std::int32_t>& table, const std::vector<std::int32_t>& sorted) {
    std::vector<std::int32_t> kept;
    kept.reserve(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (!Contains(sorted, static_cast<std::int32_t>(i))) {
            kept.push_back(table[i]);
        }
    }
    kept.resize(table.size(), kFreeSector);
    table.swap(kept);
}

std::size_t FreeAtEnd(const std::vector<std::int32_t>& table) {
    const auto lastUsed =
        std::find_if(table.rbegin(), table.rend(), [](std::int32_t v) { return v != kFreeSector; });
    return static_cast<std::size_t>(lastUsed - table.rbegin());
}

}  // namespace

// Entries in use: all of them lie before the first free one in the compact form.
std::int32_t CStorageFile::UsedCount(const std::vector<std::int32_t>& table) const {
    return static_cast<std::int32_t>(table.size() - FreeAtEnd(table));
}

std::int32_t CStorageFile::WriteChain(const char* data, std::uint32_t size, std::int32_t start,
                                      bool big) {
    if (!big) {
        return WriteMiniChain(data, size, start);
    }
    if (size == 0 && start == kEndOfChain) {
        return kEndOfChain;
    }
    std::vector<std::int32_t> chain;
    GetChain(start, chain, true);
    // Giving back sectors renumbers the file; the chain being written follows.
    const HeldSectors held(*this, start, chain);
    const std::uint32_t need = SectorsFor(size, kSectorSize);
    ResizeChain(chain, need, start, true);
    // Whole sectors, the last one filled up with zeros, written run by run of the chain.
    std::vector<char> sectors(std::size_t{need} * kSectorSize, 0);
    std::copy_n(data, size, sectors.begin());
    for (std::size_t i = 0; i < need;) {
        const std::size_t run = RunLength(chain, i);
        WriteSectors(chain[i], run, sectors.data() + i * kSectorSize);
        i += run;
    }
    return start;
}

std::int32_t CStorageFile::WriteMiniChain(const char* data, std::uint32_t size,
                                          std::int32_t start) {
    if (size == 0 && start == kEndOfChain) {
        return kEndOfChain;
    }
    CStorageEntry& rootEntry = *entries[0];
    if (size > 0 && rootEntry.startSector == kEndOfChain) {
        const std::vector<char> zeros(kSectorSize, 0);
        rootEntry.startSector = AllocateSector(true);
        WriteSector(rootEntry.startSector, zeros.data());
        rootEntry.size = 0;  // nothing of the new sector is in use yet
    }
    std::vector<std::int32_t> chain;
    GetChain(start, chain, false);
    const std::uint32_t need = SectorsFor(size, kMiniSectorSize);
    ResizeChain(chain, need, start, false);
    if (need == 0) {
        return start;
    }
    rootEntry.size = UsedCount(miniFat) * static_cast<std::int32_t>(kMiniSectorSize);
    std::vector<char> miniStream;
    ReadChain(rootEntry.startSector, miniStream, true);
    miniStream.resize(static_cast<std::size_t>(rootEntry.size), 0);
    for (std::uint32_t i = 0; i < need; ++i) {
        const std::uint32_t offset = i * kMiniSectorSize;
        const std::uint32_t length = std::min(kMiniSectorSize, size - offset);
        std::copy_n(data + offset, length,
                    miniStream.begin() + static_cast<std::size_t>(chain[i]) * kMiniSectorSize);
    }
    rootEntry.startSector = WriteChain(
        miniStream.data(), static_cast<std::uint32_t>(rootEntry.size), rootEntry.startSector, true);
    return start;
}

// Fits the chain to `need` sectors: gives back those past it, or takes new ones at the end.
void CStorageFile::ResizeChain(std::vector<std::int32_t>& chain, std::size_t need,
                               std::int32_t& start, bool big) {
    if (chain.size() > need) {
        std::vector<std::int32_t> tail(chain.begin() + static_cast<std::ptrdiff_t>(need),
                                       chain.end());
        chain.resize(need);
        if (need > 0) {
            (big ? fat : miniFat)[static_cast<std::size_t>(chain.back())] = kEndOfChain;
        } else {
            start = kEndOfChain;
        }
        ReleaseSectors(tail, big);
        if (!big) {
            LowerPastRemoved(Sorted(tail), start, chain);  // regular numbers are held instead
        }
    }
    while (chain.size() < need) {
        const std::int32_t added = AllocateSector(big);
        if (chain.empty()) {
            start = added;
        } else {
            LinkSector(chain.back(), added, big);
        }
        chain.push_back(added);
    }
}

std::int32_t CStorageFile::AllocateSector(bool big) {
    std::vector<std::int32_t>& table = big ? fat : miniFat;
    if (FreeAtEnd(table) == 0) {
        GrowTable(big);
    }
    const std::int32_t added = UsedCount(table);
    table[static_cast<std::size_t>(added)] = kEndOfChain;
    return added;
}

void CStorageFile::LinkSector(std::int32_t from, std::int32_t to, bool big) {
    (big ? fat : miniFat)[static_cast<std::size_t>(from)] = to;
}

void CStorageFile::GrowTable(bool big) {
    if (big) {
        AppendFatSector();
    } else if (header.numMiniFatSectors > 0) {
        InsertMiniFatSector();
    } else {
        header.firstMiniFatSector = AllocateSector(true);
        WriteSector(header.firstMiniFatSector, kFreeTableSector.data());
        header.numMiniFatSectors = 1;
        miniFat.resize(miniFat.size() + kEntriesPerTableSector, kFreeSector);
    }
}

// A new FAT sector goes at the end of the file. Past the header's 109 slots it is listed in a
// DIFAT sector; a new DIFAT sector, when one is needed, goes just before it.
void CStorageFile::AppendFatSector() {
    auto end = static_cast<std::int32_t>(fat.size());
    const std::size_t listed = fatSectors.size();
    const bool needsDifatSector = listed >= kHeaderDifatSlots &&
                                  (listed - kHeaderDifatSlots) % kFatSectorsPerDifatSector == 0;
    fat.resize(fat.size() + kEntriesPerTableSector, kFreeSector);
    if (needsDifatSector) {
        WriteSector(end, kFreeTableSector.data());
        fat[static_cast<std::size_t>(end)] = kDifatSector;
        difatSectors.push_back(end);
        ++end;
    }
    WriteSector(end, kFreeTableSector.data());
    fat[static_cast<std::size_t>(end)] = kFatSector;
    fatSectors.push_back(end);
}

// The mini FAT stays one run: its next sector is inserted right after it, the later sectors move
// up, and the run is chained in the FAT like any other.
void CStorageFile::InsertMiniFatSector() {
    if (FreeAtEnd(fat) == 0) {
        GrowTable(true);
    }
    const std::int32_t inserted = header.firstMiniFatSector + header.numMiniFatSectors;
    blockFile.InsertBlock(static_cast<std::uint32_t>(inserted) + 1, kFreeTableSector.data());
    RenumberAfterInsert({inserted});
    fat.insert(fat.begin() + inserted, kEndOfChain);
    fat.pop_back();
    fat[static_cast<std::size_t>(inserted) - 1] = inserted;
    ++header.numMiniFatSectors;
    miniFat.resize(miniFat.size() + kEntriesPerTableSector, kFreeSector);
}

template <typename Change>
void CStorageFile::ForEachSectorReference(Change change) {
    auto changeSector = [&change](std::int32_t& v) {
        if (v >= 0) {
            change(v);
        }
    };
    std::for_each(fatSectors.begin(), fatSectors.end(), changeSector);
    std::for_each(difatSectors.begin(), difatSectors.end(), changeSector);
    std::for_each(fat.begin(), fat.end(), changeSector);
    if (header.numMiniFatSectors != 0) {
        changeSector(header.firstMiniFatSector);
    }
    changeSector(header.firstDirSector);
    for (HeldSectors* held : heldSectors) {
        changeSector(held->start);
        std::for_each(held->chain.begin(), held->chain.end(), changeSector);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        CStorageEntry& entry = *entries[i];
        if (i == 0 || !entry.IsSmallStream()) {
            changeSector(entry.startSector);
        }
    }
}

void CStorageFile::RenumberAfterInsert(const std::vector<std::int32_t>& indices) {
    const std::vector<std::int32_t> sorted = Sorted(indices);
    ForEachSectorReference([&sorted](std::int32_t& v) {
        v += static_cast<std::int32_t>(std::upper_bound(sorted.begin(), sorted.end(), v) -
                                       sorted.begin());
    });
}

void CStorageFile::RenumberAfterErase(const std::vector<std::int32_t>& indices) {
    const std::vector<std::int32_t> sorted = Sorted(indices);
    RelinkAround(fat, sorted);
    EraseEntries(fat, sorted);
    ForEachSectorReference([&sorted](std::int32_t& v) { v -= CountBelow(sorted, v); });
}

void CStorageFile::ReleaseSectors(const std::vector<std::int32_t>& indicesToRemove, bool big) {
    if (indicesToRemove.empty()) {
        return;
    }
    if (!big) {
        ReleaseMiniSectors(indicesToRemove);
        return;
    }
    RenumberAfterErase(indicesToRemove);
    std::vector<std::uint32_t> blocks;
    for (std::int32_t s : indicesToRemove) {
        blocks.push_back(static_cast<std::uint32_t>(s) + 1);
    }
    blockFile.EraseBlocks(blocks);
    ShrinkFat();
}

// Gives back FAT sectors whose entries are all free, with a DIFAT sector left listing nothing.
void CStorageFile::ShrinkFat() {
    while (FreeAtEnd(fat) >= kEntriesPerTableSector && fatSectors.size() > 1) {
        fat.resize(fat.size() - kEntriesPerTableSector);
        std::vector<std::int32_t> unused{fatSectors.back()};
        fatSectors.pop_back();
        const std::size_t beyondHeader =
            fatSectors.size() > kHeaderDifatSlots ? fatSectors.size() - kHeaderDifatSlots : 0;
        if (difatSectors.size() >
            SectorsFor(static_cast<std::uint32_t>(beyondHeader), kFatSectorsPerDifatSector)) {
            unused.push_back(difatSectors.back());
            difatSectors.pop_back();
        }
        ReleaseSectors(unused, true);
    }
}

void CStorageFile::ReleaseMiniSectors(const std::vector<std::int32_t>& indicesToRemove) {
    const std::vector<std::int32_t> sorted = Sorted(indicesToRemove);
    CStorageEntry& rootEntry = *entries[0];
    std::vector<char> miniStream;
    ReadChain(rootEntry.startSector, miniStream, true);
    miniStream.resize(static_cast<std::size_t>(rootEntry.size), 0);
    std::vector<char> compacted;
    compacted.reserve(miniStream.size());
    for (std::size_t k = 0; k * kMiniSectorSize < miniStream.size(); ++k) {
        if (!Contains(sorted, static_cast<std::int32_t>(k))) {
            const auto from = miniStream.begin() + static_cast<std::ptrdiff_t>(k * kMiniSectorSize);
            compacted.insert(compacted.end(), from, from + kMiniSectorSize);
        }
    }
    rootEntry.size = static_cast<std::int32_t>(compacted.size());
    rootEntry.startSector =
        WriteChain(compacted.data(), static_cast<std::uint32_t>(compacted.size()),
                   rootEntry.startSector, true);

    RelinkAround(miniFat, sorted);
    for (std::int32_t& link : miniFat) {
        if (link >= 0) {
            link -= CountBelow(sorted, link);
        }
    }
    for (std::size_t i = 1; i < entries.size(); ++i) {
        CStorageEntry& entry = *entries[i];
        if (entry.IsSmallStream() && entry.startSector >= 0) {
            entry.startSector -= CountBelow(sorted, entry.startSector);
        }
    }
    EraseEntries(miniFat, sorted);

    std::vector<std::int32_t> unusedTableSectors;
    while (FreeAtEnd(miniFat) >= kEntriesPerTableSector) {
        miniFat.resize(miniFat.size() - kEntriesPerTableSector);
        --header.numMiniFatSectors;
        unusedTableSectors.push_back(header.firstMiniFatSector + header.numMiniFatSectors);
    }
    if (header.numMiniFatSectors == 0) {
        header.firstMiniFatSector = kEndOfChain;
    }
    ReleaseSectors(unusedTableSectors, true);
}
