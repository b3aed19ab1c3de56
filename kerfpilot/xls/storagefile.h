#pragma once
// A compound file (512-byte sectors) with a current storage, and storages and streams by path.
// Every change is written to the file at once; the file never holds a free sector.
//
// Paths are UTF-16 or UTF-8 strings; a backslash separates names, a leading backslash starts at
// the root. Integer results are the codes below.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kerfpilot/xls/storageblockfile.h"
#include "kerfpilot/xls/storageentry.h"
#include "kerfpilot/xls/storageheader.h"

class CStorageFile {
public:
    static constexpr int kSuccess = 1;
    static constexpr int kNoFinalName = -1;
    static constexpr int kNoSuchStorage = -2;
    static constexpr int kStorageNotEmpty = -3;
    static constexpr int kNoSuchEntry = -4;
    static constexpr int kNameTooLong = -5;
    static constexpr int kNameExists = -6;
    static constexpr int kNotWritable = -7;  // closed, or opened without the write bit
    static constexpr int kDamaged = -8;      // a chain of the file does not hold the stream
    static constexpr int kBufferTooSmall = -9;
    static constexpr int kWriteFailed = -10;  // the disk took not all of it; the file is suspect

    using NameBuffer = std::array<char16_t, kNameUnits>;

    CStorageFile();
    virtual ~CStorageFile();
    CStorageFile(const CStorageFile&) = delete;
    CStorageFile& operator=(const CStorageFile&) = delete;

    bool Create(std::u16string_view name);
    bool Create(std::string_view name);
    // Mode bit 1 reads, bit 2 writes. A file written elsewhere that is opened for writing is first
    // rewritten into this library's compact form.
    bool Open(std::u16string_view name, int mode);
    bool Open(std::string_view name, int mode);
    // False also when a write failed since the file was opened or created.
    bool Close();
    bool IsOpen() const;

    int EnterStorage(std::u16string_view path);
    int EnterStorage(std::string_view path);
    int MakeStorage(std::u16string_view path);
    int MakeStorage(std::string_view path);
    int MakeStream(std::u16string_view path);
    int MakeStream(std::string_view path);
    int RemoveStorage(std::u16string_view path);
    int RemoveStorage(std::string_view path);
    int RemoveTree(std::u16string_view path);
    int RemoveTree(std::string_view path);
    int RemoveStream(std::u16string_view path);
    int RemoveStream(std::string_view path);

    // The current storage's path from the root, zero-terminated in the buffer forms.
    int CurrentPath(char16_t* buffer, std::size_t capacity);
    int CurrentPath(std::vector<char16_t>& path);
    int CurrentPath(char* buffer, std::size_t capacity);
    int CurrentPath(std::vector<char>& path);

    // An empty path lists the current storage.
    int ListStorage(std::vector<NameBuffer>& names, std::u16string_view path = {});

    int StreamSize(std::u16string_view path, std::int32_t& size);
    int StreamSize(std::string_view path, std::int32_t& size);
    // The buffer holds at least StreamSize bytes.
    int ReadStream(std::u16string_view path, char* buffer);
    int ReadStream(std::string_view path, char* buffer);
    int ReadStream(std::u16string_view path, std::vector<char>& data);
    int ReadStream(std::string_view path, std::vector<char>& data);
    int WriteStream(std::u16string_view path, const char* data, std::int32_t size);
    int WriteStream(std::string_view path, const char* data, std::int32_t size);
    int WriteStream(std::u16string_view path, const std::vector<char>& data, std::int32_t size);
    int WriteStream(std::string_view path, const std::vector<char>& data, std::int32_t size);

    // The first broken rule of the compact form (file of 512 (U + 1) bytes, no free sector or mini
    // sector in use below U or M, mini stream of 64 M bytes, chains as long as their streams
    // need, small streams in mini sectors); empty when the file keeps them all.
    std::string CheckInvariants();

protected:
    // Header and sector tables.
    bool ReadHeader();
    void WriteHeader();
    bool ReadTables();
    void WriteTables();
    bool GetChain(std::int32_t start, std::vector<std::int32_t>& indices, bool big) const;
    std::uint32_t ChainSize(std::int32_t start, bool big) const;
    std::uint32_t ReadChain(std::int32_t start, std::vector<char>& buffer, bool big);

    // Allocation and compaction.
    std::int32_t WriteChain(const char* data, std::uint32_t size, std::int32_t start, bool big);
    std::int32_t AllocateSector(bool big);
    void LinkSector(std::int32_t from, std::int32_t to, bool big);
    void GrowTable(bool big);
    void ReleaseSectors(const std::vector<std::int32_t>& indicesToRemove, bool big);
    void RenumberAfterInsert(const std::vector<std::int32_t>& indices);
    void RenumberAfterErase(const std::vector<std::int32_t>& indices);

    // Directory and storage tree.
    bool ReadDirectory();
    // Whether an entry outside the tree still holds something: a storage, or a stream whose
    // first sector is in use.
    bool HoldsData(const CStorageEntry& entry) const;
    void WriteDirectory();
    std::vector<char> EncodeDirectory() const;
    void InsertEntry(CStorageTree* node, std::unique_ptr<CStorageEntry> property);
    void RemoveEntry(CStorageTree* node);
    bool AddToTree(CStorageTree* parent, std::uint32_t index);
    CStorageTree* FindChild(CStorageTree* node, std::u16string_view name) const;
    CStorageTree* FindNode(std::uint32_t index) const;
    void ShiftIdsUp(CStorageTree* node, std::uint32_t i);
    void ShiftIdsDown(CStorageTree* node, std::uint32_t i);
    void RelinkChildren(CStorageTree* node);

    // Paths.
    struct SplitResult {
        bool hasParent = false;
        std::u16string_view parentPath;
        bool hasName = false;
        std::u16string_view name;
    };
    static SplitResult SplitPath(std::u16string_view path);
    CStorageTree* FindPath(std::u16string_view path);
    int MakeEntry(std::u16string_view path, std::unique_ptr<CStorageEntry> property);
    int MakeTypedEntry(std::u16string_view path, std::uint8_t type);
    void WriteAll();

    std::vector<char> sectorBuffer;
    CStorageBlockFile blockFile;
    CStorageHeader header;
    std::vector<std::int32_t> fat;
    std::vector<std::int32_t> miniFat;
    // Every FAT sector in table order (the header's slots list the first 109) and the DIFAT
    // sectors that list the rest.
    std::vector<std::int32_t> fatSectors;
    std::vector<std::int32_t> difatSectors;
    std::unique_ptr<CStorageTree> root;
    CStorageTree* current = nullptr;
    std::vector<std::unique_ptr<CStorageEntry>> entries;
    std::vector<CStorageTree*> currentStack;

private:
    // Sector numbers an operation holds while it inserts or removes sectors; they are renumbered
    // with the numbers stored in the file.
    struct HeldSectors {
        HeldSectors(CStorageFile& file, std::int32_t& chainStart,
                    std::vector<std::int32_t>& sectors)
            : owner(file), start(chainStart), chain(sectors) {
            owner.heldSectors.push_back(this);
        }
        ~HeldSectors() { owner.heldSectors.pop_back(); }
        HeldSectors(const HeldSectors&) = delete;
        HeldSectors& operator=(const HeldSectors&) = delete;
        CStorageFile& owner;
        std::int32_t& start;
        std::vector<std::int32_t>& chain;
    };
    std::vector<HeldSectors*> heldSectors;

    bool OpenChecked(std::u16string_view name, int mode);
    bool CheckStreams();
    bool CompactInto(std::u16string_view name);
    // A failed write is kept by the block file: the operation that wrote reports it.
    void WriteSector(std::int32_t sector, const char* data);
    bool ReadSector(std::int32_t sector, char* data);
    // count sectors from first on, in one write or read.
    void WriteSectors(std::int32_t first, std::size_t count, const char* data);
    bool ReadSectors(std::int32_t first, std::size_t count, char* data);
    // How many sectors of the chain from position `from` on follow each other in the file.
    static std::size_t RunLength(const std::vector<std::int32_t>& chain, std::size_t from);
    std::int32_t SectorCount() const;
    std::int32_t UsedCount(const std::vector<std::int32_t>& table) const;
    void ResizeChain(std::vector<std::int32_t>& chain, std::size_t need, std::int32_t& start,
                     bool big);
    std::int32_t WriteMiniChain(const char* data, std::uint32_t size, std::int32_t start);
    void ReleaseMiniSectors(const std::vector<std::int32_t>& indicesToRemove);
    void ShrinkFat();
    void AppendFatSector();
    void InsertMiniFatSector();
    template <typename Change>
    void ForEachSectorReference(Change change);
    bool ReadFatSectorList();
    bool WriteEntryTree(CStorageFile& target, CStorageTree* node, std::u16string& path);
    bool Writable() const;
    int WriteResult(int result) const;
    void GiveBackContent(CStorageEntry& entry);
    int ReadStreamData(std::u16string_view path, std::vector<char>& data);
};
