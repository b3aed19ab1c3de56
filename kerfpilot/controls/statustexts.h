#pragma once
// The status row every screen carries: the fault and work-state lines built from the PLC words,
// each rewritten (and logged) only when its word changed, and the two clocks.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The format with the number, when it holds exactly one integer conversion as the built-in
// does; otherwise the built-in format, since the format comes from a file.
std::string FormatOneNumber(std::string_view format, std::string_view builtInFormat, int value);

struct StatusFormats {
    std::string Fault = "故障：%-4d";
    std::string NoFault = "故障：无";
    std::string WorkState = "当前工作状态：%-4d";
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
    std::string Text;
    bool IsFault = false;  // the frame's fault window shows it
};

// The last words shown; a screen class keeps one pair, so that each change is logged once.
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
                                               const StatusFormats& formats,
                                               const SecondStateWord* second = nullptr);

private:
    // No word has been shown yet: the first refresh writes both lines.
    static constexpr std::uint16_t kNothingShown = 65535;
    std::uint16_t lastFault_ = kNothingShown;
    std::uint16_t lastWorkState_ = kNothingShown;
};

// "%Y/%m/%d %H:%M:%S" in local time.
std::string FormatClock(std::time_t now);
// Days, then hours, minutes and seconds of two digits: 1:02:03:04. A clock set back shows 0.
std::string FormatRunningTime(std::time_t start, std::time_t now);
