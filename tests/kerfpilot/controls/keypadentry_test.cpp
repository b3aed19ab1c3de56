/*
 * KeypadEdit holds a text and a selection that the keypad's digit and key presses edit under fixed
 * rules: one leading minus, one point not first, and a replaced selection. ParseKeypadNumber,
 * ParseDouble and ParseInt accept an optional sign, digits and one point, and a failed parse
 * leaves the output alone. CheckKeypadEntry checks a value against inclusive limits and sends it
 * as thousandths truncated toward zero, which must fit 32 bits. A refused value shows the violated
 * limit with two decimals.
 */
#include "kerfpilot/controls/keypadentry.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase {
    const char32_t* text;
    std::size_t start, end;
    int key;  // 0..9 a digit, else a KeypadKey + 10
    const char32_t* expected;
};

// Keys below 10 are digits; the others carry a KeypadKey offset by 10, as the constants below
// build them.
void Press(KeypadEdit& edit, int key) {
    if (key < 10) {
        PressDigit(edit, key);
    } else {
        PressKey(edit, static_cast<KeypadKey>(key - 10));
    }
}

constexpr int kMinus = 10 + static_cast<int>(KeypadKey::Minus);
constexpr int kPoint = 10 + static_cast<int>(KeypadKey::Point);
constexpr int kBackspace = 10 + static_cast<int>(KeypadKey::Backspace);
constexpr int kClear = 10 + static_cast<int>(KeypadKey::Clear);

TEST(KeypadKeys, EditTheSelectionByTheRules) {
    const KeyCase cases[] = {
        {U"12", 1, 1, 5, U"152"},        // digit at the caret
        {U"123", 0, 3, 7, U"7"},         // replaces the selection
        {U"-5", 0, 0, 3, U"-5"},         // never left of the sign
        {U"", 0, 0, kMinus, U"-"},       // a sign only at the start
        {U"5", 1, 1, kMinus, U"5"},      // ... nowhere else
        {U"-5", 0, 0, kMinus, U"-5"},    // ... and once
        {U"", 0, 0, kPoint, U""},        // no leading point
        {U"-", 1, 1, kPoint, U"-"},      // -.5 cannot be keyed
        {U"-0", 2, 2, kPoint, U"-0."},   // -0.5 can
        {U"1.5", 3, 3, kPoint, U"1.5"},  // one point only
        {U"1.5", 1, 2, kPoint, U"1.5"},  // the selected point is replaced
        {U"1.5", 2, 3, kPoint, U"1.5"},  // the point lies outside the selection
        {U"123", 3, 3, kBackspace, U"12"},
        {U"123", 0, 2, kBackspace, U"3"},
        {U"123", 0, 0, kBackspace, U"123"},
        {U"123", 1, 2, kClear, U""},
    };
    for (const auto& c : cases) {
        KeypadEdit edit{c.text, c.start, c.end};
        Press(edit, c.key);
        EXPECT_EQ(edit.Text, c.expected) << "case " << (&c - cases);
    }
}

TEST(KeypadKeys, CaretFollowsTheInsertedCharacter) {
    KeypadEdit edit;
    for (int key : {kMinus, 0, kPoint, 5}) {
        Press(edit, key);
    }
    // After each insertion the caret sits just past the new character, so the four presses build
    // "-0.5" in order.
    EXPECT_EQ(edit.Text, U"-0.5");
    // The selection collapses onto the caret: start and end both equal 4.
    EXPECT_EQ(edit.SelectionStart, 4u);
    EXPECT_EQ(edit.SelectionEnd, 4u);
}

TEST(KeypadNumber, AcceptsDigitsAPointAndALeadingSign) {
    // Empty text is 0.0. A plus sign and a leading point are accepted here even though the keypad
    // cannot key them.
    EXPECT_EQ(ParseKeypadNumber(""), 0.0);
    EXPECT_EQ(ParseKeypadNumber("+12.5"), 12.5);
    EXPECT_EQ(ParseKeypadNumber("-0.5"), -0.5);
    EXPECT_EQ(ParseKeypadNumber(".5"), 0.5);
    // A second point, an inner sign, an exponent, a letter, a leading space and a doubled sign are
    // all refused.
    for (const char* bad : {"1.2.3", "1-2", "1e3", "12a", " 1", "--1"}) {
        EXPECT_FALSE(ParseKeypadNumber(bad)) << bad;
    }
}

TEST(FieldNumbers, ParseByTheKeypadRuleAndLeaveARefusedOutputAlone) {
    double real = -1.0;
    EXPECT_TRUE(ParseDouble("-12.75", real));
    EXPECT_EQ(real, -12.75);
    EXPECT_TRUE(ParseDouble("", real));
    EXPECT_EQ(real, 0.0);
    real = 7.0;
    EXPECT_FALSE(ParseDouble("1.2.3", real));
    EXPECT_FALSE(ParseDouble(" 1", real));
    EXPECT_EQ(real, 7.0);

    struct IntCase {
        const char* text;
        bool ok;
        int value;
    };
    const IntCase cases[] = {
        {"3.9", true, 3},
        {"-3.9", true, -3},
        {"+12", true, 12},
        {"", true, 0},
        {".", true, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648.7", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"1e3", false, 0},
        {"3-", false, 0},
    };
    for (const IntCase& c : cases) {
        int value = 99;
        EXPECT_EQ(ParseInt(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 99) << c.text;
    }
    int huge = 5;
    // Four hundred nines overflow and are refused with the output untouched.
    EXPECT_FALSE(ParseInt(std::string(400, '9'), huge));
    EXPECT_EQ(huge, 5);
}

TEST(KeypadCheck, LimitsAreInclusiveAndShowTheViolatedLimit) {
    EXPECT_EQ(CheckKeypadEntry("3000", 0, 3000).Verdict, KeypadVerdict::Accepted);
    // The accepted value is sent in thousandths: 3000 becomes 3000000.
    EXPECT_EQ(CheckKeypadEntry("3000", 0, 3000).ScaledValue, 3000000);
    const auto above = CheckKeypadEntry("3000.01", 0, 3000);
    EXPECT_EQ(above.Verdict, KeypadVerdict::AboveUpper);
    // The limit is shown with two decimals.
    EXPECT_EQ(above.LimitText, "3000.00");
    const auto below = CheckKeypadEntry("", 10, 3000);  // empty is 0.0
    EXPECT_EQ(below.Verdict, KeypadVerdict::BelowLower);
    EXPECT_EQ(below.LimitText, "10.00");
    EXPECT_EQ(CheckKeypadEntry("1x", 0, 3000).Verdict, KeypadVerdict::NotNumber);
}

TEST(KeypadCheck, SendsThousandthsTruncatedTowardZero) {
    // Thousandths are truncated toward zero on both sides: 1.23456 gives 1234 and -1.23456 gives
    // -1234.
    EXPECT_EQ(CheckKeypadEntry("1.23456", 0, 10).ScaledValue, 1234);
    EXPECT_EQ(CheckKeypadEntry("-1.23456", -10, 10).ScaledValue, -1234);
    // The double product 1.001 * 1000 lies just below 1001.
    EXPECT_EQ(CheckKeypadEntry("1.001", 0, 10).ScaledValue, 1001);
    EXPECT_EQ(CheckKeypadEntry("", -1, 10).ScaledValue, 0);
    EXPECT_EQ(FormatKeypadValue(1234), "1.23");
    EXPECT_EQ(FormatKeypadValue(0), "0.00");
}

TEST(KeypadCheck, RefusesAValueWhoseThousandthsDoNotFit32Bits) {
    // The upper limit of 1e9 is not the only bound: 2147484 in thousandths exceeds the int maximum
    // 2147483647. The shown limit is that maximum as a two-decimal value, 2147483.64.
    const auto above = CheckKeypadEntry("2147484", 0, 1e9);
    EXPECT_EQ(above.Verdict, KeypadVerdict::AboveUpper);
    EXPECT_EQ(above.LimitText, "2147483.64");
    // The limit shown is itself accepted.
    const auto limit = CheckKeypadEntry(above.LimitText, 0, 1e9);
    ASSERT_EQ(limit.Verdict, KeypadVerdict::Accepted);
    // The shown limit sends 2147483640, which is within 32 bits.
    EXPECT_EQ(limit.ScaledValue, 2147483640);
    const auto below = CheckKeypadEntry("-99999999999", -1e12, 0);
    EXPECT_EQ(below.Verdict, KeypadVerdict::BelowLower);
    EXPECT_EQ(below.LimitText, "-2147483.64");
    // A number too long for any double range is still refused as above the upper limit, not as a
    // non-number.
    EXPECT_EQ(CheckKeypadEntry(std::string(400, '9'), 0, 1e300).Verdict, KeypadVerdict::AboveUpper);
}

}  // namespace
