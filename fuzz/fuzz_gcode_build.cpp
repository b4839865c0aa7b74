// Arbitrary text through the program line splitter, the time estimate and the toolpath interpreter.
#include "gcode/program_line.h"
#include "gcode/time_estimate.h"
#include "gcode/toolpath.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    ParsedProgram program = parseProgramLines(text, true, true);
    estimateProgramTime(program.lines);
    Toolpath toolpath;
    toolpath.build(program.lines, 0.1);

    // Every raw line, blank and comment lines included, with a coarser chord.
    const ParsedProgram raw = parseProgramLines(text, false, false);
    std::vector<std::string> lines;
    lines.reserve(raw.lines.size());
    for (const ProgramLine& line : raw.lines) lines.push_back(line.text);
    toolpath.reset();
    toolpath.build(lines, 1.0);
    return 0;
}
