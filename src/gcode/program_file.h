// Loading a G-code file: its program lines, XY extent, time estimate and size text, ready to hand over.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gcode/motion_settings.h"
#include "gcode/program_line.h"

// Everything one load produces; the client moves the members into its own.
struct LoadedProgram {
    bool opened = false;  // false when the file could not be read (or held in memory); the rest is then empty
    std::string path;
    std::vector<ProgramLine> lines;
    ProgramBounds bounds;
    double estimatedTotalSeconds = 0;
    std::map<int, std::string> toolDescriptions;  // from the program's comment lines
    bool sizeKnown = false;
    std::string sizeText;  // "%.2f MB", as formatFileSize gives it
};

// Work a load does on the freshly split lines while their time estimate runs on a second thread (the
// viewer's toolpath, say). It must only read the lines' texts: the estimate writes their times.
using ProgramLoadWork = std::function<void(const std::vector<ProgramLine>&)>;

// Reads the whole file (a regular file only), splits it skipping blank and comment lines, scans its
// extent and estimates its time on a controller with these motion settings; `alongside`, when given,
// runs on the calling thread during the estimate, which then runs on a thread of its own.
LoadedProgram loadProgramFile(const std::string& path, const MotionSettings& settings = MotionSettings(),
                              const ProgramLoadWork& alongside = nullptr);

// The file's size as "%.2f MB" (bytes / 1048576); false when the system cannot report the size.
bool formatFileSize(const std::string& path, std::string& text);
