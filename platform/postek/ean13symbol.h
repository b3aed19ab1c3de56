#pragma once
// One EAN-13 symbol as both programs draw it, on a window, a system printer and the label
// printer alike: its modules, where its bars end and where its digits stand. Lengths are in the
// target's pixels or dots; positions along the symbol count modules from its origin.

#include <algorithm>
#include <array>
#include <string>

namespace ean13 {

// Quiet zone, start guard, six digits, centre guard, six digits, end guard, quiet zone.
constexpr int kSymbolModules = 113;
constexpr int kStartGuard = 9;
constexpr int kLeftDigits = 12;
constexpr int kCentreGuard = 54;
constexpr int kRightDigits = 59;
constexpr int kEndGuard = 101;
constexpr int kDigitModules = 7;

// The digits are as tall as 20/90 of the bars' length, but no taller than ten modules: taller
// digits would not fit side by side under the bars of their module.
constexpr int kMaxDigitHeightModules = 10;

// By the first digit, which set (A odd, B even parity) each left-half digit uses.
constexpr std::array<const char*, 10> kParity = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                                 "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
constexpr std::array<const char*, 10> kSetA = {"0001101", "0011001", "0010011", "0111101",
                                               "0100011", "0110001", "0101111", "0111011",
                                               "0110111", "0001011"};
constexpr std::array<const char*, 10> kSetB = {"0100111", "0110011", "0011011", "0100001",
                                               "0011101", "0111001", "0000101", "0010001",
                                               "0001001", "0010111"};
constexpr std::array<const char*, 10> kSetC = {"1110010", "1100110", "1101100", "1000010",
                                               "1011100", "1001110", "1010000", "1000100",
                                               "1001000", "1110100"};

// The check digit of the first twelve digits.
inline int CheckDigit(const std::array<int, 12>& digits) {
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        sum += (i % 2 == 1 ? 3 : 1) * digits[i];
    }
    return (10 - sum % 10) % 10;
}

// The 95 modules from the start guard to the end guard, '1' for a bar; digits 0..9.
inline std::string ModulePattern(const std::array<int, 13>& digits) {
    std::string modules = "101";
    const char* parity = kParity[digits[0]];
    for (int j = 1; j <= 6; ++j) {
        modules += (parity[j - 1] == 'A' ? kSetA : kSetB)[digits[j]];
    }
    modules += "01010";
    for (int j = 7; j <= 12; ++j) {
        modules += kSetC[digits[j]];
    }
    return modules + "101";
}

// Guard bars run the whole length; the bars of the digits stop short, above the digits.
inline bool IsGuardModule(int module) {
    return module < kLeftDigits || (module >= kCentreGuard && module < kRightDigits) ||
           module >= kEndGuard;
}

inline int DigitHeight(int barLength, double module) {
    const int byLength = static_cast<int>(20 * (barLength / 90.0f));
    return std::max(0, std::min(byLength, static_cast<int>(kMaxDigitHeightModules * module)));
}

inline int ShortBar(int barLength, double module) {
    return barLength - DigitHeight(barLength, module);
}

// Where digit i (0..12) is centred: the first in the quiet zone before the start guard, the
// others under the seven modules of their bars.
inline double DigitCentre(int i) {
    if (i == 0) {
        return 4.5;
    }
    const int first =
        i <= 6 ? kLeftDigits + kDigitModules * (i - 1) : kRightDigits + kDigitModules * (i - 7);
    return first + kDigitModules / 2.0;
}

}  // namespace ean13
