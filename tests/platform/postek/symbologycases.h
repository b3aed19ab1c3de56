#pragma once
// A value for each of the 22 symbologies the label editor offers (in the order of its list, with
// the printer's type code), what zbarimg reads from its symbol (empty for the symbologies it does
// not read), and how a printed symbol's bars and spaces measure up.

#include <string>
#include <vector>

#include "tests/platform/postek/labelpicture.h"

struct SymbologyCase {
    const char* TypeCode;
    const char* Value;
    const char* Read;
};

inline const std::vector<SymbologyCase>& SymbologyCases() {
    static const std::vector<SymbologyCase> cases = {
        {"2U", "12345678", "12345678"},
        {"2M", "12345", ""},
        {"3", "KP-2440", "KP-2440"},
        {"3E", "kp-2441", "+K+P-2441"},
        {"1A", "KP-2442", "KP-2442"},
        {"1B", "kp-2443", "kp-2443"},
        {"1C", "24401220", "24401220"},
        {"1", "AB-12", "AB-12"},
        {"0", "[01]04006381333931", "0104006381333931"},
        {"9", "KP-2444", "KP-2444"},
        {"P", "12345", ""},
        {"K", "A1234B", "A1234B"},
        {"E80", "9638507", "96385074"},
        {"E30", "400638133393", "4006381333931"},
        {"UA0", "03600029145", "0036000291452"},
        {"UE0", "123456", "0012345000065"},  // read as the UPC-A it stands for
        {"E32", "59012341234512", "5901234123457"},
        {"E35", "97800000000051234", "9780000000002"},
        {"1F", "KP-2445", "KP-2445"},
        {"1G", "kp-2446", "kp-2446"},
        {"1H", "24401221", "24401221"},
        {"1E", "KP-2447", "KP-2447"},
    };
    return cases;
}

// The symbologies of two element widths, whose wide bars and spaces are one multiple of the
// narrow.
inline bool HasTwoWidths(const std::string& typeCode) {
    return typeCode == "2U" || typeCode == "3" || typeCode == "3E" || typeCode == "K";
}

// The widths of the black and white runs along the row from the first black dot to the last.
inline std::vector<int> ElementWidths(const LabelPicture& picture, int y, int left, int right) {
    std::vector<int> widths;
    int start = -1;
    bool black = false;
    for (int x = left; x < right; ++x) {
        const bool now = picture.IsBlack(x, y);
        if (start < 0) {
            if (now) {
                start = x;
                black = true;
            }
            continue;
        }
        if (now != black) {
            widths.push_back(x - start);
            start = x;
            black = now;
        }
    }
    if (start >= 0 && black) {
        widths.push_back(right - start);
    }
    return widths;
}
