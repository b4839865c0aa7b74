// The lines a program keeps from its text, and the quick XY extent scan that follows them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "gcode/program_line.h"

// The text without the byte-order mark some editors put at the start of UTF-8 files: it is not part of
// the first line, and sent to the controller it would spoil that line.
inline std::string_view withoutByteOrderMark(std::string_view text) {
    constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) text.remove_prefix(kUtf8ByteOrderMark.size());
    return text;
}

// Calls keep(begin, end, fileLine) for each line the program keeps: split on "\n", one trailing CR and
// the leading blanks and tabs removed, blank and comment lines skipped when asked. `fileLine` counts
// every line of the text from `firstFileLine`.
template <class Keep>
void forEachNumberedLine(std::string_view text, bool skipBlank, bool skipComments, int32_t firstFileLine, Keep&& keep) {
    const char* p = text.data();
    const char* const end = p + text.size();
    int64_t fileLine = int64_t(firstFileLine) - 1;
    while (p < end) {
        ++fileLine;
        const void* newline = std::memchr(p, '\n', size_t(end - p));
        const char* lineEnd = newline ? static_cast<const char*>(newline) : end;
        const char* next = newline ? lineEnd + 1 : end;
        if (lineEnd > p && lineEnd[-1] == '\r') --lineEnd;
        while (p < lineEnd && (*p == ' ' || *p == '\t')) ++p;
        const bool skip = (skipBlank && p == lineEnd) ||
                          (skipComments && p < lineEnd && (*p == '%' || *p == '(' || *p == ';'));
        if (!skip) keep(p, lineEnd, int32_t(fileLine < INT32_MAX ? fileLine : INT32_MAX));
        p = next;
    }
}

// Keeps a program line's text, cut at kMaxProgramLineBytes; false when it had to be cut.
inline bool assignProgramLineText(ProgramLine& line, const char* begin, const char* end) {
    const size_t length = size_t(end - begin);
    line.text.assign(begin, length < kMaxProgramLineBytes ? length : kMaxProgramLineBytes);
    line.cutAtLoad = length > kMaxProgramLineBytes;
    return !line.cutAtLoad;
}

// The same without the file's line numbers: keep(begin, end).
template <class Keep>
void forEachKeptLine(std::string_view text, bool skipBlank, bool skipComments, Keep&& keep) {
    forEachNumberedLine(text, skipBlank, skipComments, 1,
                        [&](const char* begin, const char* end, int32_t) { keep(begin, end); });
}

// Follows the distance mode and the first X and Y of each kept line, as the operator's size display needs.
struct ExtentScan {
    bool relative = false;
    float x = 0, y = 0;
    ProgramBounds bounds;

    void scan(const char* begin, const char* end);
};
