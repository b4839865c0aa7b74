// Reads a program line as GRBL does: blanks, control characters, block-delete marks and comments
// dropped (also inside numbers), letters upper-cased, and each word a letter with a number.
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>

namespace grblwords {

// The line's significant characters, one at a time.
class Reader {
public:
    explicit Reader(std::string_view line) : p_(line.data()), end_(line.data() + line.size()) {}

    // The next significant character without taking it; 0 at the end of the line.
    char peek() {
        if (p_ < end_ && !comment_) {
            const char c = *p_;
            if (c > ' ' && c != '/' && c != '(' && c != ';') return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
        }
        return skipToSignificant();
    }
    void take() { ++p_; }

private:
    char skipToSignificant() {
        while (p_ < end_) {
            const char c = *p_;
            if (comment_) {
                if (c == ')') comment_ = false;
            } else if (c == '(') {
                comment_ = true;
            } else if (c == ';') {
                p_ = end_;
                break;
            } else if (c > ' ' && c != '/') {
                return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
            }
            ++p_;
        }
        return 0;
    }

    const char* p_;
    const char* end_;
    bool comment_ = false;
};

// A signed decimal number without exponent at the reader, or false when no digit follows.
inline bool readNumber(Reader& reader, double& value) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    bool negative = false;
    char c = reader.peek();
    if (c == '-' || c == '+') {
        negative = c == '-';
        reader.take();
        c = reader.peek();
    }
    uint64_t mantissa = 0;
    int exponent = 0;
    bool any = false, dot = false;
    for (;; c = reader.peek()) {
        const unsigned digit = unsigned(c - '0');
        if (digit <= 9) {
            any = true;
            if (mantissa < 100000000000000000ull) {
                mantissa = mantissa * 10 + digit;
                exponent -= dot;
            } else if (!dot) {
                ++exponent;  // digits past the 17th only scale
            }
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            break;
        }
        reader.take();
    }
    if (!any) return false;
    double magnitude = double(mantissa);
    if (exponent >= -22 && exponent <= 22) magnitude = exponent < 0 ? magnitude / kPowers[-exponent] : magnitude * kPowers[exponent];
    else magnitude *= std::pow(10.0, exponent);
    value = negative ? -magnitude : magnitude;
    return true;
}

// Calls `word(letter, value)` for each word of the line. Returns false at the first thing GRBL would
// refuse: a word that does not start with a letter, or a letter without a number.
template <class OnWord>
bool readWords(std::string_view line, OnWord&& word) {
    Reader reader(line);
    for (char letter = reader.peek(); letter != 0; letter = reader.peek()) {
        if (letter < 'A' || letter > 'Z') return false;
        reader.take();
        double value = 0;
        if (!readNumber(reader, value)) return false;
        if (!word(letter, value)) return false;
    }
    return true;
}

}  // namespace grblwords
