// The compatibility check of a loaded program: per kind of finding, the program lines a controller
// family would refuse as written, to be converted at send time or refused before a job.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gcode/program_conversion.h"
#include "gcode/program_line.h"

struct FindingEntry {
    int32_t lineIndex = 0;  // 0-based program line
    int32_t fileLine = 0;   // the file's own line number
    std::string detail;     // the word or reason ("G81", "M62", "Q")
};

struct CompatibilityReport {
    bool checked = false;
    ControllerDialect dialect;
    std::array<std::vector<FindingEntry>, kFindingCount> findings;

    bool empty() const;
    // Program lines that cannot be sent with these conversions in force, and the first of them from
    // line `from` on (-1 when none).
    int64_t refusedLineCount(const ConversionOptions& options) const;
    const FindingEntry* firstRefused(const ConversionOptions& options, int from = 0) const;
    // The kinds found that the conversions in force convert.
    std::vector<Finding> conversionsInForce(const ConversionOptions& options) const;
};

// Reads every line as the controller family would, in order (any thread; only the lines' texts and
// numbers are read). `stop`, when given, is looked at now and then: true ends the check early (the
// report is then not marked checked).
CompatibilityReport checkCompatibility(const std::vector<ProgramLine>& lines, const ControllerDialect& dialect,
                                       bool (*stop)(void*) = nullptr, void* stopContext = nullptr);
