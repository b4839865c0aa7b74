// A G-code line read the way GRBL reads it: blanks, comments and block deletes dropped, letters upper-cased, then letter-number words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct GcodeWord {
    char letter = 0;  // 'A'..'Z'
    double value = 0;
};

// The line as GRBL's line buffer holds it: no blanks or control characters, no "(...)" or ";..."
// comments, no "/", letters upper-cased.
std::string grblLineText(std::string_view line);

// The words of a line; false when GRBL would refuse it as unreadable (a character that is not a letter
// where a word starts, or a letter without a number). A "$" system command is not G-code: false.
bool readGcodeWords(std::string_view line, std::vector<GcodeWord>& words);

// The seconds a "G4 P..." line dwells, 0 for every other line.
double dwellSecondsOf(std::string_view line);
