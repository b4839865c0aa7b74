/*
 * Normalises a G-code line into the text GRBL's line buffer would hold and splits it into
 * letter-number words; dwellSecondsOf builds on those words to read a G4 pause.
 */
#include "grbl/gcode_words.h"

#include <cmath>

#include "gcode/decimal_number.h"

// The line as GRBL's line buffer holds it, written into `text`.
static void assembleGrblLine(std::string_view line, std::string& text) {
    text.clear();
    bool parenComment = false;
    // Example: "g1 x1.5 (move) ;end" becomes "G1X1.5". A "(" with no ")" drops the rest of the
    // line; bytes at or below space are dropped, but bytes above 0x7F are kept.
    for (const char c : line) {
        if (parenComment) {
            if (c == ')') parenComment = false;
            continue;
        }
        if (c == ';') break;
        if (c == '(') {
            parenComment = true;
            continue;
        }
        if (static_cast<unsigned char>(c) <= ' ' || c == '/') continue;
        text += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
}

std::string grblLineText(std::string_view line) {
    std::string text;
    assembleGrblLine(line, text);
    return text;
}

bool readGcodeWords(std::string_view line, std::vector<GcodeWord>& words) {
    words.clear();
    // thread_local keeps the buffer's capacity between calls on one thread without sharing it
    // between threads.
    thread_local std::string text;  // reused: a program is read line by line
    assembleGrblLine(line, text);
    if (!text.empty() && text[0] == '$') return false;
    const char* at = text.data();
    const char* end = at + text.size();
    while (at < end) {
        const char letter = *at++;
        if (letter < 'A' || letter > 'Z') return false;
        const DecimalNumber number = readWordNumber(at, end);
        // A letter with nothing readable after it, as in "G1X", fails the whole line, as does a
        // non-finite value.
        if (!number.read || !std::isfinite(number.value)) return false;
        words.push_back({letter, number.value});
        at = number.end;
    }
    return true;
}

double dwellSecondsOf(std::string_view line) {
    std::vector<GcodeWord> words;
    if (!readGcodeWords(line, words)) return 0;
    bool dwell = false;
    double seconds = 0;
    for (const GcodeWord& word : words) {
        // Word order does not matter ("P2 G4" dwells 2 s), the last P counts, and G4 must equal 4
        // exactly.
        if (word.letter == 'G' && word.value == 4) dwell = true;
        if (word.letter == 'P') seconds = word.value;
    }
    return dwell && seconds > 0 ? seconds : 0;
}
