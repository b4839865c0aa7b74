// Loading a program file on a thread of its own, with its progress and a Cancel, so the window never waits for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gcode/motion_settings.h"
#include "gcode/program_file.h"

// Work a background load does beside the program itself (the viewer's toolpath, say).
class LoadSideWork {
public:
    virtual ~LoadSideWork() = default;
    // On the load's thread, while the estimate runs on another: only the lines' texts may be read.
    virtual void build(const std::vector<ProgramLine>& lines) = 0;
    // On the thread that installed the program in the client, as `generation`.
    virtual void adopt(uint64_t generation) = 0;
};

class BackgroundProgramLoad {
public:
    BackgroundProgramLoad() = default;
    ~BackgroundProgramLoad();  // cancels a load under way and waits for its thread
    BackgroundProgramLoad(const BackgroundProgramLoad&) = delete;
    BackgroundProgramLoad& operator=(const BackgroundProgramLoad&) = delete;

    // Starts loading `path` with a time estimate for these settings; false while a load is under way or
    // its result not yet taken. `ended`, when given, is called on the load's thread as it ends (to wake
    // a screen that sleeps between frames).
    // The lines are checked against `dialect` (the controller the program is for).
    bool start(const std::string& path, const MotionSettings& settings, std::shared_ptr<LoadSideWork> side = nullptr,
               void (*ended)() = nullptr, const ControllerDialect& dialect = grbl11Dialect());
    // A load was started and its result not yet taken.
    bool busy() const { return thread_.joinable(); }
    bool finished() const { return busy() && finished_; }
    const std::string& path() const { return path_; }
    // From 0 to 1.
    double progress() const { return control_ ? control_->progress() : 0.0; }
    // Calls the load off, even one that has just finished: take() then gives a result marked cancelled.
    void cancel();
    bool cancelRequested() const { return control_ && control_->cancelled(); }

    // Once the load has ended: its result and the side work, and the loader is free again.
    struct Result {
        LoadedProgram program;
        std::shared_ptr<LoadSideWork> side;
    };
    std::optional<Result> take();

private:
    std::thread thread_;
    std::unique_ptr<LoadControl> control_;
    std::atomic<bool> finished_{false};
    std::string path_;
    Result result_;
};
