/*
 * Parses a GRBL-style decimal number by collecting up to eight digits into an integer plus a
 * power-of-ten exponent, then scaling once at the end.
 */
#include "number_reader.h"

#include <cmath>
#include <cstdint>

namespace vgrbl {

bool readGrblNumber(std::string_view text, std::size_t& pos, double& value) {
    constexpr int kMaxIntDigits = 8;
    std::size_t i = pos;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    std::uint32_t digits = 0;
    int exponent = 0;
    int digitCount = 0;
    bool decimal = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            ++digitCount;
            // Only the first eight digits are kept, counting those after the point; a dropped
            // digit before the point still multiplies by ten. Example: "123456789.5" keeps
            // 12345678, raises the exponent to 1 for the 9, ignores the 5 and gives 123456780.
            if (digitCount <= kMaxIntDigits) {
                if (decimal) --exponent;
                digits = digits * 10 + static_cast<std::uint32_t>(c - '0');
            } else if (!decimal) {
                ++exponent;
            }
        } else if (c == '.' && !decimal) {
            decimal = true;
        } else {
            break;
        }
    }
    if (digitCount == 0) return false;
    value = static_cast<double>(digits) * std::pow(10.0, exponent);
    if (negative) value = -value;
    pos = i;
    return true;
}

}  // namespace vgrbl
