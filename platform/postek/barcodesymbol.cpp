#include "platform/postek/barcodesymbol.h"

#include <zint.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>

#include "platform/postek/ean13symbol.h"

namespace postek {
namespace {

constexpr double kMaxModule = 64;
constexpr int kMinModuleDots = 2;
constexpr int kMaxHeight = 12000;  // taller than any label
// zint's vector output counts one unit a module at this scale.
constexpr float kModuleScale = 0.5f;
// Where a text's baseline lies in its cell, from the cell's top.
constexpr double kBaselineShare = 0.8;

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
    static const std::map<std::string, DigitCode> kDigitCodes = {
        {"E80", {BARCODE_EANX, 7}}, {"UA0", {BARCODE_UPCA, 11}}, {"UE0", {BARCODE_UPCE, 6}}};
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

// The EAN-13 symbol as the label editor has always drawn it: quiet zones of nine modules, each
// bar centred on its module's place, the digits' bars stopping short above the digits, which
// stand inside the bars' length.
BarcodeSymbol Ean13Symbol(const std::string& data, double module, int height, bool humanReadable) {
    const std::string twelve = Digits(data, 12);
    std::array<int, 12> first{};
    for (int i = 0; i < 12; ++i) {
        first[i] = twelve[i] - '0';
    }
    std::array<int, 13> digits{};
    std::copy(first.begin(), first.end(), digits.begin());
    digits[12] = ean13::CheckDigit(first);
    BarcodeSymbol symbol;
    symbol.Width = ean13::kSymbolModules * module;
    symbol.Height = height;
    const int shortBar = ean13::ShortBar(height, module);
    const std::string modules = ean13::ModulePattern(digits);
    for (int i = 0; i < static_cast<int>(modules.size()); ++i) {
        const int k = ean13::kStartGuard + i;
        if (modules[i] == '1') {
            const int length = ean13::IsGuardModule(k) ? height : shortBar;
            symbol.Bars.push_back({(k - 0.5) * module, 0, (k + 0.5) * module, double(length)});
        }
    }
    if (!humanReadable) {
        return symbol;
    }
    const int digitHeight = ean13::DigitHeight(height, module);
    for (int i = 0; i < 13; ++i) {
        symbol.Texts.push_back({ean13::DigitCentre(i) * module, shortBar, digitHeight,
                                std::string(1, static_cast<char>('0' + digits[i]))});
    }
    return symbol;
}

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using ZintSymbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

// zint's vector layout of the data with bars `barModules` modules high; none on an error.
ZintSymbol Encode(const std::string& typeCode, const std::string& data, double barModules,
                  bool humanReadable, std::string& error) {
    ZintSymbol symbol(ZBarcode_Create());
    if (!symbol) {
        error = "out of memory";
        return nullptr;
    }
    std::string encoded;
    symbol->symbology = Symbology(typeCode, data, encoded);
    symbol->scale = kModuleScale;
    symbol->height = static_cast<float>(barModules);
    symbol->show_hrt = humanReadable ? 1 : 0;
    const int result = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(encoded.data()),
        static_cast<int>(encoded.size()), 0);
    if (result >= ZINT_ERROR || symbol->vector == nullptr) {
        error = symbol->errtxt;
        return nullptr;
    }
    return symbol;
}

// The symbol zint lays out, its bars shortened so that it stands `height` pixels high with its
// texts.
bool ZintSymbolOf(const std::string& typeCode, const std::string& data, double module, int height,
                  bool humanReadable, BarcodeSymbol& symbol, std::string& error) {
    const double wanted = height / module;
    ZintSymbol zint = Encode(typeCode, data, wanted, humanReadable, error);
    if (!zint) {
        return false;
    }
    // The texts and the guards reaching below the bars take their share of the height.
    const double below = zint->vector->height - wanted;
    if (below > 0) {
        zint = Encode(typeCode, data, std::max(1.0, wanted - below), humanReadable, error);
        if (!zint) {
            return false;
        }
    }
    symbol = {};
    symbol.Width = zint->vector->width * module;
    symbol.Height = height;
    for (const zint_vector_rect* r = zint->vector->rectangles; r != nullptr; r = r->next) {
        if (r->colour <= 0) {  // foreground
            symbol.Bars.push_back({r->x * module, r->y * module, (r->x + r->width) * module,
                                   (r->y + r->height) * module});
        }
    }
    for (const zint_vector_string* s = zint->vector->strings; s != nullptr; s = s->next) {
        // halign 1 and 2: the text starts or ends at x.
        const double centre = s->x + (s->halign == 1   ? s->width / 2
                                      : s->halign == 2 ? -s->width / 2
                                                       : 0);
        const int cell = std::max(1, Edge(s->fsize * module));
        symbol.Texts.push_back({centre * module, Edge(s->y * module - kBaselineShare * cell), cell,
                                reinterpret_cast<const char*>(s->text)});
    }
    return true;
}

}  // namespace

int ModuleDots(int labelDots, int dotsPerInch) {
    const double dots = labelDots * kMmPerLabelDot / kMmPerInch * dotsPerInch;
    return std::max(kMinModuleDots, static_cast<int>(std::lround(dots)));
}

double ModuleMm(int labelDots, int dotsPerInch) {
    if (dotsPerInch <= 0) {
        return labelDots * kMmPerLabelDot;
    }
    return ModuleDots(labelDots, dotsPerInch) * kMmPerInch / dotsPerInch;
}

bool LayOutBarcode(const std::string& typeCode, const std::string& data, double module, int height,
                   bool humanReadable, BarcodeSymbol& symbol, std::string& error) {
    module = std::clamp(module, 0.1, kMaxModule);
    height = std::clamp(height, 1, kMaxHeight);
    if (typeCode == "E30") {
        symbol = Ean13Symbol(data, module, height, humanReadable);
        return true;
    }
    return ZintSymbolOf(typeCode, data, module, height, humanReadable, symbol, error);
}

}  // namespace postek
