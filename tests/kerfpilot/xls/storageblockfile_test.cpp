/*
 * CStorageBlockFile treats a file on disk as numbered blocks, 512 bytes by default, whose last
 * block may be short. It reads, writes, inserts, swaps, moves and erases whole blocks, growing or
 * shrinking the file to match. The fixture writes a file of blocks, each filled with one letter,
 * opens it with mode 3 for writing, and reads it back letter by letter through Fills.
 */
#include "kerfpilot/xls/storageblockfile.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/encoding.h"
#include "tests/support/tempappfolder.h"

namespace {

std::string Block(char fill) {
    return std::string(512, fill);
}

class BlockFileTest : public ::testing::Test {
protected:
    // A file of the given blocks ('a', 'b', ... as one fill byte each), opened for writing.
    void OpenBlocks(const std::string& fills) {
        std::string bytes;
        for (char fill : fills) {
            bytes += Block(fill);
        }
        path_ = folder_.WriteFile("blocks.bin", bytes);
        ASSERT_TRUE(file_.Open(Name(), 3));
    }
    std::u16string Name() const { return text::Utf8ToUtf16(path_.string()); }
    // Takes the first byte of every 512-byte block, so blocks of a, b and c read back as "abc".
    std::string Fills() {
        const std::string bytes = ReadFileBytes(path_);
        std::string fills;
        for (std::size_t i = 0; i < bytes.size(); i += 512) {
            fills += bytes[i];
        }
        return fills;
    }

    TempAppFolder folder_;
    std::filesystem::path path_;
    CStorageBlockFile file_;
};

TEST_F(BlockFileTest, CountsAShortLastBlockAndRefusesToReadPastTheEnd) {
    path_ = folder_.WriteFile("short.bin", std::string(1000, 'x'));
    ASSERT_TRUE(file_.Open(Name(), 1));
    // 1000 bytes make one full block and one of 488, so two blocks.
    EXPECT_EQ(file_.BlockCount(), 2u);
    char block[512];
    EXPECT_TRUE(file_.ReadBlock(0, block));
    EXPECT_FALSE(file_.ReadBlock(2, block));
    EXPECT_FALSE(file_.WriteBlock(0, block));  // read only

    // A failed Open leaves the file closed even though it was open before.
    EXPECT_FALSE(file_.Open(Name(), 0));
    EXPECT_FALSE(file_.IsOpen());
}

TEST_F(BlockFileTest, WritingPastTheEndGrowsToTheTrueSize) {
    OpenBlocks("ab");
    // Block 5 lies three blocks past the end, and the file still ends up 6 × 512 bytes, on disk as
    // well.
    EXPECT_TRUE(file_.WriteBlock(5, Block('f').data()));
    EXPECT_EQ(file_.BlockCount(), 6u);
    EXPECT_EQ(file_.FileSize(), 6u * 512);
    EXPECT_EQ(std::filesystem::file_size(path_), 6u * 512);
}

TEST_F(BlockFileTest, InsertsSwapsAndMovesBlocks) {
    OpenBlocks("abc");
    EXPECT_TRUE(file_.InsertBlock(3, Block('d').data()));
    EXPECT_EQ(Fills(), "abcd");
    EXPECT_TRUE(file_.InsertBlock(0, Block('z').data()));
    EXPECT_EQ(Fills(), "zabcd");
    EXPECT_TRUE(file_.SwapBlocks(3, 3));
    EXPECT_TRUE(file_.SwapBlocks(0, 4));
    EXPECT_EQ(Fills(), "dabcz");
    // Moving block 4 to position 1 shifts a, b and c up one place.
    EXPECT_TRUE(file_.MoveBlock(4, 1));
    EXPECT_EQ(Fills(), "dzabc");
    // Index 5 is past the last of the five blocks.
    EXPECT_FALSE(file_.MoveBlock(0, 5));
}

TEST_F(BlockFileTest, ErasesBlocksAndShrinksTheFile) {
    OpenBlocks("abcde");
    // Indices refer to the blocks before erasing and need not be sorted, so a and d go.
    EXPECT_TRUE(file_.EraseBlocks({3, 0}));
    EXPECT_EQ(Fills(), "bce");
    EXPECT_TRUE(file_.EraseBlock(1));
    EXPECT_EQ(Fills(), "be");
    EXPECT_TRUE(file_.EraseBlocks({0, 1}));
    EXPECT_EQ(file_.BlockCount(), 0u);
    EXPECT_EQ(std::filesystem::file_size(path_), 0u);
}

TEST_F(BlockFileTest, ErasingInAFileWithAShortLastBlockKeepsItsBytes) {
    path_ = folder_.WriteFile("short.bin", Block('a') + Block('b') + std::string(100, 'c'));
    ASSERT_TRUE(file_.Open(Name(), 3));
    // Erasing b moves the 100-byte tail down whole rather than padding it to a full block.
    EXPECT_TRUE(file_.EraseBlock(1));
    EXPECT_EQ(ReadFileBytes(path_), Block('a') + std::string(100, 'c'));
    EXPECT_TRUE(file_.EraseBlocks({1}));
    EXPECT_EQ(ReadFileBytes(path_), Block('a'));
}

TEST_F(BlockFileTest, CloseForgetsTheBlockSize) {
    OpenBlocks("ab");
    file_.SetBlockSize(4096);
    // At 4096 bytes a block, the 1024-byte file is one short block.
    EXPECT_EQ(file_.BlockCount(), 1u);
    EXPECT_TRUE(file_.Close());
    EXPECT_EQ(file_.BlockSize(), 512u);
}

}  // namespace
