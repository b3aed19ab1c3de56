/*
 * Keeps the value edit's text valid key by key: a minus only as the first character, and at most
 * one point, never before the first digit. Every key first clamps the selection the window gave.
 * Entered text is checked by ParseKeypadNumber's character rules, then against the limits, and an
 * accepted value is scaled by 1000 from the text's own digits rather than from the double.
 */
#include "kerfpilot/controls/keypadentry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text/numbers.h"

namespace {

constexpr char32_t kMinus = U'-';
constexpr char32_t kPoint = U'.';

bool IsBlank(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n';
}

bool StartsWithMinus(const std::u32string& text) {
    const auto first = std::find_if_not(text.begin(), text.end(), IsBlank);
    return first != text.end() && *first == kMinus;
}

// A sign left of the caret must stay the first character.
bool MinusAtOrAfterSelection(const KeypadEdit& edit) {
    // Example: in "-5" with the caret at 0 the minus is found, so a digit there is refused; a
    // minus inside the selection is not searched and gets replaced.
    return edit.Text.find(kMinus, edit.SelectionEnd) != std::u32string::npos;
}

void ReplaceSelection(KeypadEdit& edit, char32_t c) {
    edit.Text.replace(edit.SelectionStart, edit.SelectionEnd - edit.SelectionStart, 1, c);
    edit.SelectionStart = edit.SelectionEnd = edit.SelectionStart + 1;
}

bool PointAllowed(const KeypadEdit& edit) {
    // A point needs a digit before it: position 0, or position 1 behind a leading minus, is
    // refused.
    if (edit.SelectionStart == 0 || (edit.SelectionStart == 1 && StartsWithMinus(edit.Text))) {
        return false;
    }
    const auto point = edit.Text.find(kPoint);
    // A second point is allowed only when it replaces the one inside the selection.
    return point == std::u32string::npos ||
           (point >= edit.SelectionStart && point < edit.SelectionEnd);
}

void DeleteBackward(KeypadEdit& edit) {
    // An empty selection deletes the character before the caret; a selection deletes itself.
    if (edit.SelectionStart == edit.SelectionEnd && edit.SelectionStart > 0) {
        --edit.SelectionStart;
    }
    edit.Text.erase(edit.SelectionStart, edit.SelectionEnd - edit.SelectionStart);
    edit.SelectionEnd = edit.SelectionStart;
}

// Keeps a selection from the window inside its text.
void ClampSelection(KeypadEdit& edit) {
    edit.SelectionEnd = std::min(edit.SelectionEnd, edit.Text.size());
    edit.SelectionStart = std::min(edit.SelectionStart, edit.SelectionEnd);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The typed decimal times 1000, cut after the third decimal: exact where the double's product
// would lose a unit (1.001 * 1000 is 1000.999...).
std::int64_t ThousandthsOf(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::int64_t whole = 0;
    std::size_t i = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        whole = whole * 10 + (text[i] - '0');
    }
    std::int64_t fraction = 0;
    int decimals = 0;
    if (i < text.size()) {
        // The first step passes over the point, then at most three digits are read; further digits
        // are cut, not rounded.
        for (++i; i < text.size() && decimals < 3; ++i, ++decimals) {
            fraction = fraction * 10 + (text[i] - '0');
        }
    }
    // Example: "2.5" gives whole 2 and fraction 5 with one decimal, padded to 500, so 2500;
    // "1.001" gives 1001.
    for (; decimals < 3; ++decimals) {
        fraction *= 10;
    }
    const std::int64_t value = whole * 1000 + fraction;
    return negative ? -value : value;
}

}  // namespace

bool PressDigit(KeypadEdit& edit, int digit) {
    ClampSelection(edit);
    if (digit < 0 || digit > 9 || MinusAtOrAfterSelection(edit)) {
        return false;
    }
    ReplaceSelection(edit, static_cast<char32_t>(U'0' + digit));
    return true;
}

bool PressKey(KeypadEdit& edit, KeypadKey key) {
    ClampSelection(edit);
    switch (key) {
        case KeypadKey::Minus:
            if (edit.SelectionStart != 0 || MinusAtOrAfterSelection(edit)) {
                return false;
            }
            ReplaceSelection(edit, kMinus);
            return true;
        case KeypadKey::Point:
            if (!PointAllowed(edit)) {
                return false;
            }
            ReplaceSelection(edit, kPoint);
            return true;
        case KeypadKey::Backspace:
            if (edit.Text.empty()) {
                return false;
            }
            DeleteBackward(edit);
            return true;
        case KeypadKey::Clear:
            edit = KeypadEdit{};
            return true;
    }
    return false;
}

std::optional<double> ParseKeypadNumber(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A sign is allowed only as the first character.
        const bool sign = i == 0 && (c == '+' || c == '-');
        if (!sign && !IsDigit(c) && c != '.') {
            return std::nullopt;
        }
    }
    if (std::count(text.begin(), text.end(), '.') > 1) {
        return std::nullopt;
    }
    return text::ParseDoublePrefix(text);
}

bool ParseDouble(std::string_view text, double& out) {
    const auto value = ParseKeypadNumber(text);
    if (!value) {
        return false;
    }
    out = *value;
    return true;
}

bool ParseInt(std::string_view text, int& out) {
    const auto value = ParseKeypadNumber(text);
    if (!value) {
        return false;
    }
    const double whole = std::trunc(*value);
    // Written negated so a NaN also fails. Example: "-3.9" truncates to -3.
    if (!(whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max())) {
        return false;
    }
    out = static_cast<int>(whole);
    return true;
}

KeypadCheck CheckKeypadEntry(std::string_view trimmedText, double lower, double upper) {
    const auto value = ParseKeypadNumber(trimmedText);
    if (!value) {
        return {};
    }
    // Example: upper 5000000 becomes 2147483.64, which times 1000 still fits int32, and the edit
    // shows "2147483.64".
    const double top = std::min(upper, kLargestKeypadValue);
    const double bottom = std::max(lower, kSmallestKeypadValue);
    if (*value > top) {
        return {KeypadVerdict::AboveUpper, 0, text::FormatC("%.2lf", top)};
    }
    if (*value < bottom) {
        return {KeypadVerdict::BelowLower, 0, text::FormatC("%.2lf", bottom)};
    }
    // ThousandthsOf reads the text, so "1.001" gives 1001 where the double times 1000 would give
    // 1000.
    return {KeypadVerdict::Accepted, static_cast<std::int32_t>(ThousandthsOf(trimmedText)), {}};
}

std::string FormatKeypadValue(std::int32_t scaledValue) {
    // Example: 1001 gives "1.00", 2500 gives "2.50".
    return text::FormatC("%.2lf", scaledValue / 1000.0);
}
