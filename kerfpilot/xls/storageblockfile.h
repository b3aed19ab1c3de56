#pragma once
// A disk file seen as an array of fixed-size blocks: block 0 is the compound-file header, block
// n + 1 is sector n. Every write reaches the file before the call returns, and is checked: once a
// write has failed the file's content is unknown, so every later write and the Close that ends
// the work fail too. Close puts what was written on the disk and fails when the disk refuses it.

#include <cstdint>
#include <string_view>
#include <vector>

class CStorageBlockFile {
public:
    static constexpr int kModeRead = 1;
    static constexpr int kModeWrite = 2;
    static constexpr std::uint32_t kDefaultBlockSize = 512;

    CStorageBlockFile() = default;
    ~CStorageBlockFile();
    CStorageBlockFile(const CStorageBlockFile&) = delete;
    CStorageBlockFile& operator=(const CStorageBlockFile&) = delete;

    bool Create(std::u16string_view name);
    bool Open(std::u16string_view name, int mode);
    // False when no file is open afterwards, a write failed since the file was opened, or what
    // was written did not reach the disk.
    bool Close();
    bool IsOpen() const { return fd >= 0; }
    bool CanWrite() const { return IsOpen() && (mode & kModeWrite) != 0; }

    bool ReadBlock(std::uint32_t index, char* block);
    bool WriteBlock(std::uint32_t index, const char* block);
    // count blocks from index on, in one read or write.
    bool ReadBlocks(std::uint32_t index, std::uint32_t count, char* blocks);
    bool WriteBlocks(std::uint32_t index, std::uint32_t count, const char* blocks);
    bool SwapBlocks(std::uint32_t a, std::uint32_t b);
    bool MoveBlock(std::uint32_t from, std::uint32_t to);
    bool InsertBlock(std::uint32_t index, const char* block);
    bool EraseBlock(std::uint32_t index);
    bool EraseBlocks(const std::vector<std::uint32_t>& indices);
    void SetBlockSize(std::uint32_t size);

    std::uint32_t BlockSize() const { return blockSize; }
    std::uint32_t BlockCount() const { return blockCount; }
    std::uint32_t FileSize() const { return fileSize; }
    bool WriteFailed() const { return writeFailed; }

private:
    bool Failed();
    // Bytes read at the offset: fewer than size only at the end of the file or on an error.
    std::size_t ReadAt(std::uint64_t offset, char* data, std::size_t size) const;
    bool WriteAt(std::uint64_t offset, const char* data, std::size_t size);
    bool RewriteWithout(const std::vector<std::uint32_t>& indices);
    void UpdateBlockCount();

    int mode = 0;
    int fd = -1;
    std::uint32_t blockSize = kDefaultBlockSize;
    std::uint32_t blockCount = 0;
    std::uint32_t fileSize = 0;
    bool written = false;  // since the file was opened: Close syncs it
    bool writeFailed = false;
};
