/*
 * Tracks whether the debug password has unlocked the screen. Start hands the entry to a detached
 * thread that runs the check into a shared Pending, and Poll collects the result once Done is set.
 * Lock drops both the unlock and any pending check. The thread keeps its own shared_ptr, so
 * resetting pending_ only abandons a check's result.
 */
#include "kerfpilot/plc/debugaccess.h"

#include <thread>

#include "platform/text/numbers.h"

std::string PasswordRefusalText(PasswordCheck result) {
    switch (result) {
        case PasswordCheck::FileMissing:
            return "密码文件 F7.pas 不存在或无法读取！";
        case PasswordCheck::TooCostly:
            return text::FormatC(
                "密码文件 F7.pas 的参数超出上限（内存最多 %llu KiB，遍数最多 %llu），已拒绝！",
                static_cast<unsigned long long>(kMaxPasswordMemoryKiB),
                static_cast<unsigned long long>(kMaxPasswordPasses));
        case PasswordCheck::Passed:
        case PasswordCheck::Wrong:
            break;
    }
    return kDebugPasswordWrong;
}

void DebugAccess::Lock() {
    unlocked_ = false;
    pending_.reset();
}

// The thread owns its entry, the check and the shared result: a screen gone meanwhile leaves it
// nothing to touch.
void DebugAccess::Start(std::string entered) {
    Lock();
    auto pending = std::make_shared<Pending>();
    pending_ = pending;
    std::thread([check = check_, entered = std::move(entered), pending] {
        pending->Result = check ? check(entered) : PasswordCheck::FileMissing;
        // Result is written before the atomic Done is set, so a Poll that sees Done also sees the
        // result.
        pending->Done = true;
    }).detach();
}

std::optional<PasswordCheck> DebugAccess::Poll() {
    if (!pending_ || !pending_->Done) {
        return std::nullopt;
    }
    const PasswordCheck result = pending_->Result;
    pending_.reset();
    unlocked_ = result == PasswordCheck::Passed;
    return result;
}
