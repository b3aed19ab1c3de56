/*
 * PrintSettings::Load reads printinfo.ini only when it is exactly 24 bytes, that is six 4-byte
 * fields in the order of the comment above kStoredFile. A file of any other length, or a missing
 * file, returns false and leaves every default untouched. Save writes the same six fields in place
 * of whatever file was there.
 */
#include "kerfpilot/base/printsettings.h"

#include <gtest/gtest.h>

#include "tests/support/tempappfolder.h"

namespace {

// Mode 2, 50.0 x 30.0 mm, collate 0, truncate 1, digits only 0.
const std::string kStoredFile(
    "\x02\0\0\0"
    "\0\0\x48\x42"
    "\0\0\xF0\x41"
    "\0\0\0\0"
    "\x01\0\0\0"
    "\0\0\0\0",
    24);

TEST(PrintSettings, LoadsOnlyAFileOfExactly24Bytes) {
    TempAppFolder folder;
    PrintSettings settings;
    ASSERT_TRUE(settings.Load(folder.WriteFile("printinfo.ini", kStoredFile)));
    EXPECT_EQ(settings.PrintMode, PrintSettings::kLabelTextFiles);
    EXPECT_FLOAT_EQ(settings.LabelWidth, 50.0f);
    EXPECT_FLOAT_EQ(settings.LabelHeight, 30.0f);
    EXPECT_EQ(settings.Collate, 0);
    EXPECT_EQ(settings.TruncateText, 1);
    EXPECT_EQ(settings.DigitsOnly, 0);

    // One byte short (23) and one byte over (25) are both refused, so the size check is for exact
    // equality.
    for (const auto& bytes : {kStoredFile.substr(0, 23), kStoredFile + '\0'}) {
        PrintSettings unchanged;
        EXPECT_FALSE(unchanged.Load(folder.WriteFile("printinfo.ini", bytes)));
        // The defaults are kLabelPrinter and a 60 x 40 mm label; they show that a refused load
        // writes nothing.
        EXPECT_EQ(unchanged.PrintMode, PrintSettings::kLabelPrinter);
        EXPECT_FLOAT_EQ(unchanged.LabelWidth, 60.0f);
        EXPECT_FLOAT_EQ(unchanged.LabelHeight, 40.0f);
    }
    EXPECT_FALSE(PrintSettings{}.Load(folder.Path() / "missing.ini"));
}

TEST(PrintSettings, SavesTheSixFieldsAndReplacesTheFile) {
    TempAppFolder folder;
    // The old file is longer than 24 bytes, so matching kStoredFile afterwards proves Save
    // truncates the file rather than overwriting only its front.
    const auto path = folder.WriteFile("printinfo.ini", "old file of another length");
    PrintSettings settings;
    settings.PrintMode = PrintSettings::kLabelTextFiles;
    settings.LabelWidth = 50.0f;
    settings.LabelHeight = 30.0f;
    settings.Collate = 0;
    settings.DigitsOnly = 0;
    // PrinterName is not part of the six stored fields: the written bytes equal kStoredFile, which
    // has no room for it. TruncateText is left at its default and is stored as 1.
    settings.PrinterName = "POSTEK";
    ASSERT_TRUE(settings.Save(path));
    EXPECT_EQ(ReadFileBytes(path), kStoredFile);
    // A path whose folder does not exist makes Save return false.
    EXPECT_FALSE(settings.Save(folder.Path() / "no-folder" / "printinfo.ini"));
}

}  // namespace
