#include "kerfpilot/plc/debugaccess.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include "kerfpilot/plc/systemparameters.h"
#include "tests/support/tempappfolder.h"

namespace {

DebugAccess AccessFor(const TempAppFolder& folder) {
    return DebugAccess([path = folder.Path()](std::string_view entered) {
        return CheckDebugPasswordFile(path, entered);
    });
}

TEST(DebugAccess, AskedEachTimeShownAndLockedOnLeaving) {
    TempAppFolder folder;
    char hash[crypto_pwhash_STRBYTES];
    ASSERT_EQ(sodium_init() >= 0, true);
    ASSERT_EQ(
        crypto_pwhash_str(hash, "1234", 4, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN),
        0);
    folder.WriteFile("F7.pas", std::string(hash) + "\r\n");
    DebugAccess access = AccessFor(folder);
    access.OnShown();
    EXPECT_FALSE(access.Unlocked());
    EXPECT_FALSE(access.Enter("4321"));
    EXPECT_FALSE(access.Unlocked());
    EXPECT_TRUE(access.Enter("1234"));
    EXPECT_TRUE(access.Unlocked());
    access.OnHidden();
    EXPECT_FALSE(access.Unlocked());
    access.OnShown();
    EXPECT_FALSE(access.Unlocked());
}

TEST(DebugAccess, StaysLockedWithoutThePasswordFile) {
    TempAppFolder folder;
    DebugAccess access = AccessFor(folder);
    access.OnShown();
    EXPECT_FALSE(access.Enter(""));
    EXPECT_FALSE(access.Enter("1234"));
    EXPECT_FALSE(access.Unlocked());
}

}  // namespace
