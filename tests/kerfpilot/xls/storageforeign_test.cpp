// Files this library did not write: a sound one laid out another way, and damaged ones.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/kerfpilot/xls/storagetestsupport.h"
#include "tests/support/childprocess.h"
#include "tests/support/tempappfolder.h"

namespace {

// Stores the value little-endian, byte i taking bits 8i to 8i+7, so 4096 becomes 00 10 00 00.
// Nothing checks the bounds: offset + 4 must lie inside `bytes`.
void Put32(std::string& bytes, std::size_t offset, std::int32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] =
            static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
    }
}

// The first 512 bytes are the header, so sector n starts one sector later. Sector 0 starts at 512,
// sector 2 (the directory) at 1536, and sector 23 (the mini FAT) at 12288.
std::size_t SectorOffset(std::int32_t sector) {
    return 512 * (static_cast<std::size_t>(sector) + 1);
}

// One directory entry as `Entry` lays it out: type, left and right sibling ids, child id, first
// sector and size in bytes. An id of -1 means no link.
struct DirEntry {
    std::u16string name;
    std::uint8_t type;
    std::int32_t left, right, child, start, size;
};

// A file as another writer may leave it: free sectors 1 and 13 between used ones, the directory
// in sector 2, stream a (5000 bytes) in 3..12, stream b (4200 bytes) in 14..22, the mini FAT in
// 23, the mini stream in 24 with stream c (100 bytes) in mini sectors 1 and 3, 0 and 2 free.
class ForeignFile {
public:
    // Sectors 0 to 24, so the image is 512 * 26 = 13312 bytes, header included.
    static constexpr std::int32_t kSectors = 25;
    static constexpr std::size_t kFatOffset = 512;
    static constexpr std::size_t kDirOffset = 512 * 3;

    // Every byte not written below keeps the 0x5A filler. That includes free sectors 1 and 13 and
    // mini sectors 0 and 2, so free space is never all zeros.
    ForeignFile() : bytes(SectorOffset(kSectors), '\x5A') {
        std::string header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        header += std::string(16, '\0') + std::string("\x3E\x00\x03\x00\xFE\xFF\x09\x00", 8);
        // Padding with 0xFF leaves every header field past those set below at -1. This includes
        // the DIFAT slots after the first, which list no further FAT sectors.
        header.resize(512, '\xFF');
        bytes.replace(0, 512, header);
        // These are header fields of the compound file format. Offset 44 gives one FAT sector, 48
        // puts the directory in sector 2, 56 is the 4096-byte mini-stream cutoff, 60 and 64 give
        // one mini FAT sector at 23, and 76 places the only FAT sector at 0. The damage cases
        // overwrite 44 and 76.
        for (auto [offset, value] :
             std::initializer_list<std::pair<std::size_t, std::int32_t>>{{32, 6},
                                                                         {36, 0},
                                                                         {40, 0},
                                                                         {44, 1},
                                                                         {48, 2},
                                                                         {52, 0},
                                                                         {56, 4096},
                                                                         {60, 23},
                                                                         {64, 1},
                                                                         {68, -2},
                                                                         {72, 0},
                                                                         {76, 0}}) {
            Put32(bytes, offset, value);
        }
        // Each of the 128 FAT entries starts at -1 (free). Sectors 1 and 13, and every entry past
        // 24, stay free.
        std::fill_n(bytes.begin() + kFatOffset, 512, '\xFF');
        // -3 marks the FAT's own sector and -2 ends a chain. The directory fits in its one sector.
        Fat(0, -3);
        Fat(2, -2);
        // Sectors 3..12 are ten sectors, 5120 bytes, enough for a's 5000. Sectors 14..22 are nine
        // sectors, 4608 bytes, for b's 4200.
        Chain(3, 12);
        Chain(14, 22);
        Fat(23, -2);
        Fat(24, -2);
        // The mini FAT starts all free, so only c's chain 1 → 3 → end is in use.
        std::fill_n(bytes.begin() + SectorOffset(23), 512, '\xFF');
        MiniFat(1, 3);
        MiniFat(3, -2);
        // Zeroed so that name bytes not written stay zero and names end with a zero unit. The four
        // 128-byte entries fill the sector.
        std::fill_n(bytes.begin() + kDirOffset, 512, '\0');
        // The root's start 24 and size 256 make up the mini stream, four 64-byte mini sectors. b
        // is the tree's top, with a on its left and c on its right. a and b are at least 4096
        // bytes, so they sit in big sectors; c (100 bytes) starts in mini sector 1.
        Entry(0, {u"Root Entry", 5, -1, -1, 2, 24, 256});
        Entry(1, {u"a", 2, -1, -1, -1, 3, 5000});
        Entry(2, {u"b", 2, 1, 3, -1, 14, 4200});
        Entry(3, {u"c", 2, -1, -1, -1, 1, 100});
        for (std::size_t i = 0; i < 5000; ++i) {
            bytes[SectorOffset(3) + i] = a[i];
        }
        for (std::size_t i = 0; i < 4200; ++i) {
            bytes[SectorOffset(14) + i] = b[i];
        }
        for (std::size_t i = 0; i < 100; ++i) {
            // The first 64 bytes fill mini sector 1 (bytes 64..127 of sector 24). The other 36 go
            // to mini sector 3 from byte 192, so i = 64 lands at 192 and i = 99 at 227.
            bytes[SectorOffset(24) + (i < 64 ? 64 + i : 192 + i - 64)] = c[i];
        }
    }

    // FAT entry `index` sits at 4 * index in sector 0, so only indexes 0..127 stay inside that
    // sector.
    void Fat(std::int32_t index, std::int32_t value) {
        Put32(bytes, kFatOffset + 4 * static_cast<std::size_t>(index), value);
    }
    void MiniFat(std::int32_t index, std::int32_t value) {
        Put32(bytes, SectorOffset(23) + 4 * static_cast<std::size_t>(index), value);
    }
    // Links first → first+1 → … → last and ends the chain at last. It needs first <= last.
    void Chain(std::int32_t first, std::int32_t last) {
        for (std::int32_t s = first; s < last; ++s) {
            Fat(s, s + 1);
        }
        Fat(last, -2);
    }
    // Only the low byte of each UTF-16 unit is written; the high byte keeps the directory's zero.
    // The length byte counts bytes with the terminator: "Root Entry" gives (10 + 1) * 2 = 22, and
    // a 32-unit name gives 66 with no room left for a terminator.
    void Entry(std::size_t id, const DirEntry& entry) {
        const std::size_t at = kDirOffset + 128 * id;
        for (std::size_t i = 0; i < entry.name.size(); ++i) {
            bytes[at + 2 * i] = static_cast<char>(entry.name[i]);
        }
        bytes[at + 64] = static_cast<char>((entry.name.size() + 1) * 2);
        bytes[at + 66] = static_cast<char>(entry.type);
        bytes[at + 67] = 1;
        Put32(bytes, at + 68, entry.left);
        Put32(bytes, at + 72, entry.right);
        Put32(bytes, at + 76, entry.child);
        Put32(bytes, at + 116, entry.start);
        Put32(bytes, at + 120, entry.size);
    }
    // Overwrites one 32-bit field of directory entry `id`.
    void EntryField(std::size_t id, std::size_t offset, std::int32_t value) {
        // The offsets the tests use are 68 left, 72 right, 76 child and 120 size.
        Put32(bytes, kDirOffset + 128 * id + offset, value);
    }

    // The whole image, saved byte for byte by `Save` and compared again after each open.
    std::string bytes;
    // Different seeds give each stream its own bytes, so a sector read from the wrong place shows
    // as a mismatch.
    const std::vector<char> a = Pattern(5000, 1);
    const std::vector<char> b = Pattern(4200, 2);
    const std::vector<char> c = Pattern(100, 3);
};

class ForeignFileTest : public ::testing::Test {
protected:
    std::filesystem::path Save(const ForeignFile& file) {
        return folder_.WriteFile("foreign.xls", file.bytes);
    }
    // Any result other than 1 fails the test and names the stream; the data read so far is still
    // returned.
    static std::vector<char> Read(TestStorage& storage, std::string_view path) {
        std::vector<char> data;
        EXPECT_EQ(storage.ReadStream(path, data), 1) << path;
        return data;
    }

    TempAppFolder folder_;
    ForeignFile foreign_;
    TestStorage storage_;
};

TEST_F(ForeignFileTest, ReadsInPlaceWhenOpenedReadOnly) {
    const auto path = Save(foreign_);
    ASSERT_TRUE(storage_.Open(std::string_view(path.string()), 1));
    // The foreign layout is not the library's compact one, so its own check reports a finding. A
    // read-only open still reads the file in place.
    EXPECT_NE(storage_.CheckInvariants(), "");
    EXPECT_EQ(Read(storage_, "a"), foreign_.a);
    EXPECT_EQ(Read(storage_, "b"), foreign_.b);
    EXPECT_EQ(Read(storage_, "c"), foreign_.c);
    storage_.Close();
    // Opening read-only and closing leaves every byte of the file as it was.
    EXPECT_EQ(ReadFileBytes(path), foreign_.bytes);
}

TEST_F(ForeignFileTest, IsCompactedWhenOpenedForWritingAndChangesKeepOtherStreams) {
    const auto path = Save(foreign_);
    // Mode 3 opens for writing, which compacts the file at once. The "~compact" work file must be
    // gone afterwards.
    ASSERT_TRUE(storage_.Open(std::string_view(path.string()), 3));
    ExpectCompact(storage_, path);
    EXPECT_FALSE(std::filesystem::exists(path.string() + "~compact"));

    // Emptying a frees its ten big sectors. Growing c from 100 to 3000 bytes, still under the 4096
    // cutoff, takes 47 mini sectors instead of 2. b must come through both changes unchanged.
    ASSERT_EQ(storage_.WriteStream("a", nullptr, 0), 1);
    ASSERT_EQ(storage_.WriteStream("c", Pattern(3000, 9), 3000), 1);
    ExpectCompact(storage_, path);
    EXPECT_EQ(Read(storage_, "b"), foreign_.b);
    EXPECT_EQ(Read(storage_, "c"), Pattern(3000, 9));
}

// Each damage is refused on every open, without touching the file.
TEST_F(ForeignFileTest, RefusesDamagedFiles) {
    // Each damage is applied to a fresh sound image. The chain loop sends a's last sector back to
    // 3. Entry 5000 lies past the 128-entry FAT. Mini sector 7 lies past the 4 that the 256-byte
    // mini stream holds. Id 40 lies past the 4 entries. c's left pointing at b closes a cycle.
    // Cutting b's right strands c while its mini sectors 1 and 3 are still in use. A size of 9000
    // exceeds a's 5120-byte chain.
    const std::vector<std::pair<const char*, std::function<void(ForeignFile&)>>> damages = {
        {"chain loops", [](ForeignFile& f) { f.Fat(12, 3); }},
        {"chain leaves the table", [](ForeignFile& f) { f.Fat(12, 5000); }},
        {"mini chain loops", [](ForeignFile& f) { f.MiniFat(3, 1); }},
        {"mini sector past the mini stream", [](ForeignFile& f) { f.MiniFat(1, 7); }},
        {"directory id past the table", [](ForeignFile& f) { f.EntryField(2, 72, 40); }},
        {"cyclic tree", [](ForeignFile& f) { f.EntryField(3, 68, 2); }},
        {"child is the root", [](ForeignFile& f) { f.EntryField(1, 76, 0); }},
        {"root's child link cut", [](ForeignFile& f) { f.EntryField(0, 76, -1); }},
        {"sibling link cut off a stream in use", [](ForeignFile& f) { f.EntryField(2, 72, -1); }},
        {"name without terminator",
         [](ForeignFile& f) {
             // 32 units fill all 64 name bytes, so no zero unit ends the name.
             f.Entry(3, {std::u16string(32, u'c'), 2, -1, -1, -1, 1, 100});
         }},
        {"stream longer than its chain", [](ForeignFile& f) { f.EntryField(1, 120, 9000); }},
        {"negative size", [](ForeignFile& f) { f.EntryField(3, 120, -5); }},
        {"truncated", [](ForeignFile& f) { f.bytes.resize(f.bytes.size() - 700); }},
        {"mini stream in a short last sector",
         [](ForeignFile& f) { f.bytes.resize(f.bytes.size() - 100); }},
        {"backslash in a name",
         [](ForeignFile& f) { f.bytes[ForeignFile::kDirOffset + 128] = '\\'; }},
        {"root entry without a name", [](ForeignFile& f) { f.bytes[ForeignFile::kDirOffset] = 0; }},
        {"cut inside the directory", [](ForeignFile& f) { f.bytes.resize(512 * 3 + 100); }},
        {"too many FAT sectors", [](ForeignFile& f) { Put32(f.bytes, 44, 1000000); }},
        {"FAT sector past the file", [](ForeignFile& f) { Put32(f.bytes, 76, 9999); }},
        {"not a compound file", [](ForeignFile& f) { f.bytes[0] = 'P'; }},
        {"sector shift out of range", [](ForeignFile& f) { f.bytes[30] = 40; }},
        {"4096-byte sectors", [](ForeignFile& f) { f.bytes[30] = 12; }},
        {"empty file", [](ForeignFile& f) { f.bytes.clear(); }},
    };
    // Mode 1 (read) and mode 3 (write) must both fail, leave the storage closed and refuse new
    // streams with kNotWritable. The file must then equal its damaged bytes even after the writing
    // open.
    for (const auto& [what, damage] : damages) {
        ForeignFile file;
        damage(file);
        const auto path = Save(file);
        for (int mode : {1, 3}) {
            TestStorage storage;
            EXPECT_FALSE(storage.Open(std::string_view(path.string()), mode)) << what;
            EXPECT_FALSE(storage.IsOpen()) << what;
            EXPECT_EQ(storage.MakeStream("x"), CStorageFile::kNotWritable) << what;
        }
        EXPECT_EQ(ReadFileBytes(path), file.bytes) << what;
    }
}

// A stream removed by another writer may stay in the directory, outside the tree, once its
// sectors are free: that is no damage.
TEST_F(ForeignFileTest, OpensWithALeftOverEntryWhoseSectorsAreFree) {
    // Cutting b's right link strands c, as in the damage case, but here c's mini sectors 1 and 3
    // are also marked free. The entry is then left over rather than damage, and path lookup no
    // longer finds c.
    foreign_.EntryField(2, 72, -1);
    foreign_.MiniFat(1, -1);
    foreign_.MiniFat(3, -1);
    const auto path = Save(foreign_);
    ASSERT_TRUE(storage_.Open(std::string_view(path.string()), 1));
    EXPECT_EQ(Read(storage_, "b"), foreign_.b);
    EXPECT_EQ(storage_.Entry(u"c"), nullptr);
}

TEST_F(ForeignFileTest, CompactionThatTheDiskRefusesLeavesTheFileAsItWas) {
    const auto path = Save(foreign_);
    // Under a 2048-byte limit, only four sectors with the header, the compacted copy cannot be
    // written. The open must fail, the original must keep its bytes, and the folder must hold only
    // foreign.xls, with no work file left behind.
    const int result = RunUnderFileSizeLimit(2048, [&path] {
        TestStorage storage;
        return storage.Open(std::string_view(path.string()), 3) ? 1 : 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFileBytes(path), foreign_.bytes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);
}

TEST_F(ForeignFileTest, WritesThatTheDiskRefusesAreReportedUpToClose) {
    const auto path = Save(foreign_);
    ASSERT_TRUE(storage_.Open(std::string_view(path.string()), 3));
    storage_.Close();
    // The first writing open compacts the file, so the limit equals its compact size. Writing
    // 20000 bytes to a needs more room, so the write returns kWriteFailed. Returns 2, 3 and 4 each
    // mark a step that went another way; 0 means Close reported the failure.
    const int result = RunUnderFileSizeLimit(std::filesystem::file_size(path), [&path] {
        TestStorage storage;
        if (!storage.Open(std::string_view(path.string()), 3)) {
            return 2;
        }
        if (storage.WriteStream("a", Pattern(20000, 4), 20000) != CStorageFile::kWriteFailed) {
            return 3;
        }
        // Once a write failed the file is suspect: nothing more is written, and Close says so.
        if (storage.MakeStream("d") != CStorageFile::kNotWritable) {
            return 4;
        }
        return storage.Close() ? 1 : 0;
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
