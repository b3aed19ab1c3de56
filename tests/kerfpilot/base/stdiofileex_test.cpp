/*
 * CStdioFileEx opens a file by mode and type flags. A text read looks for the UTF-16LE mark FF FE
 * and then reads UTF-16 lines; otherwise it reads 8-bit lines in the current code page (936 in
 * these tests). Lines come back as UTF-8 strings. Writes convert UTF-8 into the file's encoding
 * and go straight to the file. Long 8-bit lines arrive in pieces cut on whole characters. A read
 * refuses anything but a regular file within a size limit.
 */
#include "kerfpilot/base/stdiofileex.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "platform/text/encoding.h"
#include "tests/support/tempappfolder.h"

namespace {

using Lines = std::vector<std::string>;

constexpr auto kText = CStdioFileEx::kTypeText;
constexpr auto kCreateWriteText =
    CStdioFileEx::kModeCreate | CStdioFileEx::kModeWrite | CStdioFileEx::kTypeText;

// The bytes of a UTF-16LE file with its byte-order mark.
std::string Utf16File(std::u16string_view text) {
    // The mark first, then each 16-bit unit low byte first; every text used here lies in the basic
    // plane, so one unit is one character.
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

Lines ReadAll(CStdioFileEx& file) {
    Lines lines;
    std::string line;
    // The line passed to a ReadString that returned false is not kept, so what it holds at end of
    // file does not matter here.
    while (file.ReadString(line)) {
        lines.push_back(line);
    }
    return lines;
}

TEST(StdioFileEx, ReadsLinesOfBothForms) {
    const struct {
        const char* name;
        std::string bytes;
        std::uint32_t flags;
        Lines lines;
    } cases[] = {
        {"last line without line end", "a\r\nb", kText, {"a", "b"}},
        {"empty lines", "\r\n\n\r\nx\n", kText, {"", "", "", "x"}},
        {"GBK", "\xB0\xE5\xB2\xC4 1\r\n", kText, {"板材 1"}},
        {"CR inside a line stays", "a\rb\r\n", kText, {"a\rb"}},
        {"read without the text flag", "a\r\n", CStdioFileEx::kModeRead, {"a"}},
        {"binary keeps CR LF to the end", "a\r\n", CStdioFileEx::kTypeBinary, {"a"}},
        {"UTF-16 CR LF", Utf16File(u"ab\r\n\r\n板材\n"), kText, {"ab", "", "板材"}},
        {"UTF-16 last line without line end", Utf16File(u"a\nb"), kText, {"a", "b"}},
        {"UTF-16 odd last byte dropped", Utf16File(u"a\n") + "x", kText, {"a"}},
        {"UTF-16 mark only", Utf16File(u""), kText, {}},
        {"empty file", "", kText, {}},
    };
    for (const auto& c : cases) {
        TempAppFolder folder;
        CStdioFileEx file;
        ASSERT_TRUE(file.Open(folder.WriteFile("f.txt", c.bytes), c.flags)) << c.name;
        EXPECT_EQ(ReadAll(file), c.lines) << c.name;
    }
}

TEST(StdioFileEx, EndOfFileKeepsAnsiLineAndEmptiesUnicodeLine) {
    TempAppFolder folder;
    CStdioFileEx ansi;
    ASSERT_TRUE(ansi.Open(folder.WriteFile("a.txt", "x\n"), kText));
    std::string line = "previous";
    EXPECT_TRUE(ansi.ReadString(line));
    // At end of file, an 8-bit read leaves the string as the last line it read.
    EXPECT_FALSE(ansi.ReadString(line));
    EXPECT_EQ(line, "x");

    CStdioFileEx unicode;
    ASSERT_TRUE(unicode.Open(folder.WriteFile("u.txt", Utf16File(u"x\n")), kText));
    EXPECT_TRUE(unicode.IsUnicodeText());
    // Once the mark is found, the file reports binary type rather than the text flag it was opened
    // with.
    EXPECT_EQ(unicode.Flags(), CStdioFileEx::kTypeBinary);
    EXPECT_TRUE(unicode.ReadString(line));
    EXPECT_FALSE(unicode.ReadString(line));
    // A Unicode read empties the string at end of file.
    EXPECT_EQ(line, "");
}

TEST(StdioFileEx, LineThatConvertsToNothingIsEmptyNotThePreviousLine) {
    TempAppFolder folder;
    CStdioFileEx file;
    // The line "\0b" converts to no characters, and it comes back empty, not as the previous line
    // "a".
    ASSERT_TRUE(file.Open(folder.WriteFile("f.txt", std::string("a\n\0b\nc\n", 7)), kText));
    EXPECT_EQ(ReadAll(file), (Lines{"a", "", "c"}));
}

TEST(StdioFileEx, LongAnsiLineComesInPieces) {
    TempAppFolder folder;
    const std::string longest(CStdioFileEx::kMaxLineBytes - 1, 'x');  // its LF still fits
    const std::string line(CStdioFileEx::kMaxLineBytes + 5, 'x');
    CStdioFileEx file;
    ASSERT_TRUE(file.Open(folder.WriteFile("f.txt", longest + "\r\n" + line + "\r\n"), kText));
    // The line of kMaxLineBytes - 1 bytes and its LF fit the buffer whole, with the CR dropped.
    // The longer line comes as a full kMaxLineBytes piece and then its last five bytes.
    EXPECT_EQ(ReadAll(file),
              (Lines{longest, line.substr(0, CStdioFileEx::kMaxLineBytes), "xxxxx"}));
}

// A piece that would split a multi-byte character is cut back to the last whole one, and the cut
// character starts the next piece. For example, 2048 two-byte GBK characters come as 2047 and then
// 1, and "x" with 1366 three-byte UTF-8 characters comes as "x" with 1364, then 2.
TEST(StdioFileEx, APieceOfALongLineEndsOnAWholeCharacter) {
    TempAppFolder folder;
    const auto repeat = [](std::string_view unit, int count) {
        std::string s;
        for (int i = 0; i < count; ++i) {
            s += unit;
        }
        return s;
    };
    const std::string gbkChang = "\xB3\xA4";
    const std::string chang = "长";
    const struct {
        int codePage;
        std::string bytes;
        Lines expected;
    } cases[] = {
        {text::kCodePageAnsi, repeat(gbkChang, 2048), {repeat(chang, 2047), chang}},
        {text::kCodePageAnsi, "x" + repeat(gbkChang, 2048), {"x" + repeat(chang, 2047), chang}},
        {text::kCodePageUtf8,
         "x" + repeat(chang, 1366),
         {"x" + repeat(chang, 1364), chang + chang}},
    };
    for (const auto& c : cases) {
        CStdioFileEx file;
        ASSERT_TRUE(file.Open(folder.WriteFile("long.txt", c.bytes + "\r\n"), kText));
        // The code page is set after Open and before the first read, and it decides how the bytes
        // are split and converted.
        file.SetCodePage(c.codePage);
        EXPECT_EQ(ReadAll(file), c.expected) << c.codePage;
    }
}

TEST(StdioFileEx, WritesAnsiBytesAsGivenAndStraightToTheFile) {
    TempAppFolder folder;
    const auto path = folder.Path() / "out.txt";
    CStdioFileEx file;
    ASSERT_TRUE(file.Open(path, kCreateWriteText));
    file.WriteString("板材\r\n");
    file.WriteString("가b\xF0\x9F\x98\x80");  // GBK holds neither the Hangul nor the emoji
    // The bytes are in the file before Close. Characters GBK cannot hold are written as "#", and
    // the emoji's four bytes become a single "#".
    EXPECT_EQ(ReadFileBytes(path), "\xB0\xE5\xB2\xC4\r\n#b#");  // before Close
    // The count is of units written: 6 GBK bytes for "板材\r\n" plus 3 bytes for "#b#" gives 9.
    EXPECT_EQ(file.GetCharCount(), 9u);

    // A new code page applies from the next write on: code page 65001 writes "板" as its UTF-8
    // bytes.
    file.SetCodePage(65001);
    file.WriteString("板");
    EXPECT_EQ(ReadFileBytes(path), "\xB0\xE5\xB2\xC4\r\n#b#板");
}

TEST(StdioFileEx, WritesUtf16WithOneByteOrderMark) {
    TempAppFolder folder;
    const auto path = folder.Path() / "out.txt";
    CStdioFileEx file;
    ASSERT_TRUE(file.Open(path, kCreateWriteText | CStdioFileEx::kModeWriteUnicode));
    file.SeekToEnd();  // the stream now holds a position of its own
    file.WriteString("板\r\n");
    file.WriteString("a");
    // The mark appears exactly once, at the start, even after SeekToEnd and two writes.
    EXPECT_EQ(ReadFileBytes(path), Utf16File(u"板\r\na"));
    // UTF-16 units are counted without the mark: 3 for "板\r\n" plus 1 for "a".
    EXPECT_EQ(file.GetCharCount(), 4u);
    file.Close();

    CStdioFileEx reader;
    ASSERT_TRUE(reader.Open(path, kText));
    EXPECT_EQ(ReadAll(reader), (Lines{"板", "a"}));
}

TEST(StdioFileEx, WriteWithoutCreateOpensAnExistingFileOnlyAndAppendsAtItsEnd) {
    TempAppFolder folder;
    constexpr auto kWriteText = CStdioFileEx::kModeWrite | CStdioFileEx::kTypeText;
    CStdioFileEx file;
    std::error_code error;
    EXPECT_FALSE(file.Open(folder.Path() / "missing.log", kWriteText, &error));
    // Without the create flag, a missing file fails with no_such_file_or_directory.
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);

    // A file that starts with the mark is still written as 8-bit text.
    const auto path = folder.WriteFile("run.log", Utf16File(u"a"));
    ASSERT_TRUE(file.Open(path, kWriteText));
    file.SeekToEnd();
    file.WriteString("b\r\n");
    // The existing bytes, mark included, are kept, and the new text follows them as 8-bit bytes.
    EXPECT_EQ(ReadFileBytes(path), Utf16File(u"a") + "b\r\n");
}

TEST(StdioFileEx, OnlyATextReadLooksForTheByteOrderMark) {
    const struct {
        std::uint32_t flags;
        bool unicode;
    } cases[] = {{kText, true},
                 {CStdioFileEx::kModeRead, false},
                 {CStdioFileEx::kModeWrite | kText, false},
                 {CStdioFileEx::kModeReadWrite | kText, true}};
    for (const auto& c : cases) {
        TempAppFolder folder;
        CStdioFileEx file;
        ASSERT_TRUE(file.Open(folder.WriteFile("f.txt", Utf16File(u"a")), c.flags));
        EXPECT_EQ(file.IsUnicodeText(), c.unicode) << c.flags;
    }
}

TEST(StdioFileEx, RefusalsAndFailedWritesAreReported) {
    TempAppFolder folder;
    const auto path = folder.WriteFile("f.txt", "x");
    CStdioFileEx file;
    std::error_code error;
    // kModeWriteUnicode without a write mode is refused with invalid_argument.
    EXPECT_FALSE(file.Open(path, CStdioFileEx::kModeWriteUnicode | kText, &error));
    EXPECT_EQ(error, std::errc::invalid_argument);
    EXPECT_FALSE(file.Open(folder.Path(), kText, &error));
    // After a failed open, the object is closed with a count of 0, and a write throws rather than
    // touching any file.
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetCharCount(), 0u);
    EXPECT_THROW(file.WriteString("x"), std::system_error);
    EXPECT_EQ(ReadFileBytes(path), "x");

    // A write to a full device throws at once, because writes are not held back for Close.
    ASSERT_TRUE(file.Open("/dev/full", CStdioFileEx::kModeWrite));
    EXPECT_THROW(file.WriteString("x"), std::system_error);  // no space left
}

// A FIFO or device in place of a text file would hold its reader for good: refused at once.
TEST(StdioFileEx, AReadOpensOnlyARegularFileOfItsSize) {
    TempAppFolder folder;
    const auto fifo = folder.Path() / "fifo.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const auto big = folder.WriteFile("big.txt", "\xFF\xFE" + std::string(100, 'x'));
    CStdioFileEx file;
    std::error_code error;
    // Both the FIFO and the endless device fail with invalid_seek, and IsFileUnicode refuses them
    // too, without reading.
    for (const auto& path : {fifo, std::filesystem::path("/dev/zero")}) {
        EXPECT_FALSE(file.Open(path, kText, &error)) << path;
        EXPECT_EQ(error, std::errc::invalid_seek) << path;
        EXPECT_FALSE(CStdioFileEx::IsFileUnicode(path)) << path;
    }
    // The fourth argument is a byte limit that a file may equal but not exceed: 102 bytes fail at
    // 101 with file_too_large and open at 102.
    EXPECT_FALSE(file.Open(big, kText, &error, 101));
    EXPECT_EQ(error, std::errc::file_too_large);
    ASSERT_TRUE(file.Open(big, kText, &error, 102));
    EXPECT_TRUE(file.IsUnicodeText());
}

TEST(StdioFileEx, IsFileUnicodeLooksAtTheFirstTwoBytes) {
    TempAppFolder folder;
    // Only FF FE as the first two bytes counts. A single FF, the reversed order or a missing file
    // all give false.
    EXPECT_TRUE(CStdioFileEx::IsFileUnicode(folder.WriteFile("u.txt", "\xFF\xFE")));
    EXPECT_FALSE(CStdioFileEx::IsFileUnicode(folder.WriteFile("one.txt", "\xFF")));
    EXPECT_FALSE(CStdioFileEx::IsFileUnicode(folder.WriteFile("be.txt", "\xFE\xFF")));
    EXPECT_FALSE(CStdioFileEx::IsFileUnicode(folder.Path() / "missing.txt"));
    // These tests run with the locale's code page reported as 936, the code page the GBK cases
    // above rely on.
    EXPECT_EQ(CStdioFileEx::GetCurrentLocaleCodePage(), 936);
}

}  // namespace
