#include "kerfpilot/xls/storageblockfile.h"

#include <algorithm>
#include <cstdint>

#include "platform/text/encoding.h"

bool CStorageBlockFile::Create(std::u16string_view name) {
    std::ofstream truncate(text::Utf16ToUtf8(name), std::ios::binary | std::ios::trunc);
    if (!truncate.is_open()) {
        return false;
    }
    truncate.close();
    return Open(name, kModeRead | kModeWrite);
}

bool CStorageBlockFile::Open(std::u16string_view name, int openMode) {
    Close();
    fileName = text::Utf16ToUtf8(name);
    mode = openMode;
    if ((mode & (kModeRead | kModeWrite)) == 0 || !OpenStream()) {
        Close();
        return false;
    }
    stream.seekg(0, std::ios::end);
    const std::streamoff end = stream.tellg();
    // Sizes are 32-bit; a larger file, or one whose end cannot be found, is not ours to open.
    if (end < 0 || end > std::streamoff{UINT32_MAX}) {
        Close();
        return false;
    }
    fileSize = static_cast<std::uint32_t>(end);
    UpdateBlockCount();
    return true;
}

bool CStorageBlockFile::Close() {
    bool closed = true;
    if (stream.is_open()) {
        stream.close();
        closed = !stream.fail();
    }
    closed = closed && !writeFailed;
    writeFailed = false;
    stream.clear();
    fileName.clear();
    mode = 0;
    fileSize = 0;
    blockCount = 0;
    blockSize = kDefaultBlockSize;
    return closed && !stream.is_open();
}

bool CStorageBlockFile::ReadBlock(std::uint32_t index, char* block) {
    if ((mode & kModeRead) == 0 || index >= blockCount || !IsOpen()) {
        return false;
    }
    stream.seekg(static_cast<std::streamoff>(index) * blockSize);
    stream.read(block, blockSize);
    if (!stream) {
        stream.clear();  // a short last block; keep the stream usable for the next call
        return false;
    }
    return true;
}

bool CStorageBlockFile::WriteBlock(std::uint32_t index, const char* block) {
    if (!CanWrite() || writeFailed) {
        return false;
    }
    stream.seekp(static_cast<std::streamoff>(index) * blockSize);
    stream.write(block, blockSize);
    stream.flush();
    if (!stream) {
        stream.clear();
        return Failed();
    }
    if (index >= blockCount) {
        blockCount = index + 1;
    }
    // The true size, also when the write left a gap or completed a short last block.
    fileSize = static_cast<std::uint32_t>(
        std::max<std::uint64_t>(fileSize, (std::uint64_t{index} + 1) * blockSize));
    return Reopen();
}

bool CStorageBlockFile::SwapBlocks(std::uint32_t a, std::uint32_t b) {
    if (!CanWrite() || a >= blockCount || b >= blockCount) {
        return false;
    }
    if (a == b) {
        return true;
    }
    std::vector<char> blockA(blockSize), blockB(blockSize);
    return ReadBlock(a, blockA.data()) && ReadBlock(b, blockB.data()) &&
           WriteBlock(a, blockB.data()) && WriteBlock(b, blockA.data());
}

bool CStorageBlockFile::MoveBlock(std::uint32_t from, std::uint32_t to) {
    if (!CanWrite() || from >= blockCount || to >= blockCount) {
        return false;
    }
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
    if (blockCount < index) {
        return WriteBlock(index, block);
    }
    if (!WriteBlock(blockCount, block)) {
        return false;
    }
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
    if (!CanWrite() || std::any_of(indices.begin(), indices.end(),
                                   [this](std::uint32_t i) { return i >= blockCount; })) {
        return false;
    }
    return RewriteWithout(indices);
}

void CStorageBlockFile::SetBlockSize(std::uint32_t size) {
    blockSize = size;
    UpdateBlockCount();
}

bool CStorageBlockFile::OpenStream() {
    // Writing also opens for input: output alone would truncate the file.
    std::ios::openmode openMode = std::ios::binary | std::ios::in;
    if (mode & kModeWrite) {
        openMode |= std::ios::out;
    }
    stream.open(fileName, openMode);
    return stream.is_open();
}

// Closing is the last check that every byte reached the file.
bool CStorageBlockFile::Reopen() {
    bool closed = true;
    if (stream.is_open()) {
        stream.close();
        closed = !stream.fail();
    }
    stream.clear();
    if (!closed || !OpenStream()) {
        return Failed();
    }
    return true;
}

bool CStorageBlockFile::Failed() {
    writeFailed = true;
    return false;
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
    std::vector<char> block(blockSize);
    for (std::uint32_t i = 0; i < blockCount; ++i) {
        if (std::binary_search(erased.begin(), erased.end(), i)) {
            continue;
        }
        const std::uint64_t offset = std::uint64_t{i} * blockSize;
        const auto length =
            static_cast<std::streamsize>(std::min<std::uint64_t>(blockSize, fileSize - offset));
        stream.seekg(static_cast<std::streamoff>(offset));
        stream.read(block.data(), length);
        if (!stream) {
            stream.clear();
            return Failed();
        }
        kept.insert(kept.end(), block.begin(), block.begin() + length);
    }
    stream.close();
    stream.clear();
    {
        std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
        out.write(kept.data(), static_cast<std::streamsize>(kept.size()));
        out.close();
        if (out.fail()) {
            Reopen();
            return Failed();
        }
    }
    fileSize = static_cast<std::uint32_t>(kept.size());
    UpdateBlockCount();
    return Reopen();
}

void CStorageBlockFile::UpdateBlockCount() {
    blockCount = fileSize / blockSize + (fileSize % blockSize != 0 ? 1 : 0);
}
