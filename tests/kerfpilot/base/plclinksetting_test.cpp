#include "kerfpilot/base/plclinksetting.h"

#include <gtest/gtest.h>

#include "tests/support/tempappfolder.h"

namespace {

TEST(PlcLinkSetting, OnlyAOneStartsTheLink) {
    TempAppFolder folder;
    EXPECT_FALSE(PlcLinkWanted(folder.Path()));  // as shipped
    const std::pair<const char*, bool> cases[] = {
        {"1\r\n", true}, {"\r\n 1 \r\n", true}, {"0\r\n", false},
        {"", false},     {"10", false},         {"yes", false},
    };
    for (const auto& [content, wanted] : cases) {
        folder.WriteFile("ini/plclink.txt", content);
        EXPECT_EQ(PlcLinkWanted(folder.Path()), wanted) << content;
    }
}

}  // namespace
