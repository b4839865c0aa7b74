// Locale-free reading of decimal numbers from G-code text, rounded like the C library's conversion.
#pragma once

#include <cstdint>

// How a number was read.
struct DecimalNumber {
    double value = 0;        // ±inf when the text overflows a double, ±0 when it underflows
    const char* end;         // first character after the number; the start when nothing was read
    bool read = false;       // at least one digit (a lone "." is not a number)
};

// Reads [+-] then digits with at most one '.' that counts ("1.2.3" reads 1.2), no exponent, no blanks.
DecimalNumber readWordNumber(const char* begin, const char* end);

// Reads blanks (" \t\n\v\f\r"), [+-], digits with one '.', and an optional exponent e[+-]digits.
DecimalNumber readDecimalFloat(const char* begin, const char* end);
