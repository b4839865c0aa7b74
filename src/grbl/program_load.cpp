/*
 * Replaces the controller's program under stateMutex. clearForNewProgram resets the job, progress
 * and program-derived fields and moves to a new program generation. takeProgram then moves a
 * LoadedProgram's lines, bounds, tool descriptions, estimate and compatibility report in.
 * loadProgram reads the file itself while holding the lock, whereas installProgram takes a program
 * read elsewhere. Both refuse with a console line when the controller cannot load.
 */
#include <utility>

#include "app/i18n.h"
#include "gcode/program_file.h"
#include "grbl/cnc_controller.h"

void CncController::clearForNewProgram() {
    programLines.clear();
    // Every clear gives the program a new generation number; loadProgram hands that number to the
    // work done alongside the read.
    ++programGeneration;
    nextLine = 0;
    clearQueues();
    linesSent = 0;
    linesAcked = 0;
    elapsedSeconds = 0.0;
    lastJobDuration = 0.0;
    estimatedTotalSeconds = 0.0;
    endJob(false);
    jobCompleted = false;
    resetFrame();
    programBounds = ProgramBounds();
    programToolDescriptions.clear();
    programCompatibility.reset();
    estimateOverrides.clear();  // a load estimates at 100 %
}

// Cut lines named on the console one by one up to this many, the rest counted.
static constexpr int kCutLinesNamed = 5;

void CncController::takeProgram(LoadedProgram&& loaded) {
    programLines = std::move(loaded.lines);
    int cut = 0;
    for (std::size_t i = 0; i < programLines.size(); ++i) {
        ProgramLine& line = programLines[i];
        if (!line.cutAtLoad) continue;
        line.state = ProgramLineState::Error;
        line.response = formatMessage("log.line_cut_at_load", fileLineName(static_cast<int>(i)));
        // Every cut line is counted, but only the first kCutLinesNamed reach the console: with 8
        // cut lines, 5 are named and the summary after the loop reports the other 3.
        if (cut++ < kCutLinesNamed) logError(line.response);
    }
    if (cut > kCutLinesNamed) logError(formatMessage("log.lines_cut_more", std::to_string(cut - kCutLinesNamed)));
    programBounds = loaded.bounds;
    programToolDescriptions = std::move(loaded.toolDescriptions);
    estimatedTotalSeconds = loaded.estimatedTotalSeconds;
    programCompatibility = std::make_shared<const CompatibilityReport>(std::move(loaded.compatibility));
    // Each send stage sees the new program's compatibility report before any job can start.
    for (const auto& stage : sendStages) stage->noteCompatibility(*programCompatibility);
    followOverridesInEstimate();
    // The load estimated the file's lines; a height map applied makes others.
    if (stagesRewriteUnlocked()) estimateRefresher.request();
}

bool CncController::loadProgram(const std::string& path, const ProgramLoadHandOver& alongside) {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!canLoadProgramUnlocked()) {
        logReceived(tr("log.load_skipped"));
        return false;
    }
    clearForNewProgram();

    // The lambda captures alongside and generation by reference; it is only called inside
    // loadProgramFile below, while both still exist.
    const uint64_t generation = programGeneration;
    ProgramLoadWork work;
    if (alongside) work = [&](const std::vector<ProgramLine>& lines) { alongside(lines, generation); };
    LoadedProgram loaded =
        loadProgramFile(path, motionSettings, work, nullptr, connected ? dialectOf(firmwareInfo) : grbl11Dialect());
    if (!loaded.opened) {
        // A failed open moves the generation on again, so the number already given to the
        // alongside work matches no program.
        ++programGeneration;
        logError(formatMessage("log.open_file_failed", path));
        return false;
    }
    takeProgram(std::move(loaded));
    return true;
}

uint64_t CncController::installProgram(LoadedProgram&& loaded) {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!canLoadProgramUnlocked()) {
        logReceived(tr("log.load_skipped"));
        return 0;
    }
    // Different settings mean the estimate was made with other motion settings, so a new estimate
    // is requested.
    if (loaded.settings != motionSettings) estimateRefresher.request();  // read while the file loaded
    clearForNewProgram();
    takeProgram(std::move(loaded));
    return programGeneration;
}
