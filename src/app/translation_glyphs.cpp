/*
 * Decodes UTF-8 text into Unicode code points and gathers the distinct code points used by the
 * translation strings. decodeUtf8 reads the sequence length from each lead byte and checks the
 * continuation bytes. It turns any bad sequence into U+FFFD and moves on by a single byte.
 * codepointsOfTranslations runs it over every non-null text in every row of kTranslationTable,
 * then sorts the result and drops duplicates.
 */
#include "app/translation_glyphs.h"

#include <algorithm>

#include "app/i18n.h"

namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::vector<std::uint32_t> decodeUtf8(std::string_view text) {
    std::vector<std::uint32_t> out;
    // Each step uses at least one byte and emits exactly one value, so the output never holds more
    // code points than the text has bytes.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // Sequence length, payload bits of the lead byte, and the smallest code point that needs
        // this length (anything below is an overlong form).
        std::size_t length = 0;
        std::uint32_t codepoint = 0;
        std::uint32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            codepoint = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            codepoint = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            codepoint = lead & 0x07;
            minimum = 0x10000;
        }
        // A length of 0 means the lead byte is a stray continuation byte (0x80 to 0xBF) or 0xF8 to
        // 0xFF. The bounds check catches a sequence cut off by the end of the text.
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const unsigned char byte = static_cast<unsigned char>(text[i + k]);
            valid = isContinuation(byte);
            // Example: E2 82 AC has lead 0xE2, so length 3 and payload 0x2. Then (0x2 << 6) | 0x02
            // = 0x82, then (0x82 << 6) | 0x2C = 0x20AC, which is at least 0x800 and is accepted.
            codepoint = (codepoint << 6) | (byte & 0x3F);
        }
        const bool surrogate = codepoint >= 0xD800 && codepoint <= 0xDFFF;
        valid = valid && codepoint >= minimum && codepoint <= 0x10FFFF && !surrogate;
        if (valid) {
            out.push_back(codepoint);
            i += length;
        } else {
            out.push_back(kReplacement);
            // Skipping only the lead byte lets a valid byte inside a broken sequence decode again:
            // C3 41 yields U+FFFD and then 'A'.
            ++i;
        }
    }
    return out;
}

std::vector<std::uint32_t> codepointsOfTranslations() {
    std::vector<std::uint32_t> codepoints;
    for (std::size_t row = 0; row < kTranslationRowCount; ++row) {
        for (const char* text : kTranslationTable[row].text) {
            // A null text adds no code points.
            if (text == nullptr) continue;
            const std::vector<std::uint32_t> decoded = decodeUtf8(text);
            codepoints.insert(codepoints.end(), decoded.begin(), decoded.end());
        }
    }
    // std::unique only drops adjacent repeats, so the sort must come first for every duplicate to
    // go.
    std::sort(codepoints.begin(), codepoints.end());
    codepoints.erase(std::unique(codepoints.begin(), codepoints.end()), codepoints.end());
    return codepoints;
}
