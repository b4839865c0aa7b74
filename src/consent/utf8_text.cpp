/*
 * Walks the text one sequence at a time: the lead byte fixes the sequence length and the allowed
 * range of the second byte, and every later byte must be a continuation byte from 0x80 to 0xBF.
 */
#include "consent/utf8_text.h"

bool isValidUtf8(const std::string& text) {
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        unsigned char low = 0x80;  // allowed range of the second byte
        unsigned char high = 0xBF;
        // Leads 0xC0 and 0xC1 could only encode overlong ASCII, so they fall with 0xF5 and above,
        // and with stray continuation bytes, to the rejection below.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // no overlong forms
            if (lead == 0xED) high = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;   // no overlong forms
            if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails; a lone 0xE2 as the last byte leaves 1
        // byte where 3 are needed.
        if (size - i < length) return false;
        const unsigned char second = static_cast<unsigned char>(text[i + 1]);
        // Example: E0 80 80, an overlong NUL, fails here since 0x80 is below the 0xA0 floor.
        if (second < low || second > high) return false;
        for (std::size_t k = 2; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if (next < 0x80 || next > 0xBF) return false;
        }
        i += length;
    }
    return true;
}
