#pragma once
// The status row every screen carries: the fault and work-state lines built from the PLC words,
// each rewritten only when its word changed, and the two clocks.

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kerfpilot/controls/ledstate.h"

// The format with the number, when it holds exactly one integer conversion as the built-in
// does; otherwise the built-in format, since the format comes from a file.
std::string FormatOneNumber(std::string_view format, std::string_view builtInFormat, int value);

struct StatusFormats {
    std::string Fault = "故障：%-4d";
    std::string NoFault = "故障：无";
    std::string WorkState = "当前工作状态：%-4d";
};

// What a screen's language file gives its status row.
struct StatusRowTexts {
    StatusFormats Formats;
    std::string RecoveryStarted = "开始故障恢复";
    std::string RecoveryStopped = "停止故障恢复";
    // The nesting screen's text for a second state word without a text of its own; without it
    // the work-state line leaves that word out.
    std::optional<std::string> NormalState1994;
    // The link LED while the link is up and the PLC does not answer; the nesting screen shows
    // yellow.
    int FailedUpdateLed = led::kRed;
    // F1..F10, then 1022, 1198, 1199, 1072, 1073.
    std::array<std::string, 15> ToolTips{"操作说明", "自动排料",      "锯切加工",        "锯切仿真",
                                         "人工下料", "输入/输出信号", "机床调试",        "日志",
                                         "手动控制", "机床参数设置",  "清除故障状态",    "通信状态",
                                         "锯切状态", "当前时间",      "系统连续工作时间"};
};

// The nesting screen ends its work-state line with the second state word's text, or with the
// normal text when the word has none.
struct SecondStateWord {
    std::uint16_t Word = 0;
    const std::vector<std::string>* Texts = nullptr;
    std::string_view NormalText;
};

inline const StatusFormats kBuiltInStatusFormats{};

struct FaultLine {
    std::string Text;       // in the screen's format: its log line and the fault window's text
    bool IsFault = false;   // the frame's fault window shows it
    std::string Condition;  // the number and text of the fault, for the station's fault line
};

// The last words a screen showed, so that a word is taken into the station's status only when it
// changed. The event log's one line per change is the document's.
class StatusWords {
public:
    // The new fault line when the fault word changed. Any non-zero word is a fault: without a
    // text line of its own it shows its number.
    std::optional<FaultLine> FaultChange(std::uint16_t faultWord,
                                         const std::vector<std::string>& errorTexts,
                                         const StatusFormats& formats);
    // The new work-state line when the work-state word changed; a change of the second state
    // word alone rewrites nothing.
    std::optional<std::string> WorkStateChange(std::uint16_t workStateWord,
                                               const std::vector<std::string>& workStateTexts,
                                               const StatusFormats& formats);

private:
    // No word has been shown yet: the first refresh writes both lines.
    static constexpr std::uint16_t kNothingShown = 65535;
    std::uint16_t lastFault_ = kNothingShown;
    std::uint16_t lastWorkState_ = kNothingShown;
};

// What the nesting screen adds to the PLC's work-state line for the second state word.
std::string SecondStateText(const SecondStateWord& second);

// "%Y/%m/%d %H:%M:%S" in local time.
std::string FormatClock(std::time_t now);
// Days, then hours, minutes and seconds of two digits: 1:02:03:04. A clock set back shows 0.
std::string FormatRunningTime(std::time_t start, std::time_t now);
