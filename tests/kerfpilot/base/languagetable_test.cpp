/*
 * Tests LanguageTable, which reads UI_Language/<name>.txt, in the ANSI code page or UTF-16, into
 * id and text entries. Ids from 7000 become messages in file order; the others stay control
 * entries. TextsToApply walks the control entries up to the first id above 6000, which supplies
 * the caption. Message returns a message by index only when the file gave one, and otherwise the
 * caller's built-in text. ReadLanguageTexts keeps every entry's text in order. SharedLanguageTable
 * keeps a table once it holds control text, and unreadable files are reported through the
 * refused-file log.
 */
#include "kerfpilot/base/languagetable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "kerfpilot/base/refusedfiles.h"
#include "kerfpilot/base/settingsfiles.h"
#include "kerfpilot/base/stdiofileex.h"
#include "platform/text/encoding.h"
#include "tests/support/childprocess.h"
#include "tests/support/tempappfolder.h"

namespace {

using Texts = std::vector<std::string>;
using Pairs = std::vector<std::pair<int, std::string>>;

// Writes UI_Language/<name>.txt in the ANSI code page or in UTF-16.
void WriteLanguageFile(const TempAppFolder& folder, std::string_view name, std::string_view text,
                       std::uint32_t extraFlags = 0) {
    const auto path = LanguageFilePath(folder.Path(), name);
    std::filesystem::create_directories(path.parent_path());
    CStdioFileEx file;
    // With kModeWriteUnicode added the text goes out as UTF-16; without it, in the ANSI code page.
    ASSERT_TRUE(file.Open(path, CStdioFileEx::kModeCreate | CStdioFileEx::kModeWrite |
                                    CStdioFileEx::kTypeText | extraFlags));
    file.WriteString(text);
}

Pairs ControlPairs(const LanguageTable& table) {
    Pairs pairs;
    for (const auto& entry : table.ControlEntries()) {
        pairs.emplace_back(entry.Id, entry.Text);
    }
    return pairs;
}

// An id ends at a tab or spaces. Surrounding spaces are trimmed and inner ones kept, and "#"
// lines, indented or not, and empty lines are skipped. "12abc" reads as id 12, a line with no
// leading digits as id 0, and "1072" alone as an empty text.
constexpr std::string_view kScreenFile =
    "# 屏幕 F2\r\n"
    "\r\n"
    "1036\t当前状态\r\n"
    "  # indented comment\r\n"
    "7000 命令错误！\r\n"
    "  1225   故障：无  \r\n"
    "7001\t\t两个  空格\r\n"
    "12abc 前缀\r\n"
    "文字 无编号\r\n"
    "1072\r\n"
    "6001 标题\r\n"
    "1073 标题之后";

TEST(LanguageTable, AnsiAndUtf16FilesGiveTheSameTable) {
    const Pairs controls = {{1036, "当前状态"}, {1225, "故障：无"}, {12, "前缀"},
                            {0, "无编号"},      {1072, ""},         {6001, "标题"},
                            {1073, "标题之后"}};
    // 7000 and 7001 become messages, not control entries; 6001 stays among the controls.
    const Texts messages = {"命令错误！", "两个  空格"};
    for (const auto flags : {0u, static_cast<unsigned>(CStdioFileEx::kModeWriteUnicode)}) {
        TempAppFolder folder;
        WriteLanguageFile(folder, "F2", kScreenFile, flags);
        LanguageTable table;
        ASSERT_TRUE(table.Read(folder.Path(), "F2"));
        EXPECT_EQ(ControlPairs(table), controls) << flags;
        EXPECT_EQ(table.Messages(), messages) << flags;
        EXPECT_EQ(table.MessageCount(), 2);
    }
}

TEST(LanguageTable, WalkStopsAtTheFirstIdAbove6000WhichIsTheCaption) {
    const struct {
        const char* file;
        Pairs applied;
        std::optional<std::string> caption;
        std::size_t stopIndex;
    } cases[] = {
        {"6001 标题\n1 a\n2 b\n", {}, "标题", 0},
        {"1 a\n6000 b\n6999 标题\n3 c\n6002 d\n", {{1, "a"}, {6000, "b"}}, "标题", 2},
        {"1 a\n7000 m\n2 b\n", {{1, "a"}, {2, "b"}}, std::nullopt, 2},
        {"7000 m\n", {}, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        TempAppFolder folder;
        WriteLanguageFile(folder, "Dlg", c.file);
        LanguageTable table;
        ASSERT_TRUE(table.Read(folder.Path(), "Dlg"));
        const WindowTexts texts = table.TextsToApply();
        EXPECT_EQ(texts.ControlTexts, c.applied) << c.file;
        EXPECT_EQ(texts.Caption, c.caption) << c.file;
        EXPECT_EQ(texts.StopIndex, c.stopIndex) << c.file;
    }
}

TEST(LanguageTable, MessageIsUsedOnlyWhenTheFileGaveMoreThanItsIndex) {
    TempAppFolder folder;
    // 7000, 7100 and 9999 all become messages in file order, with the control entry 1 among them.
    WriteLanguageFile(folder, "F8", "7000 m0\n7100 m1\n1 c\n9999 m2\n7000 m3\n7000 m4\n");
    LanguageTable table;
    // Before any Read the table has no messages, so the built-in text is returned.
    EXPECT_EQ(table.Message(0, "built-in"), "built-in");  // nothing read yet
    ASSERT_TRUE(table.Read(folder.Path(), "F8"));
    EXPECT_EQ(table.MessageCount(), 5);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(table.Message(i, "built-in"), "m" + std::to_string(i));
    }
    // Index 5 equals the message count, so the built-in text is returned.
    EXPECT_EQ(table.Message(5, "built-in"), "built-in");
}

TEST(LanguageTable, MissingFileChangesNothing) {
    TempAppFolder folder;
    WriteLanguageFile(folder, "F2", "1 a\n7000 m\n");
    LanguageTable table;
    ASSERT_TRUE(table.Read(folder.Path(), "F2"));
    // A failed Read leaves the table from the earlier Read untouched.
    EXPECT_FALSE(table.Read(folder.Path(), "F5"));
    EXPECT_EQ(ControlPairs(table), (Pairs{{1, "a"}}));
    EXPECT_EQ(table.Messages(), Texts{"m"});
    // A missing file gives no texts at all.
    EXPECT_TRUE(ReadLanguageTexts(folder.Path(), "Menu").empty());
}

TEST(LanguageTable, MenuTextsKeepEveryEntryInFileOrder) {
    TempAppFolder folder;
    // Every entry counts whatever its id, including the caption 6001, the messages and id 0, so
    // menus can match texts to items by position.
    WriteLanguageFile(folder, "Menu", "6001 标题\n7000 文件\n0 退出\n# x\n\n7000 帮助\n");
    EXPECT_EQ(ReadLanguageTexts(folder.Path(), "Menu"), (Texts{"标题", "文件", "退出", "帮助"}));
}

// Bytes no language file should hold: every byte but NUL and the line ends, in an order that
// leaves control characters and sequences GBK cannot read throughout.
std::string Garbage() {
    std::string bytes;
    for (int i = 0; i < 600; ++i) {
        // 131 and 255 share no factor, so every 255 steps hit each of 1 to 255 once; for i = 0, 1,
        // 2 this gives 1, 132 and 9. Over 600 steps every byte appears at least twice.
        const auto byte = static_cast<char>(1 + (i * 131) % 255);
        if (byte != '\n' && byte != '\r') {
            bytes += byte;
        }
    }
    return bytes;
}

// Writes the file's bytes as they stand.
void WriteRawLanguageFile(const TempAppFolder& folder, std::string_view name,
                          const std::string& bytes) {
    // The path is made relative because WriteFile takes one below the folder.
    folder.WriteFile(LanguageFilePath(folder.Path(), name).lexically_relative(folder.Path()),
                     bytes);
}

// An entry whose text would lose its label (a 100,000-character line, GBK garbage, control
// characters, bytes that do not decode, nothing) keeps its place with no text, and its owner
// keeps the built-in text: menus count texts by position, messages by index.
TEST(LanguageTable, AnUnusableTextKeepsItsPlaceAndLeavesTheBuiltInOne) {
    const std::string longText(100000, 'x');
    std::string longUtf16Line = "\xFF\xFE";
    for (const char16_t unit : text::Utf8ToUtf16("1 a\r\n2 " + longText + "\r\n6001 标题\r\n7000 " +
                                                 longText + "\r\n7000 m\r\n")) {
        longUtf16Line += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    }
    // Raw bytes go into the text of entry 2 and of the first message, while every other line is
    // ordinary code-page text.
    const auto eightBit = [](const std::string& two, const std::string& message) {
        return text::Utf8ToCodePage("1 a\r\n2 ") + two +
               text::Utf8ToCodePage("\r\n6001 标题\r\n7000 ") + message + "\r\n7000 m\r\n";
    };
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"long line", eightBit(longText, longText)}, {"long line in UTF-16", longUtf16Line},
        {"garbage", eightBit(Garbage(), Garbage())}, {"undecodable", eightBit("\xFF\xFF", "\x81")},
        {"tab inside", eightBit("a\tb", "m\x01")},   {"just the id", eightBit("", "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempAppFolder folder;
        WriteRawLanguageFile(folder, "F2", c.bytes);
        LanguageTable table;
        ASSERT_TRUE(table.Read(folder.Path(), "F2"));
        // The unusable entry keeps id 2, with an empty text.
        EXPECT_EQ(ControlPairs(table), (Pairs{{1, "a"}, {2, ""}, {6001, "标题"}}));
        // An empty text is not applied, so control 2 keeps its built-in text; the walk still
        // reaches the caption after it.
        EXPECT_EQ(table.TextsToApply().ControlTexts, (Pairs{{1, "a"}}));
        EXPECT_EQ(table.TextsToApply().Caption, "标题");
        // Message 0 is empty and yields the built-in text. It still holds index 0, so "m" stays at
        // index 1.
        EXPECT_EQ(table.Message(0, "built-in"), "built-in");
        EXPECT_EQ(table.Message(1, "built-in"), "m");
        // The empty texts keep their positions in the full list.
        EXPECT_EQ(ReadLanguageTexts(folder.Path(), "F2"), (Texts{"a", "", "标题", "", "m"}));
    }
}

TEST(LanguageTable, SharedTableIsReadUntilItHoldsAControlTextAndKeptUntilFreed) {
    TempAppFolder folder;
    SharedLanguageTable shared;
    WriteLanguageFile(folder, "SetLayer", "7000 only a message\n");
    shared.Load(folder.Path(), "SetLayer");
    // The file had only a message, so LoadedCount stays 0 while the table still holds that
    // message.
    EXPECT_EQ(shared.LoadedCount(), 0);
    EXPECT_EQ(shared.Table().MessageCount(), 1);

    WriteLanguageFile(folder, "SetLayer", "1 a\n7000 m\n");
    shared.Load(folder.Path(), "SetLayer");  // read again: only messages so far
    // This read brought control text, so the table is now counted as loaded.
    EXPECT_EQ(shared.LoadedCount(), 1);
    WriteLanguageFile(folder, "SetLayer", "1 changed\n");
    shared.Load(folder.Path(), "SetLayer");  // kept
    EXPECT_EQ(ControlPairs(shared.Table()), (Pairs{{1, "a"}}));

    // Free empties both lists and the count, so the next Load reads the file as it now stands.
    shared.Free();
    EXPECT_EQ(shared.LoadedCount(), 0);
    EXPECT_TRUE(shared.Table().ControlEntries().empty());
    EXPECT_EQ(shared.Table().MessageCount(), 0);
    shared.Load(folder.Path(), "SetLayer");
    EXPECT_EQ(ControlPairs(shared.Table()), (Pairs{{1, "changed"}}));
}

// A site file the operator's account may not read (chmod 000, the station run by another user):
// the reader takes it as missing and the log says it could not be read, for want of the right to
// read it, not to write it.
TEST(SiteFiles, AFileTheUserMayNotReadIsLoggedForWantOfTheRightToRead) {
    namespace fs = std::filesystem;
    // Each case pairs a site file with the reader that opens it; limit.txt is read through
    // ReadNonEmptyLines.
    struct Case {
        const char* File;
        std::function<bool(const fs::path& folder)> Read;
    };
    const Case cases[] = {
        {"UI_Language/F8.txt",
         [](const fs::path& folder) { return LanguageTable().Read(folder, "F8"); }},
        {"ini/limit.txt",
         [](const fs::path& folder) {
             return ReadNonEmptyLines(folder / "ini" / "limit.txt").has_value();
         }},
    };
    for (const Case& c : cases) {
        TempAppFolder folder;
        const fs::path file = folder.WriteFile(c.File, "7000 文字\r\n");
        // The folders stay readable and searchable by others so another user can reach the file;
        // only the file's own permissions refuse the read.
        const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
        fs::permissions(folder.Path(), open);
        fs::permissions(file.parent_path(), open);
        fs::permissions(file, fs::perms::none);
        const std::string expected =
            "文件无法读取，按缺少处理：" + file.string() + "，原因：没有读取权限";
        // The body runs as a user without special rights, since root could read the file despite
        // its 000 permissions.
        const int result = RunAsUserWithoutRights([&] {
            std::vector<std::string> logged;
            ListenToRefusedSiteFiles(&logged,
                                     [&](const std::string& line) { logged.push_back(line); });
            const bool read = c.Read(folder.Path());
            StopListeningToRefusedSiteFiles(&logged);
            for (const std::string& line : logged) {
                std::fprintf(stderr, "logged: %s\n", line.c_str());
            }
            // The child succeeds only if the reader reports failure and the log holds exactly the
            // one expected line.
            return !read && logged == std::vector{expected} ? 0 : 1;
        });
        // Switching user can fail, for example without the rights to do so, and then the case is
        // skipped rather than failed.
        if (result == kChildSetupFailed) {
            GTEST_SKIP() << "this process cannot run a body as another user";
        }
        EXPECT_EQ(result, 0) << c.File;
    }
}

}  // namespace
