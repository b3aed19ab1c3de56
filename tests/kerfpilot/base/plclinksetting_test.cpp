/*
 * PlcLinkWanted reads ini/plclink.txt under the application folder and is true only when the text,
 * with surrounding spaces and line ends trimmed, is exactly "1". SimulatedStrokeUpdates reads
 * ini/plcstroke.txt the same way and returns a whole number from 0 to 1200. A missing file, or any
 * other content, gives kDefaultStrokeUpdates.
 */
#include "kerfpilot/base/plclinksetting.h"

#include <gtest/gtest.h>

#include "tests/support/tempappfolder.h"

namespace {

TEST(PlcLinkSetting, OnlyAOneStartsTheLink) {
    TempAppFolder folder;
    // With no file in the folder, the link is not wanted.
    EXPECT_FALSE(PlcLinkWanted(folder.Path()));  // as shipped
    const std::pair<const char*, bool> cases[] = {
        {"1\r\n", true}, {"\r\n 1 \r\n", true}, {"0\r\n", false},
        {"", false},     {"10", false},         {"yes", false},
    };
    for (const auto& [content, wanted] : cases) {
        folder.WriteFile("ini/plclink.txt", content);
        // Trimming covers CR, LF and spaces on both sides. "10" and "yes" fail because nothing but
        // a single 1 counts.
        EXPECT_EQ(PlcLinkWanted(folder.Path()), wanted) << content;
    }
}

TEST(PlcLinkSetting, StrokeUpdatesOfTheSimulatedPlc) {
    TempAppFolder folder;
    // A missing file gives the default, just as any refused content does.
    EXPECT_EQ(SimulatedStrokeUpdates(folder.Path()), kDefaultStrokeUpdates);
    const std::pair<const char*, int> cases[] = {
        {"0\r\n", 0},
        {" 12 \r\n", 12},
        {"1200", 1200},
        {"1201", kDefaultStrokeUpdates},
        {"-1", kDefaultStrokeUpdates},
        {"3x", kDefaultStrokeUpdates},
        {"", kDefaultStrokeUpdates},
    };
    // The range is inclusive at both ends: 0 and 1200 are kept, 1201 and -1 fall back, and so does
    // trailing junk such as "3x".
    for (const auto& [content, updates] : cases) {
        folder.WriteFile("ini/plcstroke.txt", content);
        EXPECT_EQ(SimulatedStrokeUpdates(folder.Path()), updates) << content;
    }
}

}  // namespace
