// A G-code line split into its words the way GRBL reads it (blanks, comments and block deletes
// dropped, letters upper-cased), keeping each word's number as written so that a line can be rebuilt.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct LineWord {
    char letter = 0;
    double value = 0;
    uint16_t begin = 0, end = 0;  // the number's text in GcodeLineWords::text
    int tenths() const;           // the value times ten, rounded: G61.1 -> 611
};

struct GcodeLineWords {
    static constexpr int kMaxWords = 40;
    std::string text;  // the line as GRBL's line buffer holds it
    std::array<LineWord, kMaxWords> words;
    int count = 0;
    bool parameter = false;   // a '#'
    bool expression = false;  // a '['
    bool unreadable = false;  // a character where a word starts, a letter without a number, or too many words

    // Reads `line` into these words (the buffer is reused from line to line).
    void read(std::string_view line);
    const LineWord* find(char letter) const;
    bool has(char letter) const { return find(letter) != nullptr; }
    // The word as written, "X-1.5".
    std::string wordText(const LineWord& word) const;
};
