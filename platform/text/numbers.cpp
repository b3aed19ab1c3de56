/*
 * Parses and formats numbers by the C locale's rules, whatever locale the process or thread has.
 * Parsing hands one shared C locale straight to strtoll_l and strtod_l. printf-style formatting
 * instead switches the calling thread to that locale for the call and restores the old one. Fixed
 * notation goes through std::to_chars and falls back to the printf path only when to_chars reports
 * an error.
 */
#include "platform/text/numbers.h"

#include <locale.h>
#include <array>
#include <charconv>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace text {
namespace {

locale_t CLocale() {
    // Made once, on first use, and shared by every parse and by the guard below; nothing frees it.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Makes the C locale current on this thread for the lifetime of the object.
class ScopedCLocale {
public:
    // uselocale returns the thread's locale from before the switch, which the destructor puts
    // back; other threads are untouched.
    ScopedCLocale() : previous_(uselocale(CLocale())) {}
    ~ScopedCLocale() { uselocale(previous_); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t previous_;
};

}  // namespace

int ParseIntPrefix(std::string_view s) {
    // The copy gives strtoll_l the terminating NUL that a string_view may lack.
    const std::string copy(s);
    const long long v = strtoll_l(copy.c_str(), nullptr, 10, CLocale());
    // strtoll_l saturates at the long long range, and this clamps again to int: "3000000000" gives
    // 2147483647.
    if (v > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (v < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(v);
}

double ParseDoublePrefix(std::string_view s) {
    const std::string copy(s);
    return strtod_l(copy.c_str(), nullptr, CLocale());
}

std::string FormatC(const char* format, ...) {
    ScopedCLocale cLocale;
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass consumes args, so the writing pass needs its own copy.
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out;
    if (size > 0) {
        // One byte more for the NUL that vsnprintf writes, then cut back; a size of 0, or a
        // negative error, leaves the result empty.
        out.resize(static_cast<std::size_t>(size) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<std::size_t>(size));
    }
    va_end(again);
    return out;
}

std::string FormatFixed(double value, int width, int precision) {
    std::array<char, 400> digits;  // the longest double in fixed notation
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                            std::chars_format::fixed, precision);
    if (error != std::errc()) {
        return FormatC("%*.*f", width, precision, value);
    }
    std::string out(digits.data(), end);
    // Left-padded with spaces as %*f pads: 3.5 at width 6 and precision 1 gives "   3.5".
    if (static_cast<int>(out.size()) < width) {
        out.insert(0, static_cast<std::size_t>(width) - out.size(), ' ');
    }
    return out;
}

}  // namespace text
