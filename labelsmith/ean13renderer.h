#pragma once
// Lays out one EAN-13 symbol for a barcode item: the bars as lines and the human-readable
// digits as text runs, which a window or a printer then draws.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "labelsmith/labelitem.h"

// A bar: a line one module wide, and the pixels it covers, so that bars of a module that is no
// whole number of pixels still meet their spaces exactly.
struct BarLine {
    LabelPoint From;
    LabelPoint To;
    int Width = 0;
    LabelRect Box;
};

// A digit, centred along the symbol on Start, the middle of its cell's top edge (the edge
// towards the bars).
struct TextRun {
    LabelPoint Start;
    std::string Text;
};

struct Ean13Drawing {
    // The label printer's face, so that the digits look on the screen as they print.
    static constexpr const char* kFontFace = "WenQuanYi Micro Hei";
    std::vector<BarLine> Bars;
    std::vector<TextRun> Texts;  // the 13 digits, one each
    int FontHeight = 0;
    int Escapement = 0;  // tenths of a degree, counter-clockwise
};

// The EAN-13 check digit of the first twelve digits.
int Ean13CheckDigit(const std::array<int, 12>& digits);

// The 13-digit code of a value given as 12 digits (its check digit added) or as 13 digits with
// the right check digit; none for anything else, which would scan as another number.
std::optional<std::string> Ean13Code(std::string_view value);

class CEan13Renderer {
public:
    void SetRotation(int rotation) { rotation_ = rotation; }
    void SetDigitsFlag(int flag) { digitsFlag_ = flag; }
    // Takes up to twelve digits (missing ones are 0, other characters count as 0) and returns
    // the check digit, which becomes the thirteenth.
    int SetDigits(std::string_view text);
    int CheckDigit() const;
    void FitToRect(const LabelRect& rect);
    // The module the symbol prints with, in the target's pixels, in place of the one FitToRect
    // derives from the item's box; the digits' height and the bars' ends follow it.
    void SetModule(double pixels);
    Ean13Drawing Draw() const;
    static char DigitChar(int value) { return static_cast<char>('0' + value); }

    double Module() const { return module_; }
    int ShortBar() const { return shortBar_; }
    int LongBar() const { return longBar_; }
    const std::array<int, 13>& Digits() const { return digits_; }
    // The 95 modules from the start guard to the end guard, '1' for a bar.
    std::string ModulePattern() const;
    // The pixels of the whole symbol from its origin, quiet zones included, as it prints.
    LabelRect SymbolBox() const;

private:
    void AddBar(Ean13Drawing& drawing, int module, int length) const;
    // The pixels from..to along the symbol (from its origin, at the module's scale), the bars'
    // length across it.
    LabelRect AlongTheAxis(double from, double to, int length) const;
    LabelPoint TextStart(double offset) const;

    int originX_ = 0;
    int originY_ = 0;
    int rotation_ = 0;
    int digitsFlag_ = 0;
    LabelRect rect_;
    int barLength_ = 0;
    double module_ = 0;
    int shortBar_ = 0;
    int longBar_ = 0;
    std::array<int, 13> digits_{};
};
