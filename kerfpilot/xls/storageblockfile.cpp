/*
 * Maps block indexes to byte offsets (index × blockSize) over one file descriptor, keeping the
 * file's size, block size and block count in step. Reads and writes go through ReadAt and WriteAt,
 * which loop over pread and pwrite. Swapping, moving and inserting are built from single-block
 * reads and writes, and erasing rewrites the whole file without the listed blocks and truncates
 * it. A failed write sets writeFailed, which makes every later write and the final Close return
 * false. Close resets every field, so each Open starts from the default block size.
 */
#include "kerfpilot/xls/storageblockfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/text/encoding.h"

CStorageBlockFile::~CStorageBlockFile() {
    Close();
}

// O_TRUNC empties an existing file; this first descriptor only creates the file and is closed at
// once, before Open reopens it read-write.
bool CStorageBlockFile::Create(std::u16string_view name) {
    const int created =
        ::open(text::Utf16ToUtf8(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (created < 0 || ::close(created) != 0) {
        return false;
    }
    return Open(name, kModeRead | kModeWrite);
}

bool CStorageBlockFile::Open(std::u16string_view name, int openMode) {
    Close();
    mode = openMode;
    if ((mode & (kModeRead | kModeWrite)) == 0) {
        Close();
        return false;
    }
    // Writing also reads: sectors are moved and the tables read back.
    fd = ::open(text::Utf16ToUtf8(name).c_str(),
                ((mode & kModeWrite) != 0 ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    const off_t end = fd >= 0 ? ::lseek(fd, 0, SEEK_END) : -1;
    // Sizes are 32-bit; a larger file, or one whose end cannot be found, is not ours to open.
    if (end < 0 || end > off_t{UINT32_MAX}) {
        Close();
        return false;
    }
    fileSize = static_cast<std::uint32_t>(end);
    // Close has just reset blockSize to the default, so the count is in default-size blocks until
    // SetBlockSize is called.
    UpdateBlockCount();
    return true;
}

bool CStorageBlockFile::Close() {
    bool closed = true;
    if (fd >= 0) {
        // The one check that the disk holds every block written, instead of one per block.
        if (written && !writeFailed && ::fsync(fd) != 0) {
            writeFailed = true;
        }
        closed = ::close(fd) == 0;
        fd = -1;
    }
    closed = closed && !writeFailed;
    written = false;
    writeFailed = false;
    mode = 0;
    fileSize = 0;
    blockCount = 0;
    blockSize = kDefaultBlockSize;
    return closed;
}

bool CStorageBlockFile::ReadBlock(std::uint32_t index, char* block) {
    return ReadBlocks(index, 1, block);
}

bool CStorageBlockFile::WriteBlock(std::uint32_t index, const char* block) {
    return WriteBlocks(index, 1, block);
}

bool CStorageBlockFile::ReadBlocks(std::uint32_t index, std::uint32_t count, char* blocks) {
    if ((mode & kModeRead) == 0 || std::uint64_t{index} + count > blockCount || !IsOpen()) {
        return false;
    }
    const std::size_t size = std::size_t{count} * blockSize;
    // The last block may be short, and a read of it fails: with fileSize 1300 and blockCount 3,
    // reading block 2 asks for 512 bytes, ReadAt returns 276, and the call returns false.
    return ReadAt(std::uint64_t{index} * blockSize, blocks, size) == size;
}

bool CStorageBlockFile::WriteBlocks(std::uint32_t index, std::uint32_t count, const char* blocks) {
    const std::uint64_t end = (std::uint64_t{index} + count) * blockSize;
    if (!CanWrite() || writeFailed) {
        return false;
    }
    if (!WriteAt(std::uint64_t{index} * blockSize, blocks, std::size_t{count} * blockSize)) {
        // Part of this write may already be in the file, so Failed marks it and every later write
        // is refused.
        return Failed();
    }
    // With fileSize 1300 (blocks 0 to 2), writing block 5 gives blockCount 6 and fileSize 3072;
    // rewriting block 2 instead gives fileSize 1536.
    blockCount = std::max<std::uint32_t>(blockCount, index + count);
    // The true size, also when the write left a gap or completed a short last block.
    fileSize = static_cast<std::uint32_t>(std::max<std::uint64_t>(fileSize, end));
    return true;
}

bool CStorageBlockFile::SwapBlocks(std::uint32_t a, std::uint32_t b) {
    if (!CanWrite() || a >= blockCount || b >= blockCount) {
        return false;
    }
    if (a == b) {
        return true;
    }
    // Both blocks are read before either is written; if the second write fails, block a already
    // holds b's data and writeFailed is set.
    std::vector<char> blockA(blockSize), blockB(blockSize);
    return ReadBlock(a, blockA.data()) && ReadBlock(b, blockB.data()) &&
           WriteBlock(a, blockB.data()) && WriteBlock(b, blockA.data());
}

bool CStorageBlockFile::MoveBlock(std::uint32_t from, std::uint32_t to) {
    if (!CanWrite() || from >= blockCount || to >= blockCount) {
        return false;
    }
    // Adjacent swaps shift the blocks in between by one: moving 5 to 2 swaps 5 with 4, 4 with 3, 3
    // with 2, leaving the old blocks 2 to 4 at 3 to 5.
    while (from != to) {
        const std::uint32_t next = from < to ? from + 1 : from - 1;
        if (!SwapBlocks(from, next)) {
            return false;
        }
        from = next;
    }
    return true;
}

bool CStorageBlockFile::InsertBlock(std::uint32_t index, const char* block) {
    if (!CanWrite()) {
        return false;
    }
    // Past the end, the block goes straight to index and blockCount becomes index + 1.
    if (blockCount < index) {
        return WriteBlock(index, block);
    }
    if (!WriteBlock(blockCount, block)) {
        return false;
    }
    // The new block sits at the old blockCount and is moved down to index, shifting the blocks
    // from index on up by one; when index is the old count it is already in place.
    const std::uint32_t appended = blockCount - 1;
    return index < appended ? MoveBlock(appended, index) : true;
}

bool CStorageBlockFile::EraseBlock(std::uint32_t index) {
    if (!CanWrite() || index >= blockCount) {
        return false;
    }
    return RewriteWithout({index});
}

bool CStorageBlockFile::EraseBlocks(const std::vector<std::uint32_t>& indices) {
    // Every index is checked before anything is written, so one bad index leaves the file
    // unchanged; a duplicated index erases one block.
    if (!CanWrite() || std::any_of(indices.begin(), indices.end(),
                                   [this](std::uint32_t i) { return i >= blockCount; })) {
        return false;
    }
    return RewriteWithout(indices);
}

void CStorageBlockFile::SetBlockSize(std::uint32_t size) {
    // size must not be zero, since UpdateBlockCount divides by it; only blockCount is recomputed,
    // the file is not touched.
    blockSize = size;
    UpdateBlockCount();
}

bool CStorageBlockFile::Failed() {
    writeFailed = true;
    return false;
}

std::size_t CStorageBlockFile::ReadAt(std::uint64_t offset, char* data, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
        // A read interrupted by a signal is retried; end of file or another error ends the loop
        // with the bytes read so far.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool CStorageBlockFile::WriteAt(std::uint64_t offset, const char* data, std::size_t size) {
    // Set before the first byte goes out; Close syncs only when this is set and no write failed.
    written = true;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads the whole file without the listed blocks and writes it back. The last block may be short
// when the file size is not a multiple of the block size, so every copy is bounded by the size.
bool CStorageBlockFile::RewriteWithout(const std::vector<std::uint32_t>& indices) {
    if (writeFailed) {
        return false;
    }
    std::vector<std::uint32_t> erased(indices);
    std::sort(erased.begin(), erased.end());
    std::vector<char> kept;
    kept.reserve(fileSize);
    for (std::uint32_t i = 0; i < blockCount; ++i) {
        if (std::binary_search(erased.begin(), erased.end(), i)) {
            continue;
        }
        const std::uint64_t offset = std::uint64_t{i} * blockSize;
        // With fileSize 1300 and blockSize 512, block 2 starts at 1024 and copies min(512, 276) =
        // 276 bytes.
        const auto length =
            static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, fileSize - offset));
        const std::size_t at = kept.size();
        kept.resize(at + length);
        if (ReadAt(offset, kept.data() + at, length) != length) {
            return Failed();
        }
    }
    // The kept bytes overwrite the file from offset 0, then the file is cut to their length,
    // dropping the tail the erased blocks leave.
    if (!WriteAt(0, kept.data(), kept.size()) ||
        ::ftruncate(fd, static_cast<off_t>(kept.size())) != 0) {
        return Failed();
    }
    fileSize = static_cast<std::uint32_t>(kept.size());
    UpdateBlockCount();
    return true;
}

void CStorageBlockFile::UpdateBlockCount() {
    // Rounds up, so a short last block counts: 1300 bytes in 512-byte blocks give 2 + 1 = 3.
    blockCount = fileSize / blockSize + (fileSize % blockSize != 0 ? 1 : 0);
}
