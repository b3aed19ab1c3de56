#pragma once
// The M-signal screen's access rule: the screen asks for the debug password each time it is
// shown, and until an entry passes the check its marker, commissioning and dry-run buttons stay
// disabled and the screen only shows the PLC. Leaving the screen locks it again. The check is
// the document's (F7.pas); without that file nothing passes.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

inline constexpr const char* kDebugPasswordPrompt = "请输入调试密码：";
inline constexpr const char* kDebugPasswordCaption = "机床调试";
inline constexpr const char* kDebugPasswordWrong = "密码错误！";

// What the password check found. Only a wrong entry is worth asking again for.
enum class PasswordCheck { Passed, Wrong, FileMissing, TooCostly };

// The most an F7.pas line may ask of the check, which runs while the operator waits: Argon2's
// memory in KiB and its passes. A line of `argon2 -id` (4 MiB, 3 passes) stays well inside.
inline constexpr std::uint64_t kMaxPasswordMemoryKiB = 65536;
inline constexpr std::uint64_t kMaxPasswordPasses = 10;

// The screen's message for a check that did not pass.
std::string PasswordRefusalText(PasswordCheck result);

// The check of an entry runs on a thread of its own, so that the screens, the clock and a
// session's end go on while it runs; the screen polls for its result.
class DebugAccess {
public:
    // The check runs off the screen's thread: it must hold what it needs by value.
    using Check = std::function<PasswordCheck(std::string_view entered)>;

    explicit DebugAccess(Check check) : check_(std::move(check)) {}

    // Shown or hidden: locked until an entry passes, so the screen asks; a check still running
    // is forgotten.
    void OnShown() { Lock(); }
    void OnHidden() { Lock(); }
    // Starts checking the entry, forgetting a check still running.
    void Start(std::string entered);
    bool Checking() const { return pending_ != nullptr; }
    // The result once the check has ended (a pass unlocks the screen); none while it runs or
    // when none was started.
    std::optional<PasswordCheck> Poll();
    // Whether the screen's writing controls may be enabled.
    bool Unlocked() const { return unlocked_; }

private:
    struct Pending {
        std::atomic<bool> Done = false;
        PasswordCheck Result = PasswordCheck::Wrong;
    };
    void Lock();

    Check check_;
    std::shared_ptr<Pending> pending_;
    bool unlocked_ = false;
};
