/*
 * Runs one program load on its own thread and hands back the result once. start launches the
 * thread with a fresh LoadControl. cancel signals that control, and take joins the finished thread
 * and resets the loader for the next start.
 */
#include "grbl/background_program_load.h"

#include <exception>
#include <utility>

BackgroundProgramLoad::~BackgroundProgramLoad() {
    cancel();
    if (thread_.joinable()) thread_.join();
}

bool BackgroundProgramLoad::start(const std::string& path, const MotionSettings& settings,
                                  std::shared_ptr<LoadSideWork> side, void (*ended)(), const ControllerDialect& dialect) {
    // A finished but untaken load still counts as busy, so its result cannot be overwritten.
    if (busy()) return false;
    control_ = std::make_unique<LoadControl>();
    finished_ = false;
    path_ = path;
    result_ = Result();
    result_.side = std::move(side);
    LoadControl* control = control_.get();
    LoadSideWork* sideWork = result_.side.get();
    // path, settings and dialect are captured by value, so the caller's arguments may go away once
    // start returns.
    thread_ = std::thread([this, path, settings, control, sideWork, ended, dialect] {
        ProgramLoadWork alongside;
        if (sideWork) alongside = [sideWork](const std::vector<ProgramLine>& lines) { sideWork->build(lines); };
        try {
            result_.program = loadProgramFile(path, settings, alongside, control, dialect);
        } catch (const std::exception&) {
            result_.program = LoadedProgram();  // a failure of the side work: the load counts as failed
        }
        // Set only after result_ is written, so a take() that sees it reads a complete result.
        finished_ = true;
        if (ended) ended();
    });
    return true;
}

void BackgroundProgramLoad::cancel() {
    if (control_) control_->cancel();
}

std::optional<BackgroundProgramLoad::Result> BackgroundProgramLoad::take() {
    if (!finished()) return std::nullopt;
    thread_.join();
    // A cancel arriving after the load ended still replaces the result with an empty, cancelled
    // one.
    if (control_->cancelled()) {
        result_.program = LoadedProgram();
        result_.program.cancelled = true;
    }
    Result result = std::move(result_);
    result_ = Result();
    control_.reset();
    return result;
}
