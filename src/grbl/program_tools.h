// The tools a program uses, in the order it changes to them: from its M6 lines, or from its T words
// when it has no M6 at all (CAM output that pauses with M0 and names the tool in a T word).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "gcode/program_line.h"

struct ProgramTool {
    int tool = -1;         // T number; -1 when an M6 comes before any T word
    std::string comment;   // what the program says about the tool, or empty
    int firstLine = -1;    // 0-based line where the change is made
    int fileLine = -1;     // that line's number in the file
};

// `descriptions` holds tool descriptions from the program's comment lines ("T2 D=0.8 CR=0. - drill"
// under 2), used when the change line has no comment of its own.
std::vector<ProgramTool> programTools(const std::vector<ProgramLine>& lines,
                                      const std::map<int, std::string>& descriptions = {});
