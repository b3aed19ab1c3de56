/*
 * Checks the debug screen's password gate, where an entry is hashed against the hash line in the
 * app folder's F7.pas. A check runs in the background: Start hands it the entry and Poll returns
 * nothing until the result is ready. Unlocking happens only through a Passed check. Hiding the
 * screen locks it again and drops a check still running. Lines whose Argon2 memory or passes
 * exceed the limits are refused as TooCostly before any hashing.
 */
#include "kerfpilot/plc/debugaccess.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <string>
#include <thread>

#include "kerfpilot/plc/systemparameters.h"
#include "tests/support/tempappfolder.h"

namespace {

// The entry checked to its end, as the screen polls for the check's result.
PasswordCheck Checked(DebugAccess& access, const std::string& entry) {
    // Polls every millisecond until a result comes; a check that never reports would hang the test
    // here.
    access.Start(entry);
    for (;;) {
        if (const auto result = access.Poll()) {
            return *result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

DebugAccess AccessFor(const TempAppFolder& folder) {
    // The lambda captures the path by value, so the check reads whatever F7.pas holds at the
    // moment each check runs.
    return DebugAccess([path = folder.Path()](std::string_view entered) {
        return CheckDebugPasswordFile(path, entered);
    });
}

TEST(DebugAccess, AskedEachTimeShownAndLockedOnLeaving) {
    TempAppFolder folder;
    // The minimum ops and memory limits keep the hashing quick, and sodium_init must succeed
    // before crypto_pwhash_str is called.
    char hash[crypto_pwhash_STRBYTES];
    ASSERT_EQ(sodium_init() >= 0, true);
    ASSERT_EQ(
        crypto_pwhash_str(hash, "1234", 4, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN),
        0);
    // The line ends in CRLF, so the file reader must accept a trailing line end after the encoded
    // hash.
    folder.WriteFile("F7.pas", std::string(hash) + "\r\n");
    DebugAccess access = AccessFor(folder);
    access.OnShown();
    EXPECT_FALSE(access.Unlocked());
    EXPECT_EQ(Checked(access, "4321"), PasswordCheck::Wrong);
    EXPECT_FALSE(access.Unlocked());
    EXPECT_EQ(Checked(access, "1234"), PasswordCheck::Passed);
    EXPECT_TRUE(access.Unlocked());
    access.OnHidden();
    EXPECT_FALSE(access.Unlocked());
    access.OnShown();
    EXPECT_FALSE(access.Unlocked());

    // OnHidden drops the pending check, so even after 50 ms Poll yields nothing and the correct
    // password unlocks nothing.
    access.Start("1234");  // the screen left before the check's end: nothing unlocks it
    access.OnHidden();
    EXPECT_FALSE(access.Checking());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(access.Poll());
    EXPECT_FALSE(access.Unlocked());
}

TEST(DebugAccess, StaysLockedWithoutThePasswordFile) {
    TempAppFolder folder;
    DebugAccess access = AccessFor(folder);
    access.OnShown();
    // With no file, every entry, the empty one included, gives FileMissing rather than Wrong.
    EXPECT_EQ(Checked(access, ""), PasswordCheck::FileMissing);
    EXPECT_EQ(Checked(access, "1234"), PasswordCheck::FileMissing);
    EXPECT_FALSE(access.Unlocked());
}

// A line asking for more memory or passes than the limits is refused before any hashing, so
// the check's cost stays bounded whatever the file says (this line would take 4 GiB for hours).
TEST(DebugAccess, AHashLineAboveTheLimitsIsRefusedUnchecked) {
    TempAppFolder folder;
    const std::string salt = "c2FsdHNhbHRzYWx0$";
    const std::string digest = "p9GMhhq1PDjsE2rNN1zuuT07ilQ/8AXPCs2dxWOE+iQ";
    const struct {
        const char* Parameters;
        PasswordCheck Expected;
    } cases[] = {
        {"m=4194304,t=4000000,p=1", PasswordCheck::TooCostly},
        {"m=65537,t=1,p=1", PasswordCheck::TooCostly},
        {"m=8,t=11,p=1", PasswordCheck::TooCostly},
        {"m=99999999999999999999999,t=1,p=1", PasswordCheck::TooCostly},
        {"m=8,t=1,p=1", PasswordCheck::Wrong},  // within the limits: checked, and wrong
        {"m=,t=1,p=1", PasswordCheck::Wrong},   // no hash at all
        {"t=1,p=1", PasswordCheck::Wrong},
    };
    // Each case writes a fresh file and builds a new access; m=65537 and t=11 sit one above the
    // limits named in the refusal text.
    for (const auto& line : cases) {
        SCOPED_TRACE(line.Parameters);
        folder.WriteFile("F7.pas",
                         std::string("$argon2id$v=19$") + line.Parameters + "$" + salt + digest);
        DebugAccess access = AccessFor(folder);
        EXPECT_EQ(Checked(access, "1234"), line.Expected);
        EXPECT_FALSE(access.Unlocked());
    }
}

TEST(DebugAccess, RefusalsNameTheFile) {
    EXPECT_EQ(PasswordRefusalText(PasswordCheck::Wrong), "密码错误！");
    EXPECT_EQ(PasswordRefusalText(PasswordCheck::FileMissing),
              "密码文件 F7.pas 不存在或无法读取！");
    EXPECT_EQ(PasswordRefusalText(PasswordCheck::TooCostly),
              "密码文件 F7.pas 的参数超出上限（内存最多 65536 KiB，遍数最多 10），已拒绝！");
}

TEST(Argon2Cost, ReadFromTheEncodedParameters) {
    const auto cost = Argon2CostOf("$argon2id$v=19$m=4096,t=3,p=1$c2FsdHNhbHQ$aGFzaA");
    ASSERT_TRUE(cost);
    EXPECT_EQ(cost->MemoryKiB, 4096u);
    EXPECT_EQ(cost->Passes, 3u);
    EXPECT_FALSE(Argon2CostOf("plain text, no hash"));
    // A stray character after a number makes the whole parse fail.
    EXPECT_FALSE(Argon2CostOf("$argon2id$v=19$m=4096x,t=3,p=1$c2FsdA$aGFzaA"));
}

}  // namespace
