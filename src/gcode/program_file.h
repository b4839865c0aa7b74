// Loading a G-code file: its program lines, XY extent, time estimate and size text, ready to hand over.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gcode/compatibility_report.h"
#include "gcode/controller_dialect.h"
#include "gcode/motion_settings.h"
#include "gcode/program_line.h"

// Everything one load produces; the client moves the members into its own.
struct LoadedProgram {
    bool opened = false;  // false when the file could not be read (or held in memory); the rest is then empty
    bool cancelled = false;  // the load was called off (opened is false too)
    std::string path;
    std::vector<ProgramLine> lines;
    ProgramBounds bounds;
    double estimatedTotalSeconds = 0;
    std::map<int, std::string> toolDescriptions;  // from the program's comment lines
    MotionSettings settings;  // the estimate's
    CompatibilityReport compatibility;  // what the controller family the load was for would refuse
    bool sizeKnown = false;
    std::string sizeText;  // "%.2f MB", as formatFileSize gives it
};

// Work a load does on the freshly split lines while their time estimate runs on a second thread (the
// viewer's toolpath, say). It must only read the lines' texts: the estimate writes their times.
using ProgramLoadWork = std::function<void(const std::vector<ProgramLine>&)>;

// How far a load running on another thread has come, and the way to call it off. Any thread.
class LoadControl {
public:
    static constexpr uint32_t kWhole = 10000;  // progress when done

    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }
    // From 0 to 1: reading, splitting and estimating in turn.
    double progress() const { return double(progress_.load()) / kWhole; }
    void report(double fraction) { progress_ = uint32_t(fraction * kWhole); }

private:
    std::atomic<bool> cancelled_{false};
    std::atomic<uint32_t> progress_{0};
};

// Reads the whole file (a regular file only), splits it skipping blank and comment lines, scans its
// extent and estimates its time on a controller with these motion settings; `alongside`, when given,
// runs on the calling thread during the estimate, which then runs on a thread of its own. With a
// `control`, the load reports its progress there and stops soon after it is cancelled (the result then
// has `cancelled` set and nothing else). The lines are checked against `dialect` on the calling thread
// while the estimate runs (not at all without one).
LoadedProgram loadProgramFile(const std::string& path, const MotionSettings& settings = MotionSettings(),
                              const ProgramLoadWork& alongside = nullptr, LoadControl* control = nullptr,
                              const std::optional<ControllerDialect>& dialect = grbl11Dialect());

// The file's size as "%.2f MB" (bytes / 1048576); false when the system cannot report the size.
bool formatFileSize(const std::string& path, std::string& text);
