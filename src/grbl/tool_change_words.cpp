/*
 * Finds and edits the tool change words of one program line. hasToolChangeWord and toolWordOf read
 * the line through readGcodeWords and find nothing in a line it rejects. withoutToolChangeWord and
 * commentOf scan the characters themselves, leaving comment text untouched; numberEnd and trimmed
 * serve them.
 */
#include "grbl/tool_change_words.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "grbl/gcode_words.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Where the number after a word letter at `at` ends and its value, blanks inside allowed as GRBL
// allows them; the value is -1 when no digit follows.
std::size_t numberEnd(std::string_view line, std::size_t at, double& value) {
    std::string digits;
    std::size_t i = at;
    // For "M 06 X1" with at 1, the scan collects "06" and stops at X (index 5); the trailing blank
    // is given back, so it returns 4 with value 6. "M." has no digit and gives -1.
    while (i < line.size() && (isBlank(line[i]) || isDigit(line[i]) || line[i] == '.')) {
        if (!isBlank(line[i])) digits += line[i];
        ++i;
    }
    while (i > at && isBlank(line[i - 1])) --i;  // blanks after the number belong to the line
    bool anyDigit = false;
    for (char c : digits) anyDigit = anyDigit || isDigit(c);
    value = anyDigit ? std::atof(digits.c_str()) : -1;
    return i;
}

std::string trimmed(std::string_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isBlank(text[first])) ++first;
    while (last > first && isBlank(text[last - 1])) --last;
    return std::string(text.substr(first, last - first));
}

}  // namespace

bool hasToolChangeWord(std::string_view line) {
    std::vector<GcodeWord> words;
    if (!readGcodeWords(line, words)) return false;
    for (const GcodeWord& word : words) {
        if (word.letter == 'M' && word.value == 6) return true;
    }
    return false;
}

std::optional<int> toolWordOf(std::string_view line) {
    std::vector<GcodeWord> words;
    if (!readGcodeWords(line, words)) return std::nullopt;
    for (const GcodeWord& word : words) {
        // Only T0 to T255 counts, and fractions are cut off: T3.7 names tool 3. A line with no
        // such T word gives nothing.
        if (word.letter == 'T' && word.value >= 0 && word.value <= 255) return static_cast<int>(std::trunc(word.value));
    }
    return std::nullopt;
}

std::string withoutToolChangeWord(std::string_view line) {
    std::string out;
    bool parenComment = false;
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        // A "(" turns the comment on and only ")" turns it off, so an unclosed comment is copied
        // to the end of the line.
        if (parenComment || c == '(') {
            parenComment = c != ')';
            out += c;
            ++i;
            continue;
        }
        if (c == ';') {
            out.append(line.substr(i));
            break;
        }
        if (c == 'M' || c == 'm') {
            double value = 0;
            const std::size_t end = numberEnd(line, i + 1, value);
            // Only the value 6 is dropped: "M60" reads as 60 and stays. For "G0 M6 X1" the blank
            // before M6 is popped because a blank follows, giving "G0 X1"; a trailing "M6" leaves
            // a blank that trimmed removes.
            if (value == 6) {
                while (!out.empty() && isBlank(out.back()) && end < line.size() && isBlank(line[end])) out.pop_back();
                i = end;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return trimmed(out);
}

// The first comment opener wins, whichever kind it is; an unclosed "(" takes the rest of the line.
std::string commentOf(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ';') return trimmed(line.substr(i + 1));
        if (line[i] == '(') {
            const std::size_t close = line.find(')', i + 1);
            return trimmed(line.substr(i + 1, (close == std::string_view::npos ? line.size() : close) - i - 1));
        }
    }
    return {};
}
