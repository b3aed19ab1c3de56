/*
 * Tests how DefaultSettings loads and stores the station's defaults. A blade thickness is kept as
 * four raw bytes in ini/init.dat. Nine limits are kept in ini/limit.txt as label and value line
 * pairs, with ini/limit.bak as a fallback copy. ReadLimits falls back to the backup when the site
 * file is refused or short; otherwise it parses each value line into its field and keeps the
 * default for a value that does not fit. SaveLimits rewrites only the two board-size values of a
 * file with exactly eighteen non-blank lines, and refreshes the backup only when every value is
 * sound.
 */
#include "kerfpilot/base/defaultsettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "kerfpilot/base/refusedfiles.h"
#include "platform/text/encoding.h"
#include "tests/support/tempappfolder.h"

namespace {

using Lines = std::vector<std::string>;

// The nine values as one comparable list.
std::vector<double> Values(const DefaultSettings& s) {
    // The nine fields go into one double list so a whole result compares in one EXPECT_EQ. Every
    // expected value, 2800.5 included, is exact in a float, so no tolerance is needed.
    return {double(s.MaxBoardSize),    double(s.MinBoardSize),    double(s.StackHeight),
            double(s.ClampRetreatMin), double(s.ClampRetreatMax), double(s.HomeOffsetMin),
            double(s.HomeOffsetMax),   s.DefaultBoardLength,      s.DefaultBoardWidth};
}

// Taken from a default-constructed object, so the tests follow the built-in values without
// restating them.
const std::vector<double> kBuiltIn = Values(DefaultSettings{});

// A limit file: a label line before each value line, CR LF between lines.
std::string LimitText(const Lines& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Nine values make eighteen lines, labelled "限值0" to "限值8". No label equals a value, so
        // searching the text for a value finds its value line.
        text += "限值" + std::to_string(i) + "\r\n" + values[i] + "\r\n";
    }
    return text;
}

std::string Utf16File(std::string_view utf8) {
    // A little-endian BOM, then each UTF-16 unit low byte first; the reader has to recognise this
    // layout.
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text::Utf8ToUtf16(utf8)) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

const Lines kSiteValues = {"3000", "250", "80", "-100", "3500", "-400", "900", "2800.5", "2070"};
const std::vector<double> kSiteNumbers = {3000, 250, 80, -100, 3500, -400, 900, 2800.5, 2070};
// Every backup value differs from the matching site value, so an assertion shows which file the
// limits came from.
const Lines kBackupValues = {"3100", "201", "91", "-161", "3601", "-501", "1001", "2441", "1421"};
const std::vector<double> kBackupNumbers = {3100, 201, 91, -161, 3601, -501, 1001, 2441, 1421};

// The site's file without its last value line.
std::string SeventeenLines() {
    auto text = LimitText(kSiteValues);
    // Erases from the last value line to the end, so "限值8\r\n" is the final line: seventeen lines,
    // with the ninth value missing.
    return text.erase(text.rfind("2070"));
}

TEST(DefaultSettings, WithoutIniFolderKeepsBuiltInValues) {
    TempAppFolder folder;
    DefaultSettings settings;
    settings.ReadBladeThickness(folder.Path());
    settings.ReadLimits(folder.Path());
    EXPECT_EQ(Values(settings), kBuiltIn);
    EXPECT_FLOAT_EQ(settings.BladeThickness, 4.8f);
    // Reading must not create the ini folder.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "ini"));
}

// Read before the run's log exists: a limit file that is a FIFO (here under limit.txt's name) is
// refused at once, the complete backup serves, and the refusal waits until a log listens. A file
// that is merely missing is no refusal.
TEST(DefaultSettings, AFifoInPlaceOfTheLimitsIsRefusedAndNamedOnceALogListens) {
    TempAppFolder folder;
    folder.WriteFile("ini/limit.bak", LimitText(kBackupValues));
    const auto fifo = folder.Path() / "ini/limit.txt";
    // Opening this FIFO and waiting for a writer would hang the test, so the reader has to refuse
    // it by its type.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    DefaultSettings settings;
    settings.ReadBladeThickness(folder.Path());
    settings.ReadLimits(folder.Path());
    EXPECT_EQ(Values(settings), kBackupNumbers);
    // The fallback leaves the FIFO in place: limit.txt is still a pipe afterwards.
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);

    std::vector<std::string> logged;
    // Registering the listener delivers the refusal recorded during ReadLimits. Stopping right
    // away shows the line arrived at registration.
    ListenToRefusedSiteFiles(&logged, [&](const std::string& line) { logged.push_back(line); });
    StopListeningToRefusedSiteFiles(&logged);
    EXPECT_EQ(logged, std::vector<std::string>{"文件无法读取，按缺少处理：" + fifo.string() +
                                               "，原因：不是普通文件（管道或设备）"});
}

TEST(DefaultSettings, BladeThicknessNeedsFourBytes) {
    const struct {
        std::string bytes;
        float expected;
    } cases[] = {
        {std::string("\x00\x00\xA0\x40", 4), 5.0f},
        {std::string("\x00\x00\xA0\x40\x01", 5), 5.0f},
        {std::string("\x00\x00\xA0", 3), 4.8f},  // short: no half-overwritten value
        {"", 4.8f},
    };
    for (const auto& c : cases) {
        TempAppFolder folder;
        folder.WriteFile("ini/init.dat", c.bytes);
        DefaultSettings settings;
        settings.ReadBladeThickness(folder.Path());
        EXPECT_FLOAT_EQ(settings.BladeThickness, c.expected) << c.bytes.size() << " bytes";
    }
}

TEST(DefaultSettings, BladeThicknessRoundTrips) {
    TempAppFolder folder;
    DefaultSettings saved;
    saved.BladeThickness = 3.2f;
    // Saving does not create the ini folder; it reports failure instead.
    EXPECT_FALSE(saved.SaveBladeThickness(folder.Path()));  // no ini folder
    std::filesystem::create_directory(folder.Path() / "ini");
    ASSERT_TRUE(saved.SaveBladeThickness(folder.Path()));
    // The file holds exactly the float's four bytes, with nothing around them.
    EXPECT_EQ(ReadFileBytes(folder.Path() / "ini/init.dat"), std::string("\xCD\xCC\x4C\x40", 4));
    DefaultSettings read;
    read.ReadBladeThickness(folder.Path());
    EXPECT_FLOAT_EQ(read.BladeThickness, 3.2f);
}

TEST(DefaultSettings, ReadsTheNineLimitsInEitherEncoding) {
    // The same site text is written once in the ANSI code page and once as UTF-16 with a BOM.
    for (const bool utf16 : {false, true}) {
        TempAppFolder folder;
        const auto text = LimitText(kSiteValues);
        folder.WriteFile("ini/limit.txt", utf16 ? Utf16File(text) : text::Utf8ToCodePage(text));
        // A complete site file wins over the backup.
        folder.WriteFile("ini/limit.bak", LimitText(kBackupValues));
        DefaultSettings settings;
        settings.ReadLimits(folder.Path());
        EXPECT_EQ(Values(settings), kSiteNumbers) << (utf16 ? "UTF-16" : "ANSI");
    }
}

TEST(DefaultSettings, ShortLimitFileFallsBackToCompleteBackup) {
    TempAppFolder folder;
    const auto limitFile = folder.WriteFile("ini/limit.txt", SeventeenLines());
    const auto backupText = LimitText(kBackupValues);
    folder.WriteFile("ini/limit.bak", backupText);
    DefaultSettings settings;
    settings.ReadLimits(folder.Path());
    EXPECT_EQ(Values(settings), kBackupNumbers);
    // Besides supplying the values, the backup replaces the short site file byte for byte.
    EXPECT_EQ(ReadFileBytes(limitFile), backupText);
}

TEST(DefaultSettings, MissingValueLinesKeepTheirDefaultsInBothEncodings) {
    for (const bool utf16 : {false, true}) {
        TempAppFolder folder;
        const auto text = SeventeenLines();  // and no limit.bak
        folder.WriteFile("ini/limit.txt", utf16 ? Utf16File(text) : text);
        DefaultSettings settings;
        settings.ReadLimits(folder.Path());
        auto expected = kSiteNumbers;
        // With no backup, the eight values present are used and the ninth stays at its default,
        // written here as 1420.
        expected.back() = 1420;
        EXPECT_EQ(Values(settings), expected) << (utf16 ? "UTF-16" : "ANSI");
    }
}

TEST(DefaultSettings, BlankLinesDoNotShiftTheValues) {
    TempAppFolder folder;
    // The leading empty line and the trailing lines of spaces are skipped before pairing, so each
    // label still precedes its value.
    folder.WriteFile("ini/limit.txt", "\r\n" + LimitText(kSiteValues) + "  \r\n\r\n");
    folder.WriteFile("ini/limit.bak", LimitText(kBackupValues));
    DefaultSettings settings;
    settings.ReadLimits(folder.Path());
    EXPECT_EQ(Values(settings), kSiteNumbers);
}

TEST(DefaultSettings, NonNumericValueLinesGiveZero) {
    TempAppFolder folder;
    auto values = kSiteValues;
    // Text that does not start with a number reads as 0; "-x5" too, since a sign alone is no
    // number. This differs from out-of-range numbers, which keep their defaults.
    values[0] = "abc";
    values[3] = "-x5";
    values[7] = "长度";
    folder.WriteFile("ini/limit.txt", text::Utf8ToCodePage(LimitText(values)));
    folder.WriteFile("ini/limit.bak", LimitText(kBackupValues));
    DefaultSettings settings;
    settings.ReadLimits(folder.Path());
    auto expected = kSiteNumbers;
    expected[0] = expected[3] = expected[7] = 0;
    EXPECT_EQ(Values(settings), expected);
}

TEST(DefaultSettings, SaveLimitsRewritesTheBoardSizeOfACompleteFile) {
    TempAppFolder folder;
    // UTF-16 in, blank lines between entries: written back in the ANSI code page without them.
    const auto limitFile =
        folder.WriteFile("ini/limit.txt", Utf16File("\r\n" + LimitText(kSiteValues) + "\r\n"));
    DefaultSettings settings;
    // Only these two fields reach the file; the other seven values come from the file itself.
    settings.DefaultBoardLength = 2440.0f;
    settings.DefaultBoardWidth = 1220.25f;
    settings.SaveLimits(folder.Path());

    auto values = kSiteValues;
    // Board sizes are written with six decimals.
    values[7] = "2440.000000";
    values[8] = "1220.250000";
    auto expected = text::Utf8ToCodePage(LimitText(values));
    // The rewritten file ends without a line end.
    expected.resize(expected.size() - 2);  // no line end after the last line
    EXPECT_EQ(ReadFileBytes(limitFile), expected);
    EXPECT_EQ(ReadFileBytes(folder.Path() / "ini/limit.bak"), expected);
}

TEST(DefaultSettings, SaveLimitsLeavesOtherLineCountsAlone) {
    // A seventeen-line file and a nineteen-line file: neither has the eighteen lines SaveLimits
    // rewrites.
    for (const auto& text : {SeventeenLines(), LimitText(kSiteValues) + "label\r\n"}) {
        TempAppFolder folder;
        const auto limitFile = folder.WriteFile("ini/limit.txt", text);
        DefaultSettings{}.SaveLimits(folder.Path());
        // Both files are left byte for byte as they were, and no backup is made from them.
        EXPECT_EQ(ReadFileBytes(limitFile), text);
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "ini/limit.bak"));
    }
}

TEST(DefaultSettings, ValuesThatAreNotFiniteNumbersInTheirFieldKeepTheirDefaults) {
    TempAppFolder folder;
    auto values = kSiteValues;
    // 99999999999 exceeds any 32-bit int, -2147483649 is one below the smallest 32-bit int, 1e39
    // is beyond the largest float, and nan is not finite.
    values[0] = "99999999999";
    values[2] = "-2147483649";
    values[7] = "1e39";
    values[8] = "nan";
    folder.WriteFile("ini/limit.txt", LimitText(values));
    DefaultSettings settings;
    settings.ReadLimits(folder.Path());
    auto expected = kSiteNumbers;
    expected[0] = kBuiltIn[0];
    expected[2] = kBuiltIn[2];
    expected[7] = kBuiltIn[7];
    expected[8] = kBuiltIn[8];
    EXPECT_EQ(Values(settings), expected);
    // A second read into the same object must not replace the kept defaults with inf or -3.5e38,
    // which is below the lowest float. The other values read as before.
    values[7] = "inf";
    values[8] = "-3.5e38";
    folder.WriteFile("ini/limit.txt", LimitText(values));
    settings.ReadLimits(folder.Path());
    EXPECT_EQ(Values(settings), expected);
}

TEST(DefaultSettings, SaveLimitsKeepsLabelLinesByteForByteAndTheBackupOfAGoodFile) {
    TempAppFolder folder;
    // A site's file in UTF-8: its labels are no GBK text, and must come back unchanged.
    std::string text;
    for (std::size_t i = 0; i < kSiteValues.size(); ++i) {
        // UTF-8 labels holding a character that GBK lacks: converting them would change their
        // bytes.
        text += "最大板材尺寸 ❶ " + std::to_string(i) + "\r\n" + kSiteValues[i] + "\r\n";
    }
    const auto limitFile = folder.WriteFile("ini/limit.txt", text);
    DefaultSettings settings;
    settings.ReadLimits(folder.Path());
    // An empty list means every file was written.
    EXPECT_TRUE(settings.SaveLimits(folder.Path()).empty());
    auto expected = text;
    // Only the two board values change. Replacing "2070\r\n" with the new text also drops the
    // final line end, as the save writes none after the last line.
    expected.replace(expected.find("2800.5"), 6, "2800.500000");
    expected.replace(expected.rfind("2070\r\n"), 6, "2070.000000");
    EXPECT_EQ(ReadFileBytes(limitFile), expected);
    EXPECT_EQ(ReadFileBytes(folder.Path() / "ini/limit.bak"), expected);
}

TEST(DefaultSettings, SaveLimitsKeepsTheBackupWhenAValueIsDamaged) {
    // Each damaged value goes in field 1, a field that SaveLimits itself does not rewrite.
    for (const std::string damaged : {"nan", "abc", "99999999999"}) {
        TempAppFolder folder;
        auto values = kSiteValues;
        values[1] = damaged;
        folder.WriteFile("ini/limit.txt", LimitText(values));
        const auto backup = folder.WriteFile("ini/limit.bak", LimitText(kBackupValues));
        DefaultSettings{}.SaveLimits(folder.Path());
        // The backup keeps its old bytes rather than copying a damaged file.
        EXPECT_EQ(ReadFileBytes(backup), LimitText(kBackupValues)) << damaged;
    }
}

TEST(DefaultSettings, SaveLimitsNamesTheFilesItCouldNotWrite) {
    TempAppFolder folder;
    folder.WriteFile("ini/limit.txt", LimitText(kSiteValues));
    // A non-empty directory where limit.bak belongs makes that write fail, and SaveLimits returns
    // the path it could not write.
    std::filesystem::create_directories(folder.Path() / "ini/limit.bak/in-the-way");
    EXPECT_EQ(DefaultSettings{}.SaveLimits(folder.Path()),
              std::vector<std::filesystem::path>{folder.Path() / "ini/limit.bak"});
}

}  // namespace
