/*
 * Reads decimal numbers from a character range without using the locale, either as G-code word
 * values or as floats with an exponent. Digits are scanned into an integer mantissa and a power of
 * ten. When both are exact doubles, a single multiply or divide gives the correctly rounded value;
 * otherwise std::from_chars reads the same text. When nothing is read, end points back at the
 * start.
 */
#include "gcode/decimal_number.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace {

// Every power of ten up to 1e22 is exact in a double.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxKeptDigits = 19;  // fits a 64-bit mantissa
constexpr uint64_t kMaxExactMantissa = uint64_t(1) << 53;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The digits of a number as mantissa * 10^exponent, the mantissa holding at most 19 digits.
struct Digits {
    uint64_t mantissa = 0;
    int kept = 0;          // significant digits in the mantissa
    int exponent = 0;
    bool any = false;
    bool truncated = false;  // a non-zero digit did not fit in the mantissa
};

// Leading zeros are not counted as kept digits, but after the dot they still lower the exponent,
// so "0.05" gives mantissa 5 and exponent -2. Beyond 19 digits, integer digits raise the exponent
// and fraction digits are dropped. A second '.' ends the number.
const char* scanDigits(const char* p, const char* end, Digits& d) {
    bool seenDot = false;
    for (; p < end; ++p) {
        const char c = *p;
        if (c == '.') {
            if (seenDot) break;
            seenDot = true;
            continue;
        }
        if (!isDigit(c)) break;
        d.any = true;
        const int digit = c - '0';
        if (d.kept < kMaxKeptDigits) {
            d.mantissa = d.mantissa * 10 + uint64_t(digit);
            if (d.mantissa != 0) ++d.kept;
            if (seenDot) --d.exponent;
        } else {
            if (digit != 0) d.truncated = true;
            if (!seenDot) ++d.exponent;
        }
    }
    return p;
}

const char* scanExponent(const char* p, const char* end, Digits& d) {
    if (p == end || (*p != 'e' && *p != 'E')) return p;
    const char* q = p + 1;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) negative = (*q++ == '-');
    // For "2e" or "2e-" with no digit, the 'e' is left unread and the number ends before it.
    if (q == end || !isDigit(*q)) return p;
    int value = 0;
    for (; q < end && isDigit(*q); ++q) {
        // Accumulation stops past 100000 so the int cannot overflow, and such exponents are
        // already far outside a double's range.
        if (value < 100000) value = value * 10 + (*q - '0');
    }
    d.exponent += negative ? -value : value;
    return q;
}

// The value of the digits in [begin, end) (no sign), rounded to nearest.
double digitsValue(const Digits& d, const char* begin, const char* end) {
    if (d.mantissa == 0) return 0.0;
    if (!d.truncated && d.mantissa <= kMaxExactMantissa && d.exponent >= -22 && d.exponent <= 22) {
        const double m = double(d.mantissa);
        return d.exponent >= 0 ? m * kExactPowersOfTen[d.exponent] : m / kExactPowersOfTen[-d.exponent];
    }
    double value = 0;
    const auto result = std::from_chars(begin, end, value);
    if (result.ec == std::errc::result_out_of_range) {
        // kept - 1 + exponent is the power of ten of the leading digit. "1e400" gives 400, so the
        // result is infinity, and "1e-400" gives -400, so it is zero.
        const bool overflow = d.kept - 1 + d.exponent > 0;
        return overflow ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return value;
}

DecimalNumber readNumber(const char* begin, const char* end, bool withExponent) {
    DecimalNumber number;
    number.end = begin;
    const char* p = begin;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = (*p++ == '-');
    const char* digitsBegin = p;
    Digits d;
    p = scanDigits(p, end, d);
    if (!d.any) return number;
    if (withExponent) p = scanExponent(p, end, d);
    const double value = digitsValue(d, digitsBegin, p);
    number.value = negative ? -value : value;
    number.end = p;
    number.read = true;
    return number;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

DecimalNumber readWordNumber(const char* begin, const char* end) { return readNumber(begin, end, false); }

DecimalNumber readDecimalFloat(const char* begin, const char* end) {
    const char* p = begin;
    while (p < end && isBlank(*p)) ++p;
    DecimalNumber number = readNumber(p, end, true);
    // If nothing was read, end also moves back before the skipped blanks.
    if (!number.read) number.end = begin;
    return number;
}
