// Workbooks whose structure does not check are refused whole, and a save that the disk does not
// take whole reports failure: in both cases the file on disk stays byte for byte as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "kerfpilot/xls/xlsworkbook.h"
#include "tests/kerfpilot/xls/biff_testsupport.h"
#include "tests/support/childprocess.h"
#include "tests/support/tempappfolder.h"

namespace {

// The stream's name as `CStorageFile` takes it here, with the leading backslash.
constexpr std::string_view kWorkbookStream = "\\Workbook";

// The Workbook stream of a saved file. A failure is recorded and whatever was read is returned.
std::vector<char> WorkbookStream(const std::filesystem::path& path) {
    CStorageFile file;
    std::vector<char> stream;
    EXPECT_TRUE(file.Open(std::string_view(path.string()), 1));
    EXPECT_EQ(file.ReadStream(kWorkbookStream, stream), CStorageFile::kSuccess);
    return stream;
}

void ReplaceWorkbookStream(const std::filesystem::path& path, const std::vector<char>& stream) {
    CStorageFile file;
    // ASSERT works here because the function returns nothing. Close is checked as well, so the
    // bytes are on disk before the test reads the file.
    ASSERT_TRUE(file.Open(std::string_view(path.string()), 3));
    ASSERT_EQ(file.WriteStream(kWorkbookStream, stream, static_cast<std::int32_t>(stream.size())),
              CStorageFile::kSuccess);
    ASSERT_TRUE(file.Close());
}

// Two sheets with numbers and texts, as the library saves them.
std::filesystem::path SaveTwoSheets(const std::filesystem::path& path) {
    CXlsWorkbook book;
    book.CreateNew(2);
    for (std::uint32_t r = 0; r < 40; ++r) {
        book.SheetAt(0)->CellAt(r, 0)->SetInt(static_cast<int>(r));
        book.SheetAt(1)->CellAt(r, 1)->SetText("part " + std::to_string(r));
    }
    EXPECT_TRUE(book.SaveAs(path.string()));
    return path;
}

// The offset of record number `n`, counting from 0, among the records with `code`. `seen++ == n`
// compares before it counts up, so `n` = 0 matches the first one. With no such record the test
// fails and 0 comes back.
std::size_t NthRecord(const std::vector<char>& stream, std::uint16_t code, std::size_t n) {
    std::size_t seen = 0;
    for (const StreamRecord& record : RecordsOf(stream)) {
        if (record.code == code && seen++ == n) {
            return record.offset;
        }
    }
    ADD_FAILURE() << "no record " << code << " number " << n;
    return 0;
}

// 3000 distinct texts grow the saved workbook well past its size before, so the later saves need
// more room than the file had.
void FillWithCells(CXlsWorkbook& book) {
    for (std::uint32_t r = 0; r < 3000; ++r) {
        book.SheetAt(0)->CellAt(r, 3)->SetText("a text that grows the workbook " +
                                               std::to_string(r));
    }
}

class WorkbookDamageTest : public ::testing::Test {
protected:
    TempAppFolder folder;
};

TEST_F(WorkbookDamageTest, DamagedStructureIsRefusedWholeAndTheFileStaysAsItWas) {
    using Damage = std::function<void(std::vector<char>&)>;
    const std::vector<std::pair<const char*, Damage>> damages = {
        {"globals EOF damaged",
         [](std::vector<char>& s) { s[NthRecord(s, biff::kEof, 0)] = 0x7F; }},
        {"first sheet's EOF damaged",
         [](std::vector<char>& s) { s[NthRecord(s, biff::kEof, 1)] = 0x7F; }},
        {"last sheet without EOF", [](std::vector<char>& s) { s.resize(s.size() - 4); }},
        {"BOUNDSHEET offset beside its BOF",
         [](std::vector<char>& s) { s[NthRecord(s, biff::kBoundSheet, 1) + 4] += 4; }},
        {"BOUNDSHEET offset past the stream",
         [](std::vector<char>& s) { s[NthRecord(s, biff::kBoundSheet, 0) + 7] = 0x70; }},
    };
    for (const auto& [what, damage] : damages) {
        const auto path = SaveTwoSheets(folder.Path() / "damaged.xls");
        std::vector<char> stream = WorkbookStream(path);
        damage(stream);
        ReplaceWorkbookStream(path, stream);
        // Read after the damage, so the check compares against the damaged file.
        const std::string before = ReadFileBytes(path);

        CXlsWorkbook book;
        EXPECT_FALSE(book.Open(path.string())) << what;
        EXPECT_EQ(book.SheetCount(), 0) << what;
        EXPECT_FALSE(book.Save()) << what;
        EXPECT_EQ(ReadFileBytes(path), before) << what;
    }
}

TEST_F(WorkbookDamageTest, SaveUnderAFileSizeLimitFailsAndKeepsTheFile) {
    const auto path = SaveTwoSheets(folder.Path() / "limited.xls");
    const std::string before = ReadFileBytes(path);
    // Run in a child process that may write files of at most 1024 bytes more than the file had.
    // The child returns 0 when the save fails, 1 when it succeeds and 2 when the file will not
    // open.
    const int result = RunUnderFileSizeLimit(before.size() + 1024, [&path] {
        CXlsWorkbook book;
        if (!book.Open(path.string())) {
            return 2;
        }
        FillWithCells(book);
        return book.Save() ? 1 : 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFileBytes(path), before);
    // Only the file itself may be left in the folder, with no partial copy beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1)
        << "a copy was left beside the file";
}

TEST_F(WorkbookDamageTest, SaveIntoAFullFilesystemFailsAndKeepsTheFile) {
    const auto source = SaveTwoSheets(folder.Path() / "source.xls");
    const std::string before = ReadFileBytes(source);
    const auto mount = folder.Path() / "small";
    std::filesystem::create_directories(mount);
    const int result = RunOnSmallFilesystem(mount, 64 * 1024, [&] {
        const auto path = mount / "full.xls";
        if (folder.WriteFile("small/full.xls", before).empty()) {
            return 2;
        }
        // The filesystem is filled up to room for a copy of the file, then the workbook is saved
        // larger than before.
        std::string filler(4096, 'f');
        // Filled until the room left is no more than the file plus one filler block, so a larger
        // save cannot fit.
        for (int i = 0; std::filesystem::space(mount).available > before.size() + filler.size();
             ++i) {
            folder.WriteFile("small/filler" + std::to_string(i), filler);
        }
        CXlsWorkbook book;
        if (!book.Open(path.string())) {
            return 3;
        }
        FillWithCells(book);
        if (book.Save()) {
            return 1;
        }
        // 4 means the save failed but the file changed anyway.
        return ReadFileBytes(path) == before ? 0 : 4;
    });
    // The child could not mount the small filesystem, so there was nothing to test.
    if (result == kChildSetupFailed) {
        GTEST_SKIP() << "this machine mounts no filesystem for a test";
    }
    EXPECT_EQ(result, 0);
}

TEST_F(WorkbookDamageTest, SaveKeepsTheFilesPermissionBits) {
    const auto path = SaveTwoSheets(folder.Path() / "readonly.xls");
    // Readable by its owner alone. The save must still succeed and leave these bits as they are.
    ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
    CXlsWorkbook book;
    ASSERT_TRUE(book.Open(path.string()));
    book.SheetAt(0)->CellAt(0, 0)->SetInt(7);
    ASSERT_TRUE(book.Save());
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // 07777 keeps the permission bits and drops the file type.
    EXPECT_EQ(status.st_mode & 07777, 0400u);
}

}  // namespace
