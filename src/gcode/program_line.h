// The lines of a loaded G-code program and the splitter that makes them, with its quick XY extent scan.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Where a program line is in the job. The texts are the table's literals ("Pending", ...).
// Unconfirmed: sent, and the job was interrupted before its answer came; the controller may or may
// not have received and run it.
enum class ProgramLineState : uint8_t { Pending, Sent, Processed, Error, Unconfirmed };

// "Pending", "Sent", "Processed", "Error" or "Unconfirmed".
const char* programLineStateText(ProgramLineState state);

// Longer lines are cut here as they are loaded: far above any controller's line buffer (GRBL keeps 79
// characters), and short enough that no view measures or copies more than this of a line.
constexpr size_t kMaxProgramLineBytes = 4096;

struct ProgramLine {
    int32_t number = 0;  // the file's own 1-based line number (blank and comment lines counted)
    ProgramLineState state = ProgramLineState::Pending;
    bool cutAtLoad = false;  // the file's line was longer than kMaxProgramLineBytes: `text` is its start
    std::string text;      // as sent: one trailing CR and the leading blanks and tabs removed
    std::string response;  // the controller's answer
    double cumulativeSeconds = 0;  // estimated time from the job start until the controller answers this line
};

// XY extent of the program in file units, from the quick scan.
struct ProgramBounds {
    bool valid = false;
    float minX = 999999, maxX = -999999;
    float minY = 999999, maxY = -999999;
};

struct ParsedProgram {
    std::vector<ProgramLine> lines;
    ProgramBounds bounds;
};

// Told now and then how many bytes of the text are split; returning false stops the split (the result
// is then incomplete and to be thrown away).
using SplitProgress = bool (*)(void* context, size_t bytesDone);

// Splits text into program lines (on "\n"), skipping empty lines and lines that start with '%', '('
// or ';' when asked, and scans the first X and Y of every kept line for the XY extent.
ParsedProgram parseProgramLines(std::string_view text, bool skipBlank, bool skipComments,
                                SplitProgress progress = nullptr, void* progressContext = nullptr);
