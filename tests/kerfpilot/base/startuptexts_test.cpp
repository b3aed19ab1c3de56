/*
 * StartupTexts::Load reads UI_Language/Load.txt, where each line is a number and a text. After one
 * leading control entry, the messages are taken by position. A built-in text is replaced only when
 * the file holds a message at that text's index. Clear brings back every built-in text.
 */
#include "kerfpilot/base/startuptexts.h"

#include <gtest/gtest.h>

#include "tests/support/tempappfolder.h"

namespace {

// A Load.txt whose messages are "m0", "m1", ...; a control entry first, which start-up ignores.
std::string LoadFile(int messages) {
    std::string text = "1001 control\r\n";
    for (int i = 0; i < messages; ++i) {
        // Message i is numbered 7000 + i and reads "m<i>", so the expected strings name their
        // index.
        text += std::to_string(7000 + i) + " m" + std::to_string(i) + "\r\n";
    }
    return text;
}

TEST(StartupTexts, MessagesReplaceBuiltInTextsByCount) {
    TempAppFolder folder;
    StartupTexts texts;
    // Without a UI_Language folder, every text stays built-in.
    texts.Load(folder.Path());  // no UI_Language folder
    EXPECT_EQ(texts.AlreadyRunningText(), " 该进程已经启动 ");
    EXPECT_EQ(texts.AlreadyRunningCaption(), " 错误 ");
    EXPECT_EQ(texts.CreatingStatusText(), "创建程序...");
    EXPECT_EQ(texts.LogText(), "系统启动！");

    folder.WriteFile("UI_Language/Load.txt", LoadFile(12));
    texts.Load(folder.Path());
    EXPECT_EQ(texts.AlreadyRunningText(), "m0");
    EXPECT_EQ(texts.AlreadyRunningCaption(), "m1");
    EXPECT_EQ(texts.CreatingStatusText(), "m5");
    // Twelve messages cover indices 0, 1 and 5 but not 12, which LogText needs, so that text alone
    // stays built-in until a thirteenth message exists.
    EXPECT_EQ(texts.LogText(), "系统启动！");

    folder.WriteFile("UI_Language/Load.txt", LoadFile(13));
    texts.Load(folder.Path());
    EXPECT_EQ(texts.LogText(), "m12");

    texts.Clear();
    EXPECT_EQ(texts.AlreadyRunningText(), " 该进程已经启动 ");
}

}  // namespace
