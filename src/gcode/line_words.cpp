/*
 * Reduces a G-code line to the compact upper-case text GRBL keeps, then cuts that text into
 * letter-and-number words whose numbers are located by offsets into it. read() clears the previous
 * line's text, words and flags first, so words, offsets and wordText() belong to the latest line
 * only.
 */
#include "gcode/line_words.h"

#include <cmath>

#include "gcode/decimal_number.h"

int LineWord::tenths() const { return int(std::lround(value * 10)); }

void GcodeLineWords::read(std::string_view line) {
    text.clear();
    count = 0;
    parameter = expression = unreadable = false;
    bool comment = false;
    // For "g1 x1.5 (cut) ;end" the text becomes "G1X1.5"; an unclosed '(' drops the rest of the
    // line.
    for (const char c : line) {
        if (comment) {
            if (c == ')') comment = false;
            continue;
        }
        if (c == ';') break;
        if (c == '(') {
            comment = true;
            continue;
        }
        if (static_cast<unsigned char>(c) <= ' ' || c == '/') continue;
        if (c == '#') parameter = true;
        if (c == '[') expression = true;
        text += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    // A '#' or '[' line keeps its text but gets no words; offsets are stored as uint16_t, so
    // longer text is not split either.
    if (parameter || expression || text.size() > 0xFFFF) return;
    const char* const start = text.data();
    const char* at = start;
    const char* const end = start + text.size();
    while (at < end) {
        const char letter = *at++;
        if (letter < 'A' || letter > 'Z' || count == kMaxWords) {
            unreadable = true;
            return;
        }
        const DecimalNumber number = readWordNumber(at, end);
        if (!number.read || !std::isfinite(number.value)) {
            unreadable = true;
            return;
        }
        LineWord& word = words[count++];
        word.letter = letter;
        word.value = number.value;
        word.begin = uint16_t(at - start);
        word.end = uint16_t(number.end - start);
        at = number.end;
    }
}

const LineWord* GcodeLineWords::find(char letter) const {
    for (int i = 0; i < count; ++i) {
        if (words[i].letter == letter) return &words[i];
    }
    return nullptr;
}

std::string GcodeLineWords::wordText(const LineWord& word) const {
    return word.letter + text.substr(word.begin, word.end - word.begin);
}
