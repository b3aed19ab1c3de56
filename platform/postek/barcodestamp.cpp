#include <zint.h>

#include <algorithm>
#include <map>
#include <memory>

#include "platform/postek/stamp.h"

namespace postek {
namespace {

constexpr int kMaxModuleDots = 64;
constexpr int kMaxBarHeight = 12000;  // taller than any label

// The digits of the data, cut or padded with '0' to the length a symbology takes.
std::string Digits(const std::string& data, std::size_t length) {
    std::string digits;
    for (char c : data) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    digits.resize(length, '0');
    return digits;
}

bool IsGs1Code(const std::string& code) {
    return code == "0" || code == "1E" || code == "1F" || code == "1G" || code == "1H";
}

// The zint symbology and the data it is given for a printer type code.
int Symbology(const std::string& code, const std::string& data, std::string& encoded) {
    static const std::map<std::string, int> kPlain = {
        {"2U", BARCODE_C25INTER}, {"2M", BARCODE_C25STANDARD}, {"3", BARCODE_CODE39},
        {"3E", BARCODE_EXCODE39}, {"1A", BARCODE_CODE128},     {"1B", BARCODE_CODE128B},
        {"1C", BARCODE_CODE128},  {"1", BARCODE_CODE128},      {"9", BARCODE_CODE93},
        {"P", BARCODE_POSTNET}};
    // EAN and UPC take their digits without the check digit, which zint adds itself.
    struct DigitCode {
        int Symbology;
        std::size_t Digits;
    };
    static const std::map<std::string, DigitCode> kDigitCodes = {{"E80", {BARCODE_EANX, 7}},
                                                                 {"E30", {BARCODE_EANX, 12}},
                                                                 {"UA0", {BARCODE_UPCA, 11}},
                                                                 {"UE0", {BARCODE_UPCE, 6}}};
    encoded = data;
    if (const auto digitCode = kDigitCodes.find(code); digitCode != kDigitCodes.end()) {
        encoded = Digits(data, digitCode->second.Digits);
        return digitCode->second.Symbology;
    }
    if (code == "E32" || code == "E35") {
        const std::string digits = Digits(data, 13 + (code == "E32" ? 2 : 5));
        encoded = digits.substr(0, 12) + "+" + digits.substr(13);
        return BARCODE_EANX;
    }
    if (code == "K") {
        const bool hasStartStop =
            !data.empty() && std::string("ABCDabcd").find(data[0]) != std::string::npos;
        encoded = hasStartStop ? data : "A" + data + "B";
        return BARCODE_CODABAR;
    }
    if (IsGs1Code(code) && !data.empty() && data[0] == '[') {
        return BARCODE_GS1_128;
    }
    const auto plain = kPlain.find(code);
    return plain != kPlain.end() ? plain->second : BARCODE_CODE128;
}

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

}  // namespace

bool RenderBarcode(const std::string& typeCode, const std::string& data, int moduleDots,
                   int barHeight, bool humanReadable, int clockwiseQuarterTurns, Stamp& stamp,
                   std::string& error) {
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) {
        error = "out of memory";
        return false;
    }
    std::string encoded;
    symbol->symbology = Symbology(typeCode, data, encoded);
    // zint's raster draws one module as two pixels at scale 1.
    const int module = std::clamp(moduleDots, 1, kMaxModuleDots);
    symbol->scale = module / 2.0f;
    symbol->height = float(std::clamp(barHeight, module, kMaxBarHeight)) / module;
    symbol->show_hrt = humanReadable ? 1 : 0;
    const int result = ZBarcode_Encode_and_Buffer(
        symbol.get(), reinterpret_cast<const unsigned char*>(encoded.data()),
        static_cast<int>(encoded.size()), 90 * (((clockwiseQuarterTurns % 4) + 4) % 4));
    if (result >= ZINT_ERROR) {
        error = symbol->errtxt;
        return false;
    }
    stamp.Width = symbol->bitmap_width;
    stamp.Height = symbol->bitmap_height;
    stamp.Dots.assign(static_cast<std::size_t>(stamp.Width) * stamp.Height, 0);
    for (std::size_t i = 0; i < stamp.Dots.size(); ++i) {
        stamp.Dots[i] = symbol->bitmap[3 * i] < 128 ? 1 : 0;
    }
    return true;
}

}  // namespace postek
