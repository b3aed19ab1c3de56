#include <zint.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>

#include "platform/postek/ean13symbol.h"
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

// Ink on the stamp's dots x..x+w, y..y+h, cut at its edges.
void Fill(Stamp& stamp, int x, int y, int w, int h) {
    for (int row = std::max(y, 0); row < std::min(y + h, stamp.Height); ++row) {
        for (int column = std::max(x, 0); column < std::min(x + w, stamp.Width); ++column) {
            stamp.Dots[static_cast<std::size_t>(row) * stamp.Width + column] = 1;
        }
    }
}

void Stencil(Stamp& stamp, const Stamp& piece) {
    for (int y = 0; y < piece.Height; ++y) {
        for (int x = 0; x < piece.Width; ++x) {
            if (piece.IsBlack(x, y)) {
                Fill(stamp, piece.Left + x, piece.Top + y, 1, 1);
            }
        }
    }
}

// An EAN-13 symbol as the label editor shows it: quiet zones of nine modules, each bar centred
// on its module's place, the digits' bars stopping short above the digits, which stand inside
// the bars' length; upright, its top-left corner at (0, 0).
Stamp Ean13Stamp(const std::string& data, int module, int barLength, bool humanReadable) {
    const std::string twelve = Digits(data, 12);
    std::array<int, 12> first{};
    for (int i = 0; i < 12; ++i) {
        first[i] = twelve[i] - '0';
    }
    std::array<int, 13> digits{};
    std::copy(first.begin(), first.end(), digits.begin());
    digits[12] = ean13::CheckDigit(first);
    Stamp stamp;
    stamp.Width = ean13::kSymbolModules * module;
    stamp.Height = barLength;
    stamp.Dots.assign(static_cast<std::size_t>(stamp.Width) * stamp.Height, 0);
    const int shortBar = ean13::ShortBar(barLength, module);
    const std::string modules = ean13::ModulePattern(digits);
    for (int i = 0; i < static_cast<int>(modules.size()); ++i) {
        const int k = ean13::kStartGuard + i;
        if (modules[i] == '1') {
            Fill(stamp, k * module - module / 2, 0, module,
                 ean13::IsGuardModule(k) ? barLength : shortBar);
        }
    }
    if (!humanReadable) {
        return stamp;
    }
    const int digitHeight = ean13::DigitHeight(barLength, module);
    for (int i = 0; i < 13; ++i) {
        Stamp digit = RenderText(std::u32string(1, U'0' + digits[i]), digitHeight);
        digit.Left =
            static_cast<int>(std::floor(ean13::DigitCentre(i) * module + 0.5)) - digit.Width / 2;
        digit.Top = shortBar;
        Stencil(stamp, digit);
    }
    return stamp;
}

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

}  // namespace

bool RenderBarcode(const std::string& typeCode, const std::string& data, int moduleDots,
                   int barHeight, bool humanReadable, int clockwiseQuarterTurns, Stamp& stamp,
                   std::string& error) {
    const int turns = ((clockwiseQuarterTurns % 4) + 4) % 4;
    if (typeCode == "E30") {
        stamp = Rotated(Ean13Stamp(data, std::clamp(moduleDots, 1, kMaxModuleDots),
                                   std::clamp(barHeight, 1, kMaxBarHeight), humanReadable),
                        (4 - turns) % 4);
        return true;
    }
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
        static_cast<int>(encoded.size()), 90 * turns);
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
