/*
 * Checks which paths the recent-file list keeps and how a long path is shortened for display.
 * IsUsableRecentFile must accept only absolute, valid UTF-8 paths without tabs or newlines. Each
 * path must stay within kMaxRecentFileBytes in all and kMaxRecentFileNameBytes per name.
 * RecentFileLabel must leave short paths as they are.
 */
#include "labelsmith/recentfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/text/encoding.h"

namespace {

// A path of that many bytes, its names no longer than the system takes.
std::string PathOfBytes(std::size_t bytes) {
    // Each name is as long as the limit allows, or as the bytes left after its slash, so the path
    // ends exactly at the requested size. With a limit of 9 or more, 10 bytes gives one slash and
    // nine letters.
    std::string path;
    while (path.size() < bytes) {
        path += "/" + std::string(std::min(kMaxRecentFileNameBytes, bytes - path.size() - 1), 'a');
    }
    return path;
}

TEST(RecentFiles, OnlyAnAbsolutePathTheSystemCouldOpenIsKept) {
    const std::string longest = PathOfBytes(kMaxRecentFileBytes);
    const std::string longestName = std::string(kMaxRecentFileNameBytes, 'n');
    const struct {
        std::string path;
        bool usable;
    } cases[] = {
        {"/home/操作员/标签/侧板.ini", true},
        {longest, true},
        {longest + "a", false},
        {"/" + std::string(100000, 'a') + ".ini", false},
        {"/home/" + longestName + "/侧板.ini", true},
        {"/home/" + longestName + "n/侧板.ini", false},
        {"/home/标签/" + std::string(300, 'x') + ".ini", false},
        {"", false},
        {"标签/侧板.ini", false},
        {"/标签/a\nb.ini", false},
        {"/标签/a\tb.ini", false},
        {"/\xB1\xEA\xC7\xA9.ini", false},  // GBK, not UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsUsableRecentFile(c.path), c.usable) << c.path.substr(0, 40);
    }
}

TEST(RecentFiles, ALongPathIsShownByItsStartAndItsName) {
    const std::string shortPath = "/home/操作员/标签/侧板.ini";
    EXPECT_EQ(RecentFileLabel(shortPath), shortPath);

    const std::string folder = "/home/操作员/" + std::string(3000, 'x');
    const std::string longPath = folder + "/柜体侧板标签.ini";
    // The label must be exactly kMaxRecentFileLabelCharacters UTF-16 units long and cut only
    // between whole characters, so the UTF-8 stays valid. An ellipsis sits between the path's
    // start and its file name.
    const std::string label = RecentFileLabel(longPath);
    EXPECT_EQ(text::Utf16Length(label), kMaxRecentFileLabelCharacters);
    EXPECT_TRUE(text::IsValidUtf8(label));
    EXPECT_TRUE(label.starts_with("/home/操作员/xxxxxx"));
    EXPECT_TRUE(label.ends_with("xxx/柜体侧板标签.ini"));
    EXPECT_NE(label.find("..."), std::string::npos);
}

}  // namespace
