/*
 * Turns program text into numbered ProgramLine records and a rough XY extent taken from the first
 * X and first Y word of each kept line. parseProgramLines counts the newline-separated lines to
 * size the vector once, then makes the records on the calling thread while, for texts of 1 MiB or
 * more, a second thread runs the extent scan over the same kept lines. ExtentScan carries the
 * position and the G90/G91 mode from one line to the next, so it must see the lines in file order.
 */
#include "gcode/program_line.h"

#include "gcode/decimal_number.h"
#include "gcode/huge_pages.h"
#include "gcode/kept_lines.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>

namespace {

// Only ASCII a to z are changed, whatever the locale.
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// The value after the letter at `letter`, when it reads as a float in range.
bool readAxisValue(const char* letter, const char* end, float& value) {
    // Rejects NaN and values beyond FLT_MAX, nonzero values below FLT_MIN (so 1e-50 fails), and a
    // zero read from digits holding a nonzero one, as in 1e-400, whose double underflowed; the
    // digit check stops at the exponent, so 0e5 still reads as zero.
    const DecimalNumber number = readDecimalFloat(letter + 1, end);
    if (!number.read) return false;
    const double magnitude = std::fabs(number.value);
    if (!(magnitude <= FLT_MAX)) return false;
    if (magnitude != 0 && magnitude < FLT_MIN) return false;
    if (magnitude == 0) {
        // A zero from digits that are not all zero underflowed.
        for (const char* p = letter + 1; p < number.end && *p != 'e' && *p != 'E'; ++p) {
            if (*p >= '1' && *p <= '9') return false;
        }
    }
    value = float(number.value);
    return true;
}

}  // namespace

void ExtentScan::scan(const char* begin, const char* end) {
    const char* firstX = nullptr;
    const char* firstY = nullptr;
    bool has90 = false, has91 = false;
    for (const char* p = begin; p < end; ++p) {
        const char c = upperAscii(*p);
        if (c == 'X') {
            if (!firstX) firstX = p;
        } else if (c == 'Y') {
            if (!firstY) firstY = p;
        } else if (c == 'G' && end - p >= 3 && p[1] == '9') {
            if (p[2] == '0') has90 = true;
            else if (p[2] == '1') has91 = true;
        }
    }
    // G90 wins when both words appear on one line; with neither, the mode of earlier lines stays.
    // The mode chosen here already applies to this line's own X and Y.
    if (has90) relative = false;
    else if (has91) relative = true;

    float value = 0;
    bool moved = false;
    if (firstX && readAxisValue(firstX, end, value)) {
        // In relative mode values add up: after G91, X5 on two lines gives x 5, then 10.
        x = relative ? x + value : value;
        moved = true;
    }
    if (firstY && readAxisValue(firstY, end, value)) {
        y = relative ? y + value : value;
        moved = true;
    }
    // A line with no readable X or Y leaves the bounds alone; a line with only Y still widens X to
    // the current x.
    if (!moved) return;
    bounds.minX = std::min(bounds.minX, x);
    bounds.maxX = std::max(bounds.maxX, x);
    bounds.minY = std::min(bounds.minY, y);
    bounds.maxY = std::max(bounds.maxY, y);
    bounds.valid = true;
}

const char* programLineStateText(ProgramLineState state) {
    switch (state) {
    case ProgramLineState::Pending: return "Pending";
    case ProgramLineState::Sent: return "Sent";
    case ProgramLineState::Processed: return "Processed";
    case ProgramLineState::Error: return "Error";
    case ProgramLineState::Unconfirmed: return "Unconfirmed";
    }
    // Reached only for a value outside the enumerators.
    return "Pending";
}

namespace {

constexpr size_t kExtentThreadBytes = size_t(1) << 20;  // below this a second thread costs more than it saves

}  // namespace

ParsedProgram parseProgramLines(std::string_view text, bool skipBlank, bool skipComments, SplitProgress progress,
                                void* progressContext) {
    text = withoutByteOrderMark(text);
    ParsedProgram program;

    // Counts every line, blank and comment ones too, so the reservation is an upper bound: "a\nb"
    // and "a\nb\n" both give 2.
    size_t lineCount = 0;
    for (const char* q = text.data(), *end = q + text.size(); q < end;) {
        const void* newline = std::memchr(q, '\n', size_t(end - q));
        ++lineCount;
        q = newline ? static_cast<const char*>(newline) + 1 : end;
    }
    program.lines.reserve(lineCount);
    adviseHugePages(program.lines.data(), lineCount * sizeof(ProgramLine));

    // The extent follows the lines in order but needs nothing of the line records: a large file has it
    // scanned on a second thread while this one makes the records.
    ExtentScan extent;
    const auto scanExtent = [&] {
        forEachKeptLine(text, skipBlank, skipComments, [&](const char* begin, const char* end) { extent.scan(begin, end); });
    };
    // Stays empty for small texts or when no thread can be started; the scan then runs here after
    // the records.
    std::thread extentThread;
    if (text.size() >= kExtentThreadBytes) {
        try {
            extentThread = std::thread(scanExtent);
        } catch (const std::system_error&) {
            // no thread to be had: scanned after the records
        }
    }
    int32_t number = 0;
    bool stopped = false;
    try {
        forEachNumberedLine(text, skipBlank, skipComments, 1, [&](const char* begin, const char* end, int32_t fileLine) {
            // Once the callback asks to stop, the remaining lines are still visited but make no
            // records.
            if (stopped) return;
            ProgramLine& line = program.lines.emplace_back();
            line.number = fileLine;
            ++number;
            assignProgramLineText(line, begin, end);
            // Every 65536th record (number & 0xFFFF == 0) reports the byte offset just past that
            // line; a false answer stops the split.
            if (progress && (number & 0xFFFF) == 0 && !progress(progressContext, size_t(end - text.data()))) {
                stopped = true;
            }
        });
    } catch (...) {
        // The thread uses this frame's locals, and destroying a joinable std::thread terminates
        // the program, so it is joined before the exception leaves.
        if (extentThread.joinable()) extentThread.join();
        throw;
    }
    if (extentThread.joinable()) extentThread.join();
    else scanExtent();
    // The extent scan never looks at stopped, so after a stop it still covers the whole text.
    program.bounds = extent.bounds;
    return program;
}
