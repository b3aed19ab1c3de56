#pragma once
// The station's window messages and screen ids: the screens, the frame and the PLC side talk
// through these numbers, so that every relay stays a plain message. The types are those of the
// window-message stand-in (message number, wParam, lParam).

#include <cstdint>
#include <string>
#include <string_view>

namespace station {

using MessageId = unsigned;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;

inline constexpr MessageId kConsoleCommand = 0x401;
inline constexpr MessageId kPlcUpdate = 0x464;
inline constexpr MessageId kPlcSpare = 0x465;
inline constexpr MessageId kPlcLinkLost = 0x466;
inline constexpr MessageId kDownloadState = 0x467;
inline constexpr MessageId kGroupSent = 0x468;
inline constexpr MessageId kDownloadFinished = 0x469;
inline constexpr MessageId kClockTick = 0x46A;
inline constexpr MessageId kSimNotify = 0x46C;
inline constexpr MessageId kLogLine = 0x46D;
inline constexpr MessageId kFaultText = 0x46E;
inline constexpr MessageId kGroupWrap = 0x46F;
inline constexpr MessageId kRefreshAll = 0x470;
inline constexpr MessageId kNextPattern = 0x471;

// A command to a window: wParam's low word is the command id.
inline constexpr MessageId kCommand = 0x111;
// A system key posted to the main window; the F1 button posts it with kKeyF1.
inline constexpr MessageId kSysKeyDown = 0x104;
inline constexpr WParam kKeyF1 = 0x70;

// The command that asks the main frame for a screen; lParam is the screen id.
inline constexpr int kSwitchViewCommand = 1025;
// The download handshake's messages go to the cutting screen only with this wParam.
inline constexpr WParam kDownloadNotice = 4;

// A screen's id is the number of its dialog layout.
enum class ScreenId : int {
    F2 = 154,   // nesting
    F3 = 155,   // cutting
    F4 = 156,   // simulation
    F5 = 157,   // manual layout
    F6 = 158,   // I/O signals
    F7 = 159,   // M signals
    F8 = 160,   // log
    F9 = 161,   // manual control
    F10 = 170,  // machine parameters
};

// ID_SWITCH_VIEW's low word for the F12 hold; the high word is 1 while F12 is held, 0 after.
inline constexpr int kF12Hold = 172;

constexpr LParam MakeLParam(int low, int high) {
    return static_cast<LParam>((static_cast<unsigned>(high) & 0xFFFF) << 16 |
                               (static_cast<unsigned>(low) & 0xFFFF));
}
constexpr int LowWord(LParam value) {
    return static_cast<int>(value & 0xFFFF);
}
constexpr int HighWord(LParam value) {
    return static_cast<int>((value >> 16) & 0xFFFF);
}

// A text travels as a pointer to its NUL-terminated UTF-8 characters, valid during the sent
// message only.
inline LParam TextParam(const std::string& text) {
    return reinterpret_cast<LParam>(text.c_str());
}
inline std::string_view ParamText(LParam param) {
    const auto* text = reinterpret_cast<const char*>(param);
    return text ? std::string_view(text) : std::string_view();
}

}  // namespace station
