#pragma once
// The M-signal screen's access rule: the screen asks for the debug password each time it is
// shown, and until an entry passes the check its marker, commissioning and dry-run buttons stay
// disabled and the screen only shows the PLC. Leaving the screen locks it again. The check is
// the document's (F7.pas); without that file nothing passes.

#include <functional>
#include <string_view>
#include <utility>

inline constexpr const char* kDebugPasswordPrompt = "请输入调试密码：";
inline constexpr const char* kDebugPasswordCaption = "机床调试";
inline constexpr const char* kDebugPasswordWrong = "密码错误！";

class DebugAccess {
public:
    using Check = std::function<bool(std::string_view entered)>;

    explicit DebugAccess(Check check) : check_(std::move(check)) {}

    // Shown: locked until an entry passes, so the screen asks.
    void OnShown() { unlocked_ = false; }
    void OnHidden() { unlocked_ = false; }
    // Whether the entry passed; a wrong one keeps the screen locked ("密码错误！").
    bool Enter(std::string_view entered);
    // Whether the screen's writing controls may be enabled.
    bool Unlocked() const { return unlocked_; }

private:
    Check check_;
    bool unlocked_ = false;
};
