// The program as the interface knows it: the open flow, the file shown to the operator and its size.
#pragma once

#include <string>

#include "gcode/recent_files.h"
#include "grbl/cnc_controller.h"

// UI-thread values about the file last opened; an empty path means no program is loaded.
extern std::string currentProgramPath;
extern int programLineCount;
extern std::string programSizeText;

// The recent files list of the run (the file in the working directory, read on first use).
RecentFiles& recentFiles();

// Opens `path` as the program when the client allows loading and the file can be read: loads it
// into the client, takes its line count and size, and puts it at the front of the recent files.
// Returns whether the client's program was replaced. Refusals and unreadable files change nothing.
// `alongside` is handed to the client's load (the viewer builds its toolpath during the estimate).
bool openProgramFile(CncController& client, const std::string& path, RecentFiles& recent,
                     const CncController::ProgramLoadHandOver& alongside = nullptr);
