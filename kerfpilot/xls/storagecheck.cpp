// Checking a file read from disk, checking the compact form, and rewriting a file into it.

#include <algorithm>
#include <filesystem>

#include "kerfpilot/xls/storagefile.h"
#include "platform/text/encoding.h"
#include "platform/text/files.h"

namespace {

// Rounds up: 1000 bytes in 512-byte units need 2, and size 0 needs none.
std::size_t SectorsFor(std::int64_t size, std::uint32_t sectorSize) {
    return static_cast<std::size_t>((size + sectorSize - 1) / sectorSize);
}

// Marks which sectors (or mini sectors) belong to something; each may belong to one thing only.
class Ownership {
public:
    explicit Ownership(std::size_t count) : owned_(count, false) {}
    // Refuses a sector out of range or already taken, so a sector reached by two chains is caught
    // when the second one claims it.
    bool Take(std::int32_t sector) {
        if (sector < 0 || static_cast<std::size_t>(sector) >= owned_.size() ||
            owned_[static_cast<std::size_t>(sector)]) {
            return false;
        }
        owned_[static_cast<std::size_t>(sector)] = true;
        return true;
    }
    bool TakeAll(const std::vector<std::int32_t>& sectors) {
        for (std::int32_t s : sectors) {
            if (!Take(s)) {
                return false;
            }
        }
        return true;
    }
    bool All() const { return std::find(owned_.begin(), owned_.end(), false) == owned_.end(); }

private:
    std::vector<bool> owned_;
};

std::size_t CountNodes(const CStorageTree& node) {
    std::size_t count = 1;
    for (const auto& child : node.children) {
        count += CountNodes(*child);
    }
    return count;
}

}  // namespace

// Every stream's chain must lie in the file and hold its size; a file that fails is refused when
// it is opened.
bool CStorageFile::CheckStreams() {
    const CStorageEntry& rootEntry = *entries[0];
    std::vector<std::int32_t> chain;
    // A short last sector cannot be read: a chain into it does not hold its stream.
    const auto wholeSectors = static_cast<std::int32_t>(blockFile.FileSize() / kSectorSize) - 1;
    auto inFile = [wholeSectors](const std::vector<std::int32_t>& sectors) {
        return std::all_of(sectors.begin(), sectors.end(),
                           [wholeSectors](std::int32_t s) { return s < wholeSectors; });
    };
    // The root entry's chain holds the mini stream and is followed as a big chain; a chain longer
    // than the size needs is accepted here.
    if (rootEntry.size < 0 || !GetChain(rootEntry.startSector, chain, true) || !inFile(chain) ||
        chain.size() < SectorsFor(rootEntry.size, kSectorSize)) {
        return false;
    }
    for (std::size_t i = 1; i < entries.size(); ++i) {
        const CStorageEntry& entry = *entries[i];
        if (entry.size < 0) {
            return false;
        }
        if (entry.size == 0) {
            continue;
        }
        const bool big = !entry.IsSmallStream();
        const std::uint32_t unit = big ? kSectorSize : kMiniSectorSize;
        if (!GetChain(entry.startSector, chain, big) || (big && !inFile(chain)) ||
            chain.size() < SectorsFor(entry.size, unit)) {
            return false;
        }
        // Each mini sector must end within the mini stream: with a root size of 640 and 64-byte
        // mini sectors, mini sector 9 ends at 640 and passes, while 10 fails.
        for (std::int32_t miniSector : big ? std::vector<std::int32_t>{} : chain) {
            if ((std::int64_t{miniSector} + 1) * kMiniSectorSize > std::int64_t{rootEntry.size}) {
                return false;
            }
        }
    }
    return true;
}

// Returns an empty string when the file is in the compact form, otherwise the first broken rule;
// with U the used sectors, these are exactly sectors 0 to U - 1.
std::string CStorageFile::CheckInvariants() {
    if (!IsOpen()) {
        return "the file is not open";
    }
    const auto used = static_cast<std::size_t>(SectorCount());
    // With U = 10 the file must be 512 × 11 = 5632 bytes: the header block and ten sectors,
    // nothing after.
    if (blockFile.FileSize() != kSectorSize * (used + 1)) {
        return "the file is not 512 (U + 1) bytes";
    }
    // The FAT may run past U only by fewer entries than one table sector holds, so no whole FAT
    // sector is spare.
    if (fat.size() < used || fat.size() - used >= kEntriesPerTableSector) {
        return "the FAT does not end within one sector past the file";
    }
    // UsedCount must equal U and the first U entries hold no free mark, so the used sectors are
    // exactly 0 to U - 1.
    if (UsedCount(fat) != static_cast<std::int32_t>(used) ||
        std::find(fat.begin(), fat.begin() + used, kFreeSector) != fat.begin() + used) {
        return "a free sector lies below U";
    }
    const CStorageEntry& rootEntry = *entries[0];
    const std::int32_t miniUsed = UsedCount(miniFat);
    // The mini stream holds exactly the M used mini sectors, numbered 0 to M - 1, with no free one
    // among them.
    if (rootEntry.size != miniUsed * static_cast<std::int32_t>(kMiniSectorSize) ||
        std::find(miniFat.begin(), miniFat.begin() + miniUsed, kFreeSector) !=
            miniFat.begin() + miniUsed) {
        return "the mini stream is not exactly 64 M bytes";
    }
    // The mini FAT is whole sectors as the header counts them, with fewer than one sector's worth
    // of spare entries.
    if (miniFat.size() !=
            kEntriesPerTableSector * static_cast<std::size_t>(header.numMiniFatSectors) ||
        miniFat.size() - static_cast<std::size_t>(miniUsed) >= kEntriesPerTableSector) {
        return "the mini FAT does not end within one sector past the mini stream";
    }

    // Each chain below claims its sectors in turn, so a sector shared by any two of them fails in
    // Take.
    Ownership sectors(used);
    Ownership miniSectors(static_cast<std::size_t>(miniUsed));
    for (std::int32_t s : fatSectors) {
        if (!sectors.Take(s) || fat[static_cast<std::size_t>(s)] != kFatSector) {
            return "a FAT sector is not marked as one";
        }
    }
    for (std::int32_t s : difatSectors) {
        if (!sectors.Take(s) || fat[static_cast<std::size_t>(s)] != kDifatSector) {
            return "a DIFAT sector is not marked as one";
        }
    }
    std::vector<std::int32_t> chain;
    if (!GetChain(header.firstMiniFatSector, chain, true) ||
        chain.size() != static_cast<std::size_t>(header.numMiniFatSectors) ||
        !sectors.TakeAll(chain)) {
        return "the mini FAT is not its own chain";
    }
    // The mini FAT sectors must follow one another: starting at 7 with three sectors, the chain
    // must be 7, 8, 9.
    for (std::size_t i = 0; i < chain.size(); ++i) {
        if (chain[i] != header.firstMiniFatSector + static_cast<std::int32_t>(i)) {
            return "the mini FAT is not one run";
        }
    }
    if (!GetChain(header.firstDirSector, chain, true) ||
        chain.size() != SectorsFor(entries.size(), kDirEntriesPerSector) ||
        !sectors.TakeAll(chain)) {
        return "the directory chain does not fit the directory";
    }
    if (!GetChain(rootEntry.startSector, chain, true) ||
        chain.size() != SectorsFor(rootEntry.size, kSectorSize) || !sectors.TakeAll(chain)) {
        return "the mini stream's chain does not fit its size";
    }
    for (std::size_t i = 1; i < entries.size(); ++i) {
        const CStorageEntry& entry = *entries[i];
        const bool big = !entry.IsSmallStream();
        const std::uint32_t unit = big ? kSectorSize : kMiniSectorSize;
        if (entry.size == 0 && entry.startSector != kEndOfChain) {
            return "an empty entry holds sectors";
        }
        // Small streams claim mini sectors, the rest claim sectors, and each chain must be exactly
        // as long as its size needs.
        if (!GetChain(entry.startSector, chain, big) ||
            chain.size() != SectorsFor(entry.size, unit) ||
            !(big ? sectors : miniSectors).TakeAll(chain)) {
            return "a stream's chain does not fit its size";
        }
        // From entry 2 on, each name is compared with the one before it, with the root at 0 left
        // out; this is the order InsertEntry keeps with NameNotAfter.
        if (i > 1 && !NameNotAfter(entries[i - 1]->Name(), entry.Name())) {
            return "the directory is not in name order";
        }
    }
    if (!sectors.All() || !miniSectors.All()) {
        return "a sector in use belongs to nothing";
    }
    if (CountNodes(*root) != entries.size()) {
        return "an entry is not in the storage tree";
    }
    return {};
}

// Rebuilds the file through this library's own operations beside the original, then replaces it.
bool CStorageFile::CompactInto(std::u16string_view name) {
    const std::filesystem::path original = text::Utf16ToUtf8(name);
    // The copy is built in a separate file, so the original is untouched until the rename.
    const std::filesystem::path rewritten = files::TemporaryPathBeside(original);
    CStorageFile source;
    CStorageFile target;
    if (!source.OpenChecked(name, CStorageBlockFile::kModeRead)) {
        return false;
    }
    std::u16string path;
    bool copied = target.Create(std::string_view(rewritten.string()));
    if (copied) {
        target.header.clsid = source.header.clsid;
        copied = source.WriteEntryTree(target, source.root.get(), path);
    }
    if (copied) {
        // WriteEntryTree copies only the children, so the root entry's own fields are copied here
        // once the tree is written.
        CStorageEntry& targetRoot = *target.entries[0];
        const CStorageEntry& sourceRoot = *source.entries[0];
        targetRoot.clsid = sourceRoot.clsid;
        targetRoot.stateBits = sourceRoot.stateBits;
        targetRoot.creationTime = sourceRoot.creationTime;
        targetRoot.modifiedTime = sourceRoot.modifiedTime;
        target.WriteAll();
    }
    source.Close();
    // Only a complete copy, every byte of it on disk, takes the original's place.
    copied = target.Close() && copied && files::RenameOver(rewritten, original);
    if (!copied) {
        std::error_code error;
        std::filesystem::remove(rewritten, error);
    }
    return copied;
}

// Copies depth-first: a storage is made before anything inside it, and a stream is made, read from
// this file and written whole into target, then the entry's fields are copied.
bool CStorageFile::WriteEntryTree(CStorageFile& target, CStorageTree* node, std::u16string& path) {
    for (const auto& child : node->children) {
        const std::size_t parentLength = path.size();
        path += u'\\';
        path += child->entry->Name();
        const bool isStream = child->entry->type == CStorageEntry::kTypeStream;
        std::vector<char> data;
        bool copied = (isStream ? target.MakeStream(path) : target.MakeStorage(path)) == kSuccess;
        if (copied && isStream) {
            copied =
                ReadStreamData(path, data) == kSuccess &&
                target.WriteStream(path, data, static_cast<std::int32_t>(data.size())) == kSuccess;
        }
        // FindPath locates the node just made so that the source entry's fields can be copied onto
        // it; a failed step leaves made null and ends the copy.
        CStorageTree* made = copied ? target.FindPath(path) : nullptr;
        if (made == nullptr) {
            return false;
        }
        made->entry->clsid = child->entry->clsid;
        made->entry->stateBits = child->entry->stateBits;
        made->entry->creationTime = child->entry->creationTime;
        made->entry->modifiedTime = child->entry->modifiedTime;
        if (!WriteEntryTree(target, child.get(), path)) {
            return false;
        }
        // Cuts path back to the parent's, for example \Storage\Stream back to \Storage, before the
        // next sibling.
        path.resize(parentLength);
    }
    return true;
}
