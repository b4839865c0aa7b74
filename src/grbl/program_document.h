// The program as the interface knows it: the open flow, the file shown to the operator and its size.
#pragma once

#include <memory>
#include <string>

#include "gcode/recent_files.h"
#include "grbl/background_program_load.h"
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

// The open flow without waiting: the file is read, split, estimated (and `side` built) on a thread of
// its own while the program loaded before stays in the client, usable, until the new one is whole.
// The load of the run, whose progress the file card shows.
BackgroundProgramLoad& programLoad();
// Starts loading `path` in the background when the client allows loading, the file can be read and no
// other load runs; false otherwise (nothing changes).
bool startProgramLoad(CncController& client, BackgroundProgramLoad& load, const std::string& path,
                      std::shared_ptr<LoadSideWork> side = nullptr);

enum class LoadOutcome { None, Opened, Failed, Cancelled, Refused };
// Called every frame: a load that has ended is installed in the client as openProgramFile would (path,
// line count, size, recent files, then the side work adopted) as soon as the client allows loading; a
// failed one leaves a console line, and a failed, cancelled or refused one leaves the program loaded
// before as it was. None while nothing has ended or the client cannot take the program yet.
LoadOutcome finishProgramLoad(CncController& client, BackgroundProgramLoad& load, RecentFiles& recent);
