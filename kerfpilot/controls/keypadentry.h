#pragma once
// The numeric keypad's rules without a window: what each key does to the value edit, the number
// check, and whether a confirmed entry may be handed to its field.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The value edit as the keys see it: its text and selection, in characters.
struct KeypadEdit {
    std::u32string Text;
    std::size_t SelectionStart = 0;
    std::size_t SelectionEnd = 0;
};

enum class KeypadKey { Minus, Point, Backspace, Clear };

// Each returns whether the edit changed.
bool PressDigit(KeypadEdit& edit, int digit);
bool PressKey(KeypadEdit& edit, KeypadKey key);

// Digits and at most one point; a sign may lead. Empty text passes as 0.0.
std::optional<double> ParseKeypadNumber(std::string_view text);

// The value fields of the screens and dialogs read numbers by the keypad's rule. Each returns
// whether the text is a number; a text that is not leaves out unchanged.
bool ParseDouble(std::string_view text, double& out);
// The number truncated toward zero; a number outside int is refused as well.
bool ParseInt(std::string_view text, int& out);

enum class KeypadVerdict { Accepted, NotNumber, AboveUpper, BelowLower };

struct KeypadCheck {
    KeypadVerdict Verdict = KeypadVerdict::NotNumber;
    // Accepted: the value times 1000, truncated toward zero, as the field receives it.
    std::int32_t ScaledValue = 0;
    // AboveUpper and BelowLower: the limit the edit shows instead, "%.2lf".
    std::string LimitText;
};

// The value as sent must fit 32 bits, so the limits never reach past these.
inline constexpr double kLargestKeypadValue = 2147483.64;
inline constexpr double kSmallestKeypadValue = -2147483.64;

// The OK key: the trimmed text checked against both limits (inclusive).
KeypadCheck CheckKeypadEntry(std::string_view trimmedText, double lower, double upper);

// The field's text for a received value: value / 1000 with two decimals.
std::string FormatKeypadValue(std::int32_t scaledValue);
