/*
 * Keeps the interface's record of the open program (path, line count, size text) in globals and
 * drives the two ways of opening a file. openProgramFile loads at once through the client.
 * startProgramLoad hands the work to a BackgroundProgramLoad, and finishProgramLoad, polled every
 * frame, installs the result. Both paths first check that the client can load and that the file is
 * readable, and a program taken in clears the traced frame and moves its path to the front of the
 * recent files. A finished background load waits to be installed until the client allows loading,
 * unless a cancel was asked for.
 */
#include "grbl/program_document.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/i18n.h"
#include "gcode/program_file.h"
#include "grbl/cnc_controller.h"

std::string currentProgramPath;
int programLineCount = 0;
std::string programSizeText;

RecentFiles& recentFiles() {
    static RecentFiles files;
    return files;
}

namespace {

// Readable means a regular file that an ifstream can open. The error_code overload keeps
// is_regular_file from throwing, so a missing path or a permission error simply yields false.
bool readableFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && std::ifstream(path, std::ios::binary).is_open();
}

// A new program: the frame traced for the old one no longer counts (unless it is being traced now).
void forgetFrame(CncController& client) {
    // frameState and frameAcksDone belong to the client's shared state, so they change only under
    // stateMutex.
    std::lock_guard<std::mutex> lock(client.stateMutex);
    if (client.frameState != kOperationRunning) {
        client.frameState = kOperationIdle;
        client.frameAcksDone = false;
    }
}

}  // namespace

bool openProgramFile(CncController& client, const std::string& path, RecentFiles& recent,
                     const CncController::ProgramLoadHandOver& alongside) {
    if (!client.canLoadProgram() || !readableFile(path)) return false;

    // The path is recorded before the load is tried, so it names this file even when loadProgram
    // fails. The line count is then read back from the client whatever the outcome.
    currentProgramPath = path;
    forgetFrame(client);
    const bool loaded = client.loadProgram(path, alongside);
    programLineCount = client.programLineCount();
    std::string sizeText;
    // When formatFileSize fails, the size text keeps its previous value.
    if (formatFileSize(path, sizeText)) programSizeText = sizeText;
    if (!path.empty()) recent.remember(path);
    return loaded;
}

BackgroundProgramLoad& programLoad() {
    static BackgroundProgramLoad load;
    return load;
}

bool startProgramLoad(CncController& client, BackgroundProgramLoad& load, const std::string& path,
                      std::shared_ptr<LoadSideWork> side) {
    // Only one background load runs at a time: a busy load refuses a second start rather than
    // being replaced.
    if (load.busy() || !client.canLoadProgram() || !readableFile(path)) return false;
    // The client's motion settings, change listener and dialect are handed to the load as they are
    // at its start.
    return load.start(path, client.getMotionSettings(), std::move(side), client.changeListener.load(),
                      client.getControllerDialect());
}

LoadOutcome finishProgramLoad(CncController& client, BackgroundProgramLoad& load, RecentFiles& recent) {
    // A load that ended while the pipeline was busy (a connect's greeting, a jog) waits for it to be quiet;
    // Cancel still ends it.
    if (load.finished() && !load.cancelRequested() && !client.canLoadProgram()) return LoadOutcome::None;
    // The path is copied out before take(), so the log line and the recent-files entry below do
    // not depend on the load's state once its result has been taken.
    const std::string path = load.path();
    std::optional<BackgroundProgramLoad::Result> result = load.take();
    // An empty result, for instance while the load is still running, gives None.
    if (!result) return LoadOutcome::None;
    if (result->program.cancelled) return LoadOutcome::Cancelled;
    if (!result->program.opened) {
        std::lock_guard<std::mutex> lock(client.stateMutex);
        client.logError(formatMessage("log.open_file_failed", path));
        return LoadOutcome::Failed;
    }
    // Size flag and text are copied first because installProgram consumes result->program.
    const bool sizeKnown = result->program.sizeKnown;
    const std::string sizeText = result->program.sizeText;
    const uint64_t generation = client.installProgram(std::move(result->program));
    // Generation 0 means the client refused the program; the program loaded before stays as it was
    // and no UI value changes.
    if (generation == 0) return LoadOutcome::Refused;
    forgetFrame(client);
    currentProgramPath = path;
    programLineCount = client.programLineCount();
    if (sizeKnown) programSizeText = sizeText;
    recent.remember(path);
    // The side work learns which program generation it belongs to only after the install
    // succeeded.
    if (result->side) result->side->adopt(generation);
    return LoadOutcome::Opened;
}
