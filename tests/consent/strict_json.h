// A small strict JSON checker (RFC 8259) for the documents the consent subsystem writes.
#pragma once

#include <cstddef>
#include <string>

namespace testsupport {

// A recursive-descent checker: every method advances the shared cursor at_ over what it accepts,
// and returns false at the first byte that breaks the grammar, without rewinding.
class StrictJson {
public:
    // True when `text` is exactly one JSON value (blanks around it allowed) and valid UTF-8.
    static bool isValid(const std::string& text) {
        StrictJson parser(text);
        parser.skipBlanks();
        if (!parser.value()) return false;
        parser.skipBlanks();
        // A value followed by anything other than blanks fails here; for example "{\"a\":1}}"
        // parses an object and then stops at the second brace.
        return parser.at_ == text.size();
    }

private:
    // Only a reference to the text is kept, so the text must outlive the parser; isValid keeps
    // both within one call.
    explicit StrictJson(const std::string& text) : text_(text) {}

    bool more() const { return at_ < text_.size(); }
    // 0 stands for the end of input; no branch accepts it, so a truncated text fails wherever it
    // ends.
    unsigned char peek() const { return more() ? static_cast<unsigned char>(text_[at_]) : 0; }
    bool take(char c) {
        if (!more() || peek() != static_cast<unsigned char>(c)) return false;
        ++at_;
        return true;
    }
    // compare clamps at the end of the text, so "nul" at the end differs from "null" and is
    // rejected.
    bool word(const char* w) {
        if (text_.compare(at_, std::string(w).size(), w) != 0) return false;
        at_ += std::string(w).size();
        return true;
    }
    void skipBlanks() {
        while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++at_;
    }
    static bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
    static bool isHex(unsigned char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    bool value() {
        // Nesting deeper than 64 values is rejected, which bounds the recursion.
        if (++depth_ > 64) return false;
        bool ok;
        switch (peek()) {
        case '{': ok = object(); break;
        case '[': ok = array(); break;
        case '"': ok = string(); break;
        case 't': ok = word("true"); break;
        case 'f': ok = word("false"); break;
        case 'n': ok = word("null"); break;
        // Any other first byte is tried as a number, which rejects empty input and unquoted words.
        default: ok = number(); break;
        }
        --depth_;
        return ok;
    }
    bool object() {
        take('{');
        skipBlanks();
        // After an empty object is ruled out, each member needs a string key, a colon and a value,
        // followed by '}' or ','; a comma before '}' fails because the next pass requires a
        // string.
        if (take('}')) return true;
        for (;;) {
            skipBlanks();
            if (!string()) return false;
            skipBlanks();
            if (!take(':')) return false;
            skipBlanks();
            if (!value()) return false;
            skipBlanks();
            if (take('}')) return true;
            if (!take(',')) return false;
        }
    }
    bool array() {
        take('[');
        skipBlanks();
        if (take(']')) return true;
        for (;;) {
            skipBlanks();
            if (!value()) return false;
            skipBlanks();
            if (take(']')) return true;
            if (!take(',')) return false;
        }
    }
    bool string() {
        if (!take('"')) return false;
        while (more()) {
            const unsigned char c = peek();
            if (c == '"') {
                ++at_;
                return true;
            }
            // Raw bytes below 0x20, tab and newline included, are not allowed inside a string.
            if (c < 0x20) return false;
            if (c == '\\') {
                ++at_;
                const unsigned char e = peek();
                if (e == 'u') {
                    ++at_;
                    for (int i = 0; i < 4; ++i, ++at_) {
                        if (!isHex(peek())) return false;
                    }
                    continue;
                }
                // Only these eight characters may follow a backslash, so "\x" fails here.
                if (!more() || std::string("\"\\/bfnrt").find(static_cast<char>(e)) == std::string::npos) return false;
                ++at_;
                continue;
            }
            if (c < 0x80) {
                ++at_;
                continue;
            }
            if (!utf8Sequence()) return false;
        }
        return false;
    }
    // The lead byte fixes the length: C2–DF gives 2, E0–EF gives 3 and F0–F4 gives 4, and other
    // bytes, C0, C1 and F5–FF included, fail. For example "ü" is C3 BC: the length is 2, and BC
    // lies in 80–BF, so both bytes are accepted.
    bool utf8Sequence() {
        const unsigned char lead = peek();
        std::size_t length = 0;
        unsigned char low = 0x80;  // range of the second byte: no overlong forms, surrogates or > U+10FFFF
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is rejected before any byte past the end is
        // read.
        if (text_.size() - at_ < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text_[at_ + k]);
            // Only the second byte uses the narrowed range; the later bytes must be plain
            // continuation bytes 80–BF.
            if (k == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF)) return false;
        }
        at_ += length;
        return true;
    }
    // An optional minus is followed by either a lone 0 or digits. With "01", the parser takes the
    // 0 and returns true, and then the object fails on the '1'. "-2.5e3" passes through the minus,
    // the digits, the fraction and the exponent in turn; a fraction or an exponent with no digit
    // after it fails.
    bool number() {
        take('-');
        if (take('0')) {
        } else if (isDigit(peek())) {
            while (isDigit(peek())) ++at_;
        } else {
            return false;
        }
        if (take('.')) {
            if (!isDigit(peek())) return false;
            while (isDigit(peek())) ++at_;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++at_;
            if (!take('+')) take('-');
            if (!isDigit(peek())) return false;
            while (isDigit(peek())) ++at_;
        }
        return true;
    }

    const std::string& text_;
    // The cursor into text_, shared by every parsing method; it never passes text_.size().
    std::size_t at_ = 0;
    // The current nesting depth; value raises it on entry and lowers it on return.
    int depth_ = 0;
};

}  // namespace testsupport
