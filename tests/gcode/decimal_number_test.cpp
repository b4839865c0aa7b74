/*
 * Tests two number readers that work over a [begin, end) character range and return whether a
 * number was read, its value, and where reading stopped. readWordNumber takes a sign, digits and
 * one decimal point, but no leading blanks and no exponent. readDecimalFloat skips leading blanks
 * and takes an exponent only when digits follow the e. Both must give infinity on overflow and
 * zero on underflow, and readDecimalFloat must round exactly as strtod does.
 */
#include "gcode/decimal_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

namespace {

// consumed is how many characters lie before end. On a failed read the value is 0 and end stays at
// begin.
struct NumberCase {
    const char* text;
    bool read;
    double value;
    size_t consumed;
};

TEST(WordNumber, ReadsSignDigitsAndOneDecimalPoint) {
    // "1.2.3" stops at the second point, giving 1.2 after 3 characters. "1e5" reads only the 1. "
    // 10" fails because the leading blank is not skipped.
    const NumberCase cases[] = {
        {"10", true, 10, 2},          {"-2.5Y", true, -2.5, 4},  {"+3", true, 3, 2},
        {"1.2.3", true, 1.2, 3},      {".5", true, 0.5, 2},      {"5.", true, 5, 2},
        {".", false, 0, 0},           {"-", false, 0, 0},        {"- 5", false, 0, 0},
        {" 10", false, 0, 0},         {"1e5", true, 1, 1},       {"007", true, 7, 3},
        {"--5", false, 0, 0},         {"", false, 0, 0},
    };
    for (const NumberCase& c : cases) {
        const std::string text = c.text;
        const DecimalNumber n = readWordNumber(text.data(), text.data() + text.size());
        EXPECT_EQ(n.read, c.read) << c.text;
        EXPECT_EQ(n.value, c.value) << c.text;
        EXPECT_EQ(size_t(n.end - text.data()), c.consumed) << c.text;
    }
}

TEST(DecimalFloat, SkipsBlanksAndReadsExponents) {
    // "1e" and "1e+" fall back to just before the e, giving 1 after 1 character. "3.5e1.5" takes
    // the exponent 1 and stops at the second point, giving 35 after 5 characters.
    const NumberCase cases[] = {
        {" \t12.5", true, 12.5, 6}, {"1e2", true, 100, 3},       {"-2.5E-3", true, -0.0025, 7},
        {"1e", true, 1, 1},         {"1e+", true, 1, 1},         {"  ", false, 0, 0},
        {"e5", false, 0, 0},        {"(5)", false, 0, 0},        {"3.5e1.5", true, 35, 5},
    };
    for (const NumberCase& c : cases) {
        const std::string text = c.text;
        const DecimalNumber n = readDecimalFloat(text.data(), text.data() + text.size());
        EXPECT_EQ(n.read, c.read) << c.text;
        EXPECT_EQ(n.value, c.value) << c.text;
        EXPECT_EQ(size_t(n.end - text.data()), c.consumed) << c.text;
    }
}

TEST(DecimalFloat, OverflowIsInfiniteAndUnderflowIsZero) {
    // 400 nines lie past the largest double, so the value is infinite. A 1 after 400 zeros lies
    // below the smallest subnormal and reads as 0, but the read still succeeds and consumes every
    // character. An exponent far beyond int range still gives infinity.
    const std::string huge = std::string(400, '9');
    EXPECT_EQ(readWordNumber(huge.data(), huge.data() + huge.size()).value, INFINITY);
    const std::string negativeHuge = "-" + huge + ".5";
    EXPECT_EQ(readWordNumber(negativeHuge.data(), negativeHuge.data() + negativeHuge.size()).value, -INFINITY);
    const std::string tiny = "0." + std::string(400, '0') + "1";
    const DecimalNumber n = readWordNumber(tiny.data(), tiny.data() + tiny.size());
    EXPECT_TRUE(n.read);
    EXPECT_EQ(n.value, 0.0);
    EXPECT_EQ(n.end, tiny.data() + tiny.size());
    const std::string bigExponent = "1e999999999999";
    EXPECT_EQ(readDecimalFloat(bigExponent.data(), bigExponent.data() + bigExponent.size()).value, INFINITY);
}

// Every value must round exactly as the C library's conversion does (this test runs in the C locale).
TEST(DecimalFloat, RoundsLikeTheCLibrary) {
    // The fixed seed makes the 20000 random cases the same on every run.
    std::mt19937_64 random(42);
    // These values sit on or next to rounding boundaries, together with the largest finite double,
    // the smallest subnormal and digit strings longer than a double holds.
    const char* fixed[] = {"0.1", "2.675", "123456789012345678901234567890", "9007199254740993",
                           "0.1000000000000000055511151231257827", "1.7976931348623157e308", "4.9e-324",
                           "2.2250738585072011e-308", "99999999999999999999.5", "0.000000000000000000000123"};
    auto check = [](const std::string& text) {
        const DecimalNumber n = readDecimalFloat(text.data(), text.data() + text.size());
        EXPECT_EQ(n.value, std::strtod(text.c_str(), nullptr)) << text;
    };
    for (const char* text : fixed) check(text);
    for (int i = 0; i < 20000; ++i) {
        // Up to eight digits, a point put anywhere (including first or last), and an exponent from
        // -40 to 39 on about a quarter of the cases.
        std::string text = std::to_string(random() % 100000000);
        const int point = int(random() % (text.size() + 1));
        text.insert(size_t(point), ".");
        if (random() % 4 == 0) text += "e" + std::to_string(int(random() % 80) - 40);
        check(text);
    }
}

}  // namespace
