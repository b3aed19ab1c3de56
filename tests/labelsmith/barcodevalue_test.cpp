/*
 * Tests the barcode value rules by symbology number: which values `BarcodeValueFits` accepts, what
 * `BarcodeValueRule` says, and what `PrintedBarcodeData` sends to the printer. The EAN-like cases
 * recompute the check digit, so a wrong last digit is refused while a value without it is
 * completed.
 */
#include "labelsmith/barcodevalue.h"

#include <gtest/gtest.h>

#include "labelsmith/postekprinting.h"

namespace {

struct ValueCase {
    int Symbology;
    const char* Value;
    bool Fits;
};

// Per symbology a value it takes and one it refuses: EAN and UPC count their digits and check
// their check digit, the others take what their symbol holds.
TEST(BarcodeValues, EachSymbologyTakesWhatItsSymbolHolds) {
    // For 12, the seven digits 9638507 give check digit 4 (9·3+6+3·3+8+5·3+0+7·3 = 86, and 90 − 86
    // = 4), so 96385074 fits and 96385075 does not. For 16, 14 or 15 digits fit; for 17, 17 or 18
    // digits fit.
    const std::vector<ValueCase> cases = {
        {0, "123456", true},
        {0, "12345", false},  // interleaved: pairs of digits
        {1, "12345", true},
        {1, "12A", false},
        {2, "KP-2440", true},
        {2, "kp-2440", false},  // Code 39 would print it in capitals
        {3, "kp-2440", true},
        {3, "板件", false},
        {4, "KP-2440", true},
        {4, "kp", false},
        {5, "kp-2440", true},
        {6, "2440", true},
        {6, "244", false},
        {7, "AB-12", true},
        {7, "", false},
        {8, "[01]04006381333931", true},
        {9, "KP-2440", true},
        {10, "12345", true},
        {10, "12-34", false},
        {11, "A12-34B", true},
        {11, "12;34", false},
        {12, "9638507", true},
        {12, "96385074", true},
        {12, "96385075", false},
        {13, "400638133393", true},
        {13, "4006381333931", true},
        {13, "4006381333932", false},
        {13, "12345", false},
        {14, "03600029145", true},
        {14, "036000291452", true},
        {14, "036000291453", false},
        {15, "123456", true},
        {15, "12345", false},
        {16, "40063813339312", true},
        {16, "400638133393112", true},
        {16, "4006381333931", false},
        {17, "40063813339312345", true},
        {17, "400638133393112", false},
        {18, "KP-2440", true},
        {21, "KP-2440", true},
    };
    // Failure messages name the symbology and quote the value.
    for (const ValueCase& c : cases) {
        EXPECT_EQ(BarcodeValueFits(c.Symbology, c.Value), c.Fits)
            << kBarcodeSymbologyNames[c.Symbology] << " \"" << c.Value << "\"";
    }
    EXPECT_NE(BarcodeValueRule(13).find("EAN-13"), std::string::npos);
    EXPECT_NE(BarcodeValueRule(12).find("8 位"), std::string::npos);
}

TEST(BarcodeValues, TheEan13SymbologiesPrintTheirCheckDigitTheOthersTheValue) {
    // The 13th digit is replaced by the computed check digit: 3 becomes 8.
    EXPECT_EQ(PrintedBarcodeData(13, "0123456789123"), "0123456789128");
    // Only the digits of "AB-12" are kept, padded with zeros to twelve: 1·1 + 2·3 = 7, so the
    // check digit is 3.
    EXPECT_EQ(PrintedBarcodeData(13, "AB-12"), "1200000000003");
    // The first twelve digits get their check digit 1 and the last two follow it, giving 15
    // characters.
    EXPECT_EQ(PrintedBarcodeData(16, "40063813339312"), "400638133393112");
    EXPECT_EQ(PrintedBarcodeData(17, "400638133393112345"), "400638133393112345");
    EXPECT_EQ(PrintedBarcodeData(7, "AB-12"), "AB-12");
    EXPECT_EQ(PrintedBarcodeData(12, "96385074"), "96385074");
}

}  // namespace
