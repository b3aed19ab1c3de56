// Header, FAT, mini FAT and the chains of sectors and mini sectors.

#include <algorithm>

#include "kerfpilot/xls/bytecodec.h"
#include "kerfpilot/xls/storagefile.h"

namespace {

// Maps a compound file's sectors: it reads and writes the header, the list of FAT sectors, the FAT
// and the mini FAT, and follows chains through those tables to read whole streams. The list of FAT
// sectors is kept in the header and in a chain of DIFAT sectors. ReadHeader must run first because
// it sets the block size; ReadFatSectorList fills fatSectors and difatSectors, and ReadTables then
// builds fat and miniFat, which GetChain, ChainSize and ReadChain walk. Sector n is block n + 1,
// since block 0 holds the header, and every sector passes through the one sectorBuffer. In a DIFAT
// sector the next DIFAT sector's number follows its kFatSectorsPerDifatSector 4-byte entries.
constexpr std::size_t kDifatNextOffset = 4 * kFatSectorsPerDifatSector;

// Decodes 4-byte little-endian entries into table[first] onward. The table must already hold first
// + kEntriesPerTableSector entries, as ReadTables sizes it.
void DecodeTableSector(const char* sector, std::vector<std::int32_t>& table, std::size_t first) {
    for (std::size_t i = 0; i < kEntriesPerTableSector; ++i) {
        GetLE(sector, table[first + i], 4 * i);
    }
}

void EncodeTableSector(char* sector, const std::vector<std::int32_t>& table, std::size_t first) {
    for (std::size_t i = 0; i < kEntriesPerTableSector; ++i) {
        PutLE(sector, table[first + i], 4 * i);
    }
}

}  // namespace

// The header is read as one kSectorSize block before the real sector size is known. Once it
// checks, the buffer and the block file switch to header.sectorSize, so that later sector numbers
// map to the right offsets.
bool CStorageFile::ReadHeader() {
    sectorBuffer.assign(kSectorSize, 0);
    if (!blockFile.ReadBlock(0, sectorBuffer.data())) {
        return false;
    }
    header.Read(sectorBuffer.data());
    if (header.signature != CStorageHeader::kSignature) {
        return false;
    }
    // Only 512- and 4096-byte sectors exist; anything else is not a compound file.
    if (header.sectorSize != kSectorSize && header.sectorSize != 4096) {
        return false;
    }
    sectorBuffer.resize(header.sectorSize);
    blockFile.SetBlockSize(header.sectorSize);
    return true;
}

// Rebuilds the header's bookkeeping from fatSectors and difatSectors. The first kHeaderDifatSlots
// FAT sector numbers go into header.difat and the unused slots stay free. With no DIFAT sectors,
// the DIFAT chain starts at end-of-chain.
void CStorageFile::WriteHeader() {
    header.numFatSectors = static_cast<std::int32_t>(fatSectors.size());
    header.difat.fill(kFreeSector);
    std::copy_n(fatSectors.begin(), std::min<std::size_t>(fatSectors.size(), kHeaderDifatSlots),
                header.difat.begin());
    header.numDifatSectors = static_cast<std::int32_t>(difatSectors.size());
    header.firstDifatSector = difatSectors.empty() ? kEndOfChain : difatSectors.front();
    sectorBuffer.assign(kSectorSize, 0);
    header.Write(sectorBuffer.data());
    blockFile.WriteBlock(0, sectorBuffer.data());
}

bool CStorageFile::ReadSector(std::int32_t sector, char* data) {
    return ReadSectors(sector, 1, data);
}

void CStorageFile::WriteSector(std::int32_t sector, const char* data) {
    WriteSectors(sector, 1, data);
}

bool CStorageFile::ReadSectors(std::int32_t first, std::size_t count, char* data) {
    // The whole range is checked against SectorCount, so a bad number from a table fails here
    // instead of reading past the file. For example, with 10 sectors, first 8 with count 3 fails.
    return first >= 0 && first < SectorCount() &&
           count <= static_cast<std::size_t>(SectorCount() - first) &&
           blockFile.ReadBlocks(static_cast<std::uint32_t>(first) + 1,
                                static_cast<std::uint32_t>(count), data);
}

void CStorageFile::WriteSectors(std::int32_t first, std::size_t count, const char* data) {
    blockFile.WriteBlocks(static_cast<std::uint32_t>(first) + 1, static_cast<std::uint32_t>(count),
                          data);
}

// For chain {5, 6, 7, 10}, from 0 gives 3 and from 3 gives 1. The result is at least 1, so from
// must be below chain.size().
std::size_t CStorageFile::RunLength(const std::vector<std::int32_t>& chain, std::size_t from) {
    std::size_t end = from + 1;
    while (end < chain.size() && chain[end] == chain[end - 1] + 1) {
        ++end;
    }
    return end - from;
}

// Sectors after the header, a short last one included.
std::int32_t CStorageFile::SectorCount() const {
    return blockFile.BlockCount() == 0 ? 0 : static_cast<std::int32_t>(blockFile.BlockCount() - 1);
}

// The FAT sectors: up to 109 in the header, the rest listed in the chain of DIFAT sectors.
bool CStorageFile::ReadFatSectorList() {
    fatSectors.clear();
    difatSectors.clear();
    if (header.numFatSectors < 0 || header.numFatSectors > SectorCount()) {
        return false;
    }
    const auto count = static_cast<std::size_t>(header.numFatSectors);
    const std::size_t inHeader = std::min<std::size_t>(count, kHeaderDifatSlots);
    fatSectors.assign(header.difat.begin(), header.difat.begin() + inHeader);
    std::int32_t difatSector = header.firstDifatSector;
    // Each pass reads one DIFAT sector and takes only the entries still needed. Capping the DIFAT
    // sectors at SectorCount stops a looping DIFAT chain, and ReadSector fails for any number
    // outside the file.
    while (fatSectors.size() < count) {
        if (difatSectors.size() >= static_cast<std::size_t>(SectorCount()) ||
            !ReadSector(difatSector, sectorBuffer.data())) {
            return false;
        }
        difatSectors.push_back(difatSector);
        for (std::size_t i = 0; i < kFatSectorsPerDifatSector && fatSectors.size() < count; ++i) {
            std::int32_t fatSector = 0;
            GetLE(sectorBuffer.data(), fatSector, 4 * i);
            fatSectors.push_back(fatSector);
        }
        GetLE(sectorBuffer.data(), difatSector, kDifatNextOffset);
    }
    return true;
}

bool CStorageFile::ReadTables() {
    fat.clear();
    miniFat.clear();
    if (!ReadFatSectorList()) {
        return false;
    }
    fat.assign(fatSectors.size() * kEntriesPerTableSector, kFreeSector);
    for (std::size_t i = 0; i < fatSectors.size(); ++i) {
        if (!ReadSector(fatSectors[i], sectorBuffer.data())) {
            return false;
        }
        DecodeTableSector(sectorBuffer.data(), fat, i * kEntriesPerTableSector);
    }
    // The mini FAT is read along its FAT chain, which also finds it in files written elsewhere.
    std::vector<std::int32_t> miniFatChain;
    // GetChain walks the FAT, so the FAT must be complete first. The mini FAT chain must be at
    // least as long as the header says; a longer one is cut to that count, and an end-of-chain
    // start with a count of 0 gives an empty mini FAT.
    if (header.numMiniFatSectors < 0 || !GetChain(header.firstMiniFatSector, miniFatChain, true) ||
        miniFatChain.size() < static_cast<std::size_t>(header.numMiniFatSectors)) {
        return false;
    }
    miniFatChain.resize(static_cast<std::size_t>(header.numMiniFatSectors));
    miniFat.assign(miniFatChain.size() * kEntriesPerTableSector, kFreeSector);
    for (std::size_t i = 0; i < miniFatChain.size(); ++i) {
        if (!ReadSector(miniFatChain[i], sectorBuffer.data())) {
            return false;
        }
        DecodeTableSector(sectorBuffer.data(), miniFat, i * kEntriesPerTableSector);
    }
    return true;
}

void CStorageFile::WriteTables() {
    sectorBuffer.assign(kSectorSize, 0);
    for (std::size_t i = 0; i < fatSectors.size(); ++i) {
        EncodeTableSector(sectorBuffer.data(), fat, i * kEntriesPerTableSector);
        WriteSector(fatSectors[i], sectorBuffer.data());
    }
    for (std::size_t d = 0; d < difatSectors.size(); ++d) {
        for (std::size_t i = 0; i < kFatSectorsPerDifatSector; ++i) {
            // DIFAT sector d lists the FAT sectors after those the header holds, starting at entry
            // kHeaderDifatSlots + d * kFatSectorsPerDifatSector. Slots past the last FAT sector
            // are written free.
            const std::size_t listed = kHeaderDifatSlots + d * kFatSectorsPerDifatSector + i;
            PutLE(sectorBuffer.data(),
                  listed < fatSectors.size() ? fatSectors[listed] : kFreeSector, 4 * i);
        }
        const std::int32_t next = d + 1 < difatSectors.size() ? difatSectors[d + 1] : kEndOfChain;
        PutLE(sectorBuffer.data(), next, kDifatNextOffset);
        WriteSector(difatSectors[d], sectorBuffer.data());
    }
    // The mini FAT goes to consecutive sectors starting at header.firstMiniFatSector.
    for (std::int32_t i = 0; i < header.numMiniFatSectors; ++i) {
        EncodeTableSector(sectorBuffer.data(), miniFat, i * kEntriesPerTableSector);
        WriteSector(header.firstMiniFatSector + i, sectorBuffer.data());
    }
}

// False for a damaged chain: one that loops or names an entry outside its table.
bool CStorageFile::GetChain(std::int32_t start, std::vector<std::int32_t>& indices,
                            bool big) const {
    const std::vector<std::int32_t>& table = big ? fat : miniFat;
    const std::size_t limit = table.size();
    indices.clear();
    for (std::int32_t s = start; s != kEndOfChain; s = table[static_cast<std::size_t>(s)]) {
        // Every link is checked before table is indexed with it. A chain longer than its table
        // must revisit an entry, so reaching table.size() entries means a loop. For example, with
        // 128 entries and 3 -> 4 -> 3, step 129 fails.
        if (s < 0 || static_cast<std::size_t>(s) >= limit || indices.size() >= limit) {
            indices.clear();
            return false;
        }
        indices.push_back(s);
    }
    return true;
}

std::uint32_t CStorageFile::ChainSize(std::int32_t start, bool big) const {
    std::vector<std::int32_t> chain;
    GetChain(start, chain, big);
    return static_cast<std::uint32_t>(chain.size()) * (big ? kSectorSize : kMiniSectorSize);
}

// Reads the whole chain into `buffer`; a damaged chain reads nothing.
std::uint32_t CStorageFile::ReadChain(std::int32_t start, std::vector<char>& buffer, bool big) {
    std::vector<std::int32_t> chain;
    buffer.clear();
    if (!GetChain(start, chain, big)) {
        return 0;
    }
    if (big) {
        buffer.resize(chain.size() * kSectorSize);
        // A chain this library wrote is mostly one run of sectors: read run by run.
        for (std::size_t i = 0; i < chain.size();) {
            const std::size_t run = RunLength(chain, i);
            if (!ReadSectors(chain[i], run, buffer.data() + i * kSectorSize)) {
                buffer.clear();
                return 0;
            }
            i += run;
        }
        return static_cast<std::uint32_t>(buffer.size());
    }
    if (chain.empty()) {
        return 0;
    }
    std::vector<char> miniStream;
    // Mini sectors live inside the big chain that starts at the first entry's startSector. If that
    // read fails, miniStream stays empty and the bound check below fails.
    ReadChain(entries[0]->startSector, miniStream, true);
    buffer.resize(chain.size() * kMiniSectorSize);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        // Mini sector n is the bytes at n * kMiniSectorSize of that stream; one that runs past its
        // end fails the whole read.
        const std::size_t offset = static_cast<std::size_t>(chain[i]) * kMiniSectorSize;
        if (offset + kMiniSectorSize > miniStream.size()) {
            buffer.clear();
            return 0;
        }
        std::copy_n(miniStream.begin() + offset, kMiniSectorSize,
                    buffer.begin() + i * kMiniSectorSize);
    }
    return static_cast<std::uint32_t>(buffer.size());
}
