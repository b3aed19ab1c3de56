/*
 * Tests CStorageFile, a compound-file reader and writer, through TestStorage, which also exposes
 * its directory entries, header, FAT, mini FAT and sector chains. SetUp creates a new book.xls in
 * a temporary folder for each test. The tests make streams and storages by backslash paths, write
 * and read data, and check both the bytes on disk and those tables, often reopening to show the
 * state survives. Calls return 1 on success and a named CStorageFile code otherwise, and TearDown
 * runs ExpectCompact on any file still open.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text/encoding.h"
#include "tests/kerfpilot/xls/storagetestsupport.h"
#include "tests/support/tempappfolder.h"

namespace {

// Builds the little-endian bytes of a 32-bit value through its unsigned form, so -2 gives FE FF FF
// FF.
std::string Le32(std::int32_t v) {
    std::string out;
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    }
    return out;
}

class StorageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = folder_.Path() / "book.xls";
        ASSERT_TRUE(file_.Create(std::string_view(path_.string())));
    }
    void TearDown() override {
        if (file_.IsOpen()) {
            ExpectCompact(file_, path_);
        }
    }
    std::string Bytes() const { return ReadFileBytes(path_); }
    // Sector n of the file as it is on disk.
    std::string Sector(std::size_t n) const { return Bytes().substr(512 * (n + 1), 512); }
    // Read, Write, List and Path wrap the file's calls and fail the test unless they return 1.
    std::vector<char> Read(std::string_view path) {
        std::vector<char> data;
        EXPECT_EQ(file_.ReadStream(path, data), 1);
        return data;
    }
    void Write(std::string_view path, const std::vector<char>& data) {
        ASSERT_EQ(file_.WriteStream(path, data, static_cast<std::int32_t>(data.size())), 1);
    }
    std::vector<std::u16string> List(std::u16string_view path = {}) {
        std::vector<CStorageFile::NameBuffer> names;
        EXPECT_EQ(file_.ListStorage(names, path), 1);
        std::vector<std::u16string> out;
        for (const auto& name : names) {
            out.emplace_back(name.data());
        }
        return out;
    }
    std::string Path() {
        std::vector<char> path;
        EXPECT_EQ(file_.CurrentPath(path), 1);
        return path.data();
    }
    // Closing and reopening shows that what a test checks was written to disk; mode 1 reopens
    // read-only.
    void Reopen(int mode = 3) {
        ASSERT_TRUE(file_.Close());
        ASSERT_TRUE(file_.Open(std::string_view(path_.string()), mode));
    }

    TempAppFolder folder_;
    std::filesystem::path path_;
    TestStorage file_;
};

TEST_F(StorageFileTest, ANewFileIsHeaderFatAndDirectory) {
    const std::string bytes = Bytes();
    // A new file is three 512-byte parts: the header, one FAT sector and one directory sector, 3 ×
    // 512 = 1536 bytes.
    ASSERT_EQ(bytes.size(), 1536u);
    std::string header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header += std::string(16, '\0');
    header += std::string("\x3B\x00\x03\x00\xFE\xFF\x09\x00", 8);
    for (std::int32_t v : {6, 0, 0, 1, 1, 0, 4096, -2, 0, -2, 0, 0}) {
        header += Le32(v);
    }
    header += std::string(108 * 4, '\xFF');
    EXPECT_EQ(bytes.substr(0, 512), header);

    // Sector 0 is the FAT: one entry for itself, one ending the directory's chain at sector 1, and
    // the remaining 126 free.
    std::string fatSector = Le32(-3) + Le32(-2) + std::string(126 * 4, '\xFF');
    EXPECT_EQ(Sector(0), fatSector);

    std::string rootEntry;
    for (char16_t unit : std::u16string_view(u"Root Entry")) {
        rootEntry += static_cast<char>(unit);
        rootEntry += '\0';
    }
    rootEntry += std::string(64 - rootEntry.size(), '\0');
    rootEntry += std::string("\x16\x00\x05\x01", 4) + Le32(-1) + Le32(-1) + Le32(-1);
    rootEntry += std::string(36, '\0') + Le32(-2) + Le32(0) + Le32(0);
    // The root entry built above is 64 + 4 + 12 + 36 + 12 = 128 bytes; it is alone in the
    // directory sector, and the other 384 bytes are zero.
    EXPECT_EQ(Sector(1), rootEntry + std::string(384, '\0'));
}

TEST_F(StorageFileTest, KeepsEntriesInNameOrderAndTheTreeBalanced) {
    for (const char* name : {"b", "aa", "a"}) {
        ASSERT_EQ(file_.MakeStream(std::string_view(name)), 1);
    }
    auto& entries = file_.entries;
    ASSERT_EQ(entries.size(), 4u);
    // entries is kept in name order, shorter names first (a, b, aa), whatever the creation order.
    // The root's child is the middle entry b, with a on its left and aa on its right.
    EXPECT_EQ(entries[1]->Name(), u"a");
    EXPECT_EQ(entries[2]->Name(), u"b");
    EXPECT_EQ(entries[3]->Name(), u"aa");
    EXPECT_EQ(entries[0]->child, 2);
    EXPECT_EQ(entries[2]->leftSibling, 1);
    EXPECT_EQ(entries[2]->rightSibling, 3);
    EXPECT_EQ(List(), (std::vector<std::u16string>{u"a", u"b", u"aa"}));

    // After b goes, aa moves into index 2 and becomes the root's child, with a on its left.
    ASSERT_EQ(file_.RemoveStream("b"), 1);
    EXPECT_EQ(entries[2]->Name(), u"aa");
    EXPECT_EQ(entries[0]->child, 2);
    EXPECT_EQ(entries[2]->leftSibling, 1);

    Reopen();
    EXPECT_EQ(List(), (std::vector<std::u16string>{u"a", u"aa"}));
}

TEST(StorageNameOrder, ShorterFirstThenByUnit) {
    // Code units compare as they are, without folding case, so "B" (0x42) sorts before "a" (0x61);
    // equal names count as not after.
    EXPECT_TRUE(NameNotAfter(u"B", u"a"));
    EXPECT_FALSE(NameNotAfter(u"a", u"B"));
    EXPECT_TRUE(NameNotAfter(u"a", u"zz"));
    EXPECT_TRUE(NameNotAfter(u"zz", u"aaa"));
    EXPECT_TRUE(NameNotAfter(u"\xE9", u"\xE9"));
}

TEST_F(StorageFileTest, ALargeStreamTakesRegularSectors) {
    ASSERT_EQ(file_.MakeStream("Workbook"), 1);
    EXPECT_EQ(file_.entries.size(), 2u);
    EXPECT_EQ(file_.entries[0]->child, 1);
    EXPECT_EQ(file_.entries[1]->leftSibling, -1);
    EXPECT_EQ(file_.entries[1]->rightSibling, -1);

    const std::vector<char> data = Pattern(5000);
    Write("Workbook", data);
    // 5000 bytes need 10 sectors, since 9 × 512 = 4608 is too few, so the file is header, FAT,
    // directory and 10 data sectors: 13 × 512.
    EXPECT_EQ(Bytes().size(), 13u * 512);
    std::int32_t size = 0;
    EXPECT_EQ(file_.StreamSize("Workbook", size), 1);
    EXPECT_EQ(size, 5000);
    EXPECT_EQ(Read("Workbook"), data);
    // The last sector holds the rest of the data, then zeros.
    EXPECT_EQ(Sector(11), std::string(data.begin() + 4608, data.end()) + std::string(120, '\0'));

    Reopen(1);
    // A leading backslash names the same stream from the root.
    EXPECT_EQ(Read("\\Workbook"), data);
}

TEST_F(StorageFileTest, ASmallStreamMovesAcrossTheCutoffAndBack) {
    ASSERT_EQ(file_.MakeStream("s"), 1);
    const std::vector<char> small = Pattern(100, 2);
    Write("s", small);
    // 100 bytes take two 64-byte mini sectors, so the root's size is 128; the mini stream occupies
    // sector 2 and the mini FAT sector 3.
    EXPECT_EQ(file_.entries[0]->startSector, 2);  // the mini stream
    EXPECT_EQ(file_.header.firstMiniFatSector, 3);
    EXPECT_EQ(file_.header.numMiniFatSectors, 1);
    std::int32_t size = 0;
    EXPECT_EQ(file_.StreamSize("\\", size), 1);
    EXPECT_EQ(size, 128);
    EXPECT_EQ(Sector(2).substr(0, 100), std::string(small.begin(), small.end()));
    EXPECT_EQ(Read("s"), small);
    const std::vector<char> miniStream = Read("\\");
    EXPECT_EQ(std::string(miniStream.begin(), miniStream.end()), Sector(2).substr(0, 128));

    const std::vector<char> large = Pattern(5000, 3);
    Write("s", large);
    // Past the cutoff the data moves to 10 regular sectors, and the mini stream and mini FAT are
    // given back: 3 + 10 sectors.
    EXPECT_EQ(file_.entries[0]->size, 0);
    EXPECT_EQ(file_.header.numMiniFatSectors, 0);
    EXPECT_EQ(Bytes().size(), (3u + 10) * 512);
    EXPECT_EQ(Read("s"), large);

    Write("s", small);
    // Back in the mini stream, the header, FAT, directory, mini stream and mini FAT make 5
    // sectors, and the 10 large sectors are gone.
    EXPECT_EQ(Bytes().size(), 5u * 512);
    EXPECT_EQ(Read("s"), small);
}

TEST_F(StorageFileTest, SmallStreamsShareTheMiniStreamAndCloseUpWhenOneShrinks) {
    ASSERT_EQ(file_.MakeStream("one"), 1);
    ASSERT_EQ(file_.MakeStream("two"), 1);
    const std::vector<char> first = Pattern(100, 4);
    const std::vector<char> second = Pattern(70, 5);
    Write("one", first);
    Write("two", second);
    // 100 and 70 bytes take two mini sectors each, 4 × 64 = 256, with two starting at mini sector
    // 2.
    EXPECT_EQ(file_.entries[0]->size, 256);
    EXPECT_EQ(file_.Entry(u"two")->startSector, 2);

    // Emptying one closes the gap: two moves to mini sector 0, its chain runs from 0 to 1, and the
    // mini stream shrinks to 128.
    Write("one", {});
    EXPECT_EQ(file_.Entry(u"two")->startSector, 0);
    EXPECT_EQ(file_.entries[0]->size, 128);
    EXPECT_EQ(file_.miniFat[0], 1);
    EXPECT_EQ(Read("two"), second);
    EXPECT_TRUE(Read("one").empty());
}

TEST_F(StorageFileTest, GivingBackSectorsLowersEveryLaterReference) {
    ASSERT_EQ(file_.MakeStream("a"), 1);
    ASSERT_EQ(file_.MakeStream("b"), 1);
    Write("a", Pattern(4096 + 1024, 6));  // 10 sectors from 2
    const std::vector<char> later = Pattern(4608, 7);
    Write("b", later);  // 9 sectors from 12
    const auto before = Bytes().size();
    // Cutting a to 4096 bytes frees its last 2 sectors; b's 9 sectors move down from 12 to 10 and
    // the file shrinks by 2 × 512.
    Write("a", Pattern(4096, 8));
    EXPECT_EQ(Bytes().size(), before - 2 * 512);
    EXPECT_EQ(file_.Entry(u"b")->startSector, 10);
    EXPECT_EQ(file_.Chain(10, true),
              (std::vector<std::int32_t>{10, 11, 12, 13, 14, 15, 16, 17, 18}));
    EXPECT_EQ(Read("b"), later);
}

// The directory's second sector lies before the large stream; giving it back moves the stream.
TEST_F(StorageFileTest, AShrinkingDirectoryStoresTheLoweredStarts) {
    // Six entries and the root make seven 128-byte entries, two directory sectors at four per
    // sector. Removing three leaves four, which fit one sector; reading after reopen shows the
    // lowered start of large was stored.
    for (const char* name : {"a", "b", "c", "d", "e", "large"}) {
        ASSERT_EQ(file_.MakeStream(std::string_view(name)), 1);
    }
    const std::vector<char> data = Pattern(6000, 9);
    Write("large", data);
    for (const char* name : {"a", "b", "c"}) {
        ASSERT_EQ(file_.RemoveStream(std::string_view(name)), 1);
    }
    Reopen(1);
    EXPECT_EQ(Read("large"), data);
}

TEST_F(StorageFileTest, TheFatShrinksWhenAWholeSectorOfItIsFree) {
    ASSERT_EQ(file_.MakeStream("big"), 1);
    // 200 data sectors plus the FAT and directory sectors need more than the 128 entries one FAT
    // sector holds; at 4096 bytes, 8 sectors, one FAT sector is enough again.
    Write("big", Pattern(200 * 512));
    EXPECT_EQ(file_.fatSectors.size(), 2u);
    Write("big", Pattern(4096));
    EXPECT_EQ(file_.fatSectors.size(), 1u);
    EXPECT_EQ(file_.header.numFatSectors, 1);
    EXPECT_EQ(Read("big"), Pattern(4096));
}

TEST_F(StorageFileTest, ManySmallStreamsGrowTheMiniFatAsAChainedRun) {
    // A large stream behind the mini FAT moves up when the run grows.
    ASSERT_EQ(file_.MakeStream("large"), 1);
    std::vector<std::vector<char>> contents;
    for (int i = 0; i < 30; ++i) {  // 7 mini sectors each: two mini-FAT sectors
        const std::string name = "s" + std::to_string(i);
        ASSERT_EQ(file_.MakeStream(std::string_view(name)), 1);
        contents.push_back(Pattern(400, static_cast<unsigned>(i)));
        Write(name, contents.back());
        if (i == 0) {
            Write("large", Pattern(6000, 99));
        }
    }
    EXPECT_EQ(file_.header.numMiniFatSectors, 2);
    EXPECT_EQ(file_.Chain(file_.header.firstMiniFatSector, true).size(), 2u);
    Reopen();
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(Read("s" + std::to_string(i)), contents[static_cast<std::size_t>(i)]);
    }
    // Removing the 15 even streams leaves 15 × 7 = 105 mini sectors, within the 128 entries of one
    // mini-FAT sector.
    for (int i = 0; i < 30; i += 2) {
        ASSERT_EQ(file_.RemoveStream(std::string_view("s" + std::to_string(i))), 1);
    }
    EXPECT_EQ(file_.header.numMiniFatSectors, 1);
    EXPECT_EQ(Read("s29"), contents[29]);
    EXPECT_EQ(Read("large"), Pattern(6000, 99));
}

TEST_F(StorageFileTest, NameErrorsGiveTheirCodes) {
    const std::u16string longest(31, u'n');
    EXPECT_EQ(file_.MakeStream(longest), 1);
    // Names may have 31 units; 32 is too long.
    EXPECT_EQ(file_.MakeStream(longest + u"n"), CStorageFile::kNameTooLong);
    EXPECT_EQ(file_.MakeStream(longest), CStorageFile::kNameExists);
    // An empty path, a bare backslash and a trailing backslash all lack a final name.
    for (const char* noName : {"", "\\", "a\\"}) {
        EXPECT_EQ(file_.MakeStream(std::string_view(noName)), CStorageFile::kNoFinalName) << noName;
    }
    EXPECT_EQ(file_.WriteStream("missing", nullptr, 0), CStorageFile::kNoSuchEntry);
    EXPECT_EQ(file_.RemoveStream("missing"), CStorageFile::kNoSuchEntry);
    std::int32_t size = -1;
    EXPECT_EQ(file_.StreamSize("missing", size), CStorageFile::kNoSuchEntry);
}

TEST_F(StorageFileTest, StoragesByPath) {
    // MakeStorage creates each storage along the path, and the current path stays at the root.
    ASSERT_EQ(file_.MakeStorage("x\\y\\z"), 1);
    EXPECT_EQ(List(u"\\x\\y"), std::vector<std::u16string>{u"z"});
    EXPECT_EQ(Path(), "\\");

    EXPECT_EQ(file_.EnterStorage("x\\y"), 1);
    EXPECT_EQ(Path(), "\\x\\y");
    EXPECT_EQ(file_.EnterStorage("nothing"), CStorageFile::kNoSuchStorage);
    EXPECT_EQ(Path(), "\\x\\y");
    // ".." goes up one storage, and from the root it stays at the root; inside a longer path it is
    // taken as an ordinary name.
    EXPECT_EQ(file_.EnterStorage(".."), 1);
    EXPECT_EQ(Path(), "\\x");
    EXPECT_EQ(file_.EnterStorage("y\\..\\z"),
              CStorageFile::kNoSuchStorage);  // ".." inside is a name
    EXPECT_EQ(file_.EnterStorage("\\"), 1);
    EXPECT_EQ(file_.EnterStorage(".."), 1);
    EXPECT_EQ(Path(), "\\");

    std::int32_t size = -1;
    // A storage's size reads as 0.
    EXPECT_EQ(file_.StreamSize("x", size), 1);
    EXPECT_EQ(size, 0);

    ASSERT_EQ(file_.MakeStream("x\\y\\data"), 1);
    Write("x\\y\\data", Pattern(5000));
    // RemoveStorage refuses a storage with children, while RemoveTree removes x with everything
    // below it, data sectors included, leaving 3 sectors.
    EXPECT_EQ(file_.RemoveStorage("x\\y"), CStorageFile::kStorageNotEmpty);
    ASSERT_EQ(file_.EnterStorage("x\\y\\z"), 1);
    EXPECT_EQ(file_.RemoveTree("\\x"), 1);
    EXPECT_TRUE(List(u"\\").empty());
    EXPECT_EQ(Path(), "\\");  // the current storage went with the tree
    EXPECT_EQ(Bytes().size(), 3u * 512);

    ASSERT_EQ(file_.MakeStream("lone"), 1);
    Write("lone", Pattern(5000));
    EXPECT_EQ(file_.RemoveStorage("lone"), 1);  // a stream without children goes too
    EXPECT_EQ(Bytes().size(), 3u * 512);
}

TEST_F(StorageFileTest, UnicodeNamesTakeUtf8) {
    ASSERT_EQ(file_.MakeStream("板材\\清单"), 1);
    EXPECT_EQ(List(u"\\板材"), std::vector<std::u16string>{u"清单"});
    ASSERT_EQ(file_.EnterStorage("板材"), 1);
    EXPECT_EQ(Path(), "\\板材");
    char small[4];
    // The path \板材 is 1 + 6 = 7 UTF-8 bytes, which do not fit in the 4 given.
    EXPECT_EQ(file_.CurrentPath(small, sizeof small), CStorageFile::kBufferTooSmall);
}

TEST_F(StorageFileTest, AnEmptyStreamReadsNothing) {
    ASSERT_EQ(file_.MakeStream("empty"), 1);
    char untouched = 'u';
    // Reading an empty stream succeeds and writes nothing to the buffer.
    EXPECT_EQ(file_.ReadStream("empty", &untouched), 1);
    EXPECT_EQ(untouched, 'u');
}

TEST_F(StorageFileTest, AReadOnlyFileRefusesChanges) {
    ASSERT_EQ(file_.MakeStream("s"), 1);
    Reopen(1);
    const std::string before = Bytes();
    EXPECT_EQ(file_.MakeStream("t"), CStorageFile::kNotWritable);
    EXPECT_EQ(file_.WriteStream("s", "abc", 3), CStorageFile::kNotWritable);
    EXPECT_EQ(file_.RemoveStream("s"), CStorageFile::kNotWritable);
    EXPECT_EQ(file_.RemoveTree("s"), CStorageFile::kNotWritable);
    // Each refused call left the file byte for byte as it was.
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(List(), std::vector<std::u16string>{u"s"});
    EXPECT_FALSE(file_.Open(std::string_view(path_.string()), 2));  // the header needs reading
}

TEST_F(StorageFileTest, MoreThan109FatSectorsUseDifatSectors) {
    ASSERT_EQ(file_.MakeStream("big"), 1);
    // 8 MiB + 1000 bytes take 16384 + 2 = 16386 sectors, more FAT entries than 109 FAT sectors of
    // 128 entries each (13952) can hold, so the list of FAT sectors goes on in one DIFAT sector.
    const std::vector<char> data = Pattern(8 * 1024 * 1024 + 1000);
    Write("big", data);
    EXPECT_EQ(file_.header.numFatSectors, static_cast<std::int32_t>(file_.fatSectors.size()));
    EXPECT_GT(file_.header.numFatSectors, 109);
    EXPECT_EQ(file_.header.numDifatSectors, 1);
    EXPECT_EQ(file_.fat[static_cast<std::size_t>(file_.header.firstDifatSector)], kDifatSector);
    Reopen();
    EXPECT_EQ(Read("big"), data);
    // Shrinking to 100 bytes frees the DIFAT sector and returns to the 5-sector small-stream
    // layout.
    Write("big", Pattern(100));
    EXPECT_EQ(file_.header.numDifatSectors, 0);
    EXPECT_EQ(file_.header.firstDifatSector, -2);
    EXPECT_EQ(Bytes().size(), 5u * 512);
}

}  // namespace
