#include "kerfpilot/controls/statustexts.h"

#include "platform/text/numbers.h"

namespace {

constexpr std::string_view kFlags = "-+ #0";
constexpr std::string_view kDigits = "0123456789";
// A wider field than any status line needs would have printf fill memory with blanks.
constexpr std::size_t kMostFieldDigits = 2;

// Past the digits of a width or precision at position; npos when there are too many.
std::size_t SkipFieldDigits(std::string_view format, std::size_t position) {
    const std::size_t end = format.find_first_not_of(kDigits, position);
    if (end == std::string_view::npos || end - position > kMostFieldDigits) {
        return std::string_view::npos;
    }
    return end;
}

// Past the flags, width and precision of a conversion starting after '%'; npos when it is not
// a plain integer conversion.
std::size_t IntegerConversionEnd(std::string_view format, std::size_t position) {
    position = format.find_first_not_of(kFlags, position);
    if (position != std::string_view::npos) {
        position = SkipFieldDigits(format, position);
    }
    if (position != std::string_view::npos && format[position] == '.') {
        position = SkipFieldDigits(format, position + 1);
    }
    if (position == std::string_view::npos ||
        (format[position] != 'd' && format[position] != 'i')) {
        return std::string_view::npos;
    }
    return position + 1;
}

bool HoldsOneInteger(std::string_view format) {
    int conversions = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        const auto end = IntegerConversionEnd(format, i + 1);
        if (end == std::string_view::npos) {
            return false;
        }
        ++conversions;
        i = end - 1;
    }
    return conversions == 1 && format.find('\0') == std::string_view::npos;
}

std::string FormatLocal(std::time_t when, const char* format) {
    std::tm local{};
    localtime_r(&when, &local);
    char buffer[64];
    return std::string(buffer, std::strftime(buffer, sizeof buffer, format, &local));
}

}  // namespace

std::string FormatOneNumber(std::string_view format, std::string_view builtInFormat, int value) {
    const std::string chosen(HoldsOneInteger(format) ? format : builtInFormat);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return text::FormatC(chosen.c_str(), value);
#pragma GCC diagnostic pop
}

std::optional<FaultLine> StatusWords::FaultChange(std::uint16_t faultWord,
                                                  const std::vector<std::string>& errorTexts,
                                                  const StatusFormats& formats) {
    if (faultWord == lastFault_) {
        return std::nullopt;
    }
    lastFault_ = faultWord;
    if (faultWord == 0) {
        return FaultLine{formats.NoFault, false};
    }
    std::string text = FormatOneNumber(formats.Fault, kBuiltInStatusFormats.Fault, faultWord);
    if (faultWord < errorTexts.size()) {
        text += errorTexts[faultWord];
    }
    return FaultLine{text, true};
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

std::string FormatClock(std::time_t now) {
    return FormatLocal(now, "%Y/%m/%d %H:%M:%S");
}

std::string FormatRunningTime(std::time_t start, std::time_t now) {
    constexpr long long kMinute = 60;
    constexpr long long kHour = 60 * kMinute;
    constexpr long long kDay = 24 * kHour;
    const long long seconds = now > start ? static_cast<long long>(now - start) : 0;
    return text::FormatC("%lld:%02lld:%02lld:%02lld", seconds / kDay, seconds % kDay / kHour,
                         seconds % kHour / kMinute, seconds % kMinute);
}
