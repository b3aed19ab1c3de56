/*
 * Decides whether a barcode item's value suits its symbology and builds the data handed to the
 * printer layer. BarcodeValueFits runs the cheap checks first (non-empty, printable ASCII, then
 * FitsOwnRule). Only then does it try a layout through LayOutItemBarcode, which passes
 * PrintedBarcodeData's output on to postek::LayOutBarcode, so an accepted value has been laid out
 * once already. BarcodeValueRule words the refusal.
 */
#include "labelsmith/barcodevalue.h"

#include <algorithm>
#include <array>

#include "labelsmith/postekprinting.h"

namespace {

// Symbology indices with rules of their own.
enum Symbology {
    kInterleaved2of5 = 0,
    kMatrix2of5 = 1,
    kCode39 = 2,
    kCode128A = 4,
    kCode128C = 6,
    kPostnet = 10,
    kEan8 = 12,
    kEan13 = 13,
    kUpcA = 14,
    kUpcE = 15,
    kEan13AddOn2 = 16,
    kEan13AddOn5 = 17,
};

// FitsOwnRule refuses any Code 39 value with a character outside this set, so lowercase letters
// fail.
constexpr std::string_view kCode39Characters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ -.$/+%";

bool AllDigits(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool AllPrintableAscii(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// The check digit of an EAN or UPC code of n digits, from its first n - 1: weights 3 and 1
// alternate from the digit before the check digit.
char CheckDigitOf(std::string_view digits) {
    int sum = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // For the EAN-8 start "1234567" the weights run 3,1,3,1,3,1,3, giving 3+2+9+4+15+6+21 =
        // 60. The outer % 10 below then turns (10 - 0) into check digit 0 rather than 10.
        const int weight = (digits.size() - i) % 2 == 1 ? 3 : 1;
        sum += weight * (digits[i] - '0');
    }
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// Digits only, the code without its check digit or with the right one.
bool IsCodeOfLength(std::string_view value, std::size_t withoutCheck) {
    if (!AllDigits(value)) {
        return false;
    }
    if (value.size() == withoutCheck) {
        return true;
    }
    return value.size() == withoutCheck + 1 &&
           value.back() == CheckDigitOf(value.substr(0, withoutCheck));
}

std::size_t AddOnDigits(int symbology) {
    return symbology == kEan13AddOn2 ? 2 : symbology == kEan13AddOn5 ? 5 : 0;
}

// The rule of the symbology's own, before its symbol is tried.
bool FitsOwnRule(int symbology, std::string_view value) {
    switch (symbology) {
        case kInterleaved2of5:
            return AllDigits(value) && value.size() % 2 == 0;
        case kMatrix2of5:
        case kPostnet:
            return AllDigits(value);
        case kCode39:
            return value.find_first_not_of(kCode39Characters) == std::string_view::npos;
        case kCode128A:
            // Refuses '`' and every character above it, lowercase letters among them; control
            // characters were already refused by BarcodeValueFits' printable-ASCII check.
            return std::none_of(value.begin(), value.end(), [](char c) { return c >= '`'; });
        case kCode128C:
            return AllDigits(value) && value.size() % 2 == 0;
        case kEan8:
            return IsCodeOfLength(value, 7);
        case kEan13:
            return IsCodeOfLength(value, 12);
        case kUpcA:
            return IsCodeOfLength(value, 11);
        case kUpcE:
            return AllDigits(value) && value.size() == 6;
        case kEan13AddOn2:
        case kEan13AddOn5: {
            // The last addOn characters are the add-on and the rest must be a whole EAN-13 code,
            // so a two-digit add-on value has 14 or 15 characters.
            const std::size_t addOn = AddOnDigits(symbology);
            return value.size() > addOn &&
                   IsCodeOfLength(value.substr(0, value.size() - addOn), 12);
        }
        default:
            return true;
    }
}

}  // namespace

std::string PrintedBarcodeData(int symbology, std::string_view value) {
    const std::size_t addOn = AddOnDigits(symbology);
    // Only EAN-13 and its two add-on forms are rewritten; every other symbology gets the value
    // unchanged.
    if (symbology != kEan13 && addOn == 0) {
        return std::string(value);
    }
    std::string digits = DigitsOnly(value);
    // Twelve digits plus an add-on lack a check digit, so a '0' at index 12 keeps the add-on
    // behind the thirteenth place: "12345678901234" (add-on "34") becomes "123456789012034".
    if (addOn > 0 && digits.size() == 12 + addOn) {
        digits.insert(12, 1, '0');  // its check digit goes there
    }
    return BarcodeData(digits);
}

bool BarcodeValueFits(int symbology, std::string_view value) {
    postek::BarcodeSymbol symbol;
    // Short-circuits, so the layout is tried only for values the cheap checks pass; the module,
    // height and readable-digits arguments serve only this trial, and the symbol is dropped.
    return !value.empty() && AllPrintableAscii(value) && FitsOwnRule(symbology, value) &&
           LayOutItemBarcode(symbology, value, 1, 100, false, symbol);
}

std::string BarcodeValueRule(int symbology) {
    static const std::array<const char*, kBarcodeSymbologyCount> kRules = {
        "偶数位数字",
        "数字",
        "数字、大写字母、空格和 - . $ / + %",
        "ASCII 字符",
        "数字、大写字母、空格和符号（不含小写字母）",
        "ASCII 字符",
        "偶数位数字",
        "ASCII 字符",
        "ASCII 字符（GS1 数据以 [应用标识符] 开头）",
        "ASCII 字符",
        "数字",
        "数字和 - $ : / . +（可以 A、B、C、D 开头和结尾）",
        "7 位数字，或校验位正确的 8 位数字",
        "12 位数字，或校验位正确的 13 位数字",
        "11 位数字，或校验位正确的 12 位数字",
        "6 位数字",
        "EAN-13 编码（12 位数字，或校验位正确的 13 位数字）后跟 2 位附加码",
        "EAN-13 编码（12 位数字，或校验位正确的 13 位数字）后跟 5 位附加码",
        "ASCII 字符（GS1 数据以 [应用标识符] 开头）",
        "ASCII 字符（GS1 数据以 [应用标识符] 开头）",
        "ASCII 字符（GS1 数据以 [应用标识符] 开头）",
        "ASCII 字符（GS1 数据以 [应用标识符] 开头）"};
    // A symbology outside the table is named "Code 128 AUTO" and given the rule at index 7.
    const bool listed = symbology >= 0 && symbology < kBarcodeSymbologyCount;
    const std::string name = listed ? kBarcodeSymbologyNames[symbology] : "Code 128 AUTO";
    return "条码编码不符合 " + name + "：应为" + (listed ? kRules[symbology] : kRules[7]) + "。";
}

bool LayOutItemBarcode(int symbology, std::string_view value, double module, int height,
                       bool humanReadable, postek::BarcodeSymbol& symbol) {
    std::string error;
    return postek::LayOutBarcode(PrinterCodeFor(symbology),
                                 ToPrinterText(PrintedBarcodeData(symbology, value)), module,
                                 height, humanReadable, symbol, error);
}
