/*
 * Builds the status row's texts: the fault and work-state lines from the PLC words through
 * file-given formats, the nesting screen's second-state suffix, and the wall and running clocks.
 * StatusWords remembers the last words, so a line is rebuilt only when its word changes.
 */
#include "kerfpilot/controls/statustexts.h"

#include "kerfpilot/base/messageformat.h"
#include "platform/text/numbers.h"

namespace {

std::string FormatLocal(std::time_t when, const char* format) {
    std::tm local{};
    localtime_r(&when, &local);
    char buffer[64];
    // strftime returns zero when the text does not fit the buffer, and that gives an empty string.
    return std::string(buffer, std::strftime(buffer, sizeof buffer, format, &local));
}

}  // namespace

std::string FormatOneNumber(std::string_view format, std::string_view builtInFormat, int value) {
    return FormatMessage(format, builtInFormat, {static_cast<long long>(value)});
}

std::optional<FaultLine> StatusWords::FaultChange(std::uint16_t faultWord,
                                                  const std::vector<std::string>& errorTexts,
                                                  const StatusFormats& formats) {
    if (faultWord == lastFault_) {
        return std::nullopt;
    }
    lastFault_ = faultWord;
    // A zero word gives the no-fault line, which is not a fault and has no condition.
    if (faultWord == 0) {
        return FaultLine{formats.NoFault, false, {}};
    }
    constexpr std::string_view kCodeFormat = "%-4d";
    std::string text = FormatOneNumber(formats.Fault, kBuiltInStatusFormats.Fault, faultWord);
    // The condition pads the number to four places whatever the file's format: word 7 gives "7   "
    // followed by errorTexts[7] when that line exists.
    std::string condition = FormatOneNumber(kCodeFormat, kCodeFormat, faultWord);
    if (faultWord < errorTexts.size()) {
        text += errorTexts[faultWord];
        condition += errorTexts[faultWord];
    }
    return FaultLine{text, true, condition};
}

std::optional<std::string> StatusWords::WorkStateChange(
    std::uint16_t workStateWord, const std::vector<std::string>& workStateTexts,
    const StatusFormats& formats) {
    if (workStateWord == lastWorkState_) {
        return std::nullopt;
    }
    lastWorkState_ = workStateWord;
    std::string text =
        FormatOneNumber(formats.WorkState, kBuiltInStatusFormats.WorkState, workStateWord);
    if (workStateWord < workStateTexts.size()) {
        text += workStateTexts[workStateWord];
    }
    return text;
}

std::string SecondStateText(const SecondStateWord& second) {
    const auto* texts = second.Texts;
    // Word 0 never takes a text line and falls back to the normal text, as does a word past the
    // end of the list.
    if (texts && second.Word >= 1 && second.Word < texts->size()) {
        return "  ||  " + (*texts)[second.Word];
    }
    return std::string(second.NormalText);
}

std::string FormatClock(std::time_t now) {
    return FormatLocal(now, "%Y/%m/%d %H:%M:%S");
}

std::string FormatRunningTime(std::time_t start, std::time_t now) {
    constexpr long long kMinute = 60;
    constexpr long long kHour = 60 * kMinute;
    constexpr long long kDay = 24 * kHour;
    // 93784 seconds give 1 day, 2 hours, 3 minutes and 4 seconds: "1:02:03:04".
    const long long seconds = now > start ? static_cast<long long>(now - start) : 0;
    return text::FormatC("%lld:%02lld:%02lld:%02lld", seconds / kDay, seconds % kDay / kHour,
                         seconds % kHour / kMinute, seconds % kMinute);
}
