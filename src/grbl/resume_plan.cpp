#include "grbl/resume_plan.h"

#include <cmath>
#include <cstdio>

#include "app/i18n.h"
#include "grbl/job_interruption.h"

namespace {

constexpr double kMmPerInch = 25.4;
// Feed down when the program has no feed in units per minute to offer (mm/min).
constexpr double kFallbackPlungeFeed = 100.0;

std::string modalLine(const char* word, double millimetres, bool inches) {
    return std::string(word) + gcodeNumber(millimetres, inches);
}

// The feed for the move down to the line's Z: the program's own for going down, else the configured
// plunge feed or a slow default, with a warning. Never the feed in force, which is usually a cut's.
double plungeFeed(const ResumeScan& scan, const ResumeOptions& options, bool& substituted) {
    substituted = false;
    if (scan.lastPlungeFeed > 0) return scan.lastPlungeFeed;
    substituted = true;
    return options.plungeFeed && *options.plungeFeed > 0 ? *options.plungeFeed : kFallbackPlungeFeed;
}

void addWarning(ResumePlan& plan, const char* key, const std::string& argument) {
    plan.warnings.push_back(formatMessage(key, argument));
}

}  // namespace

std::string gcodeNumber(double millimetres, bool inches) {
    const double value = inches ? millimetres / kMmPerInch : millimetres;
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    std::string out = text;
    while (!out.empty() && out.back() == '0') out.pop_back();
    if (!out.empty() && out.back() == '.') out.pop_back();
    if (out == "-0") out = "0";
    return out;
}

ResumePlan planResume(const std::vector<ProgramLine>& lines, int lineIndex, const ResumeOptions& options) {
    ResumePlan plan;
    if (lineIndex < 0 || lineIndex >= static_cast<int>(lines.size())) return plan;
    plan.valid = true;
    plan.lineIndex = lineIndex;
    plan.scan = scanProgramTo(lines, lineIndex);
    const ModalSnapshot& state = plan.scan.state;
    const auto& start = plan.scan.position;
    const bool inches = state.inches;
    const std::string number = std::to_string(lines[lineIndex].number);
    std::vector<std::string>& out = plan.preamble;

    // The frame the line's coordinates are in, before anything moves.
    out.push_back("G" + std::to_string(state.plane));
    out.push_back(inches ? "G20" : "G21");
    out.push_back("G" + std::to_string(state.coordinateSystem));
    if (options.toolLengthOffset) out.push_back(modalLine("G43.1 Z", *options.toolLengthOffset, inches));
    else if (state.toolLengthOffset != 0) out.push_back(modalLine("G43.1 Z", state.toolLengthOffset, inches));
    out.push_back("G90 G94");

    // The approach: up to a safe height, across to where the line starts, spindle and coolant as the
    // program has them there, then down to the line's Z at a feed.
    plan.liftZ = options.safeZ ? options.safeZ : plan.scan.highestZ;
    if (plan.liftZ && start[2] && *start[2] > *plan.liftZ) plan.liftZ = start[2];
    const bool acrossKnown = start[0] && start[1];
    if (plan.liftZ) {
        out.push_back(modalLine("G0 Z", *plan.liftZ, inches));
        if (acrossKnown) out.push_back("G0 X" + gcodeNumber(*start[0], inches) + " Y" + gcodeNumber(*start[1], inches));
    }
    out.push_back("M" + std::to_string(state.spindle) + " S" + gcodeNumber(state.spindleSpeed, false));
    if (state.flood) out.push_back("M8");
    if (state.mist) out.push_back("M7");
    if (!state.flood && !state.mist) out.push_back("M9");
    // A spindle just started needs time to reach its speed before it cuts; a laser does not.
    const bool spindleStarted = state.spindle == 3 || state.spindle == 4;
    if (spindleStarted && !options.laserMode && options.spinUpSeconds > 0) {
        out.push_back("G4 P" + gcodeNumber(options.spinUpSeconds, false));
    }
    std::string substitutedFeed;  // the feed down's feed when it is not the one in force
    if (plan.liftZ && acrossKnown && start[2]) {
        bool substituted = false;
        const double feed = plungeFeed(plan.scan, options, substituted);
        out.push_back(modalLine("G1 Z", *start[2], inches) + " F" + gcodeNumber(feed, inches));
        if (substituted) substitutedFeed = gcodeNumber(feed, inches) + (inches ? " in/min" : " mm/min");
    }

    // The rest of the modal state, now that the approach is done.
    out.push_back("G91.1");  // GRBL knows only incremental arc centres
    if (state.incremental) out.push_back("G91");
    const int tool = options.tool ? *options.tool : state.tool;
    if (tool > 0) out.push_back("T" + std::to_string(tool));
    // Feed mode, motion mode and feed come last, in one line: under G93 every line without F clears
    // the feed; GRBL takes G1 only with a feed, and under G93 only with F in the same line. F is always
    // given, F0 included: it puts back a feed the program has not set yet, which the feed down would
    // otherwise leave behind. An arc or probe mode cannot be set without a move, nor G1 without a feed
    // (the feed down, when there is one, has left G1 in force).
    std::string modes = state.inverseTime ? "G93" : "G94";
    const bool restorable = state.motion == 0 || state.motion == 80 || (state.motion == 1 && state.feed > 0);
    if (restorable) modes += " G" + std::to_string(state.motion);
    out.push_back(modes + " F" + gcodeNumber(state.feed, inches && !state.inverseTime));

    // What the operator must know before confirming.
    plan.warnings.push_back(tr("resume.warn_work_zero"));
    if (lineIndex > 0) addWarning(plan, "resume.warn_planned_not_cut", number);
    if (!plan.liftZ) addWarning(plan, "resume.warn_no_safe_height", number);
    else if (!acrossKnown) addWarning(plan, "resume.warn_xy_unknown", number);
    else if (!start[2]) addWarning(plan, "resume.warn_z_unknown", number);
    if (!substitutedFeed.empty()) addWarning(plan, "resume.warn_plunge_feed", substitutedFeed);
    if (plan.scan.lineContinuesMotion) addWarning(plan, "resume.warn_modal_motion", number);
    if (plan.scan.coordinateOffsetInForce) plan.warnings.push_back(tr("resume.warn_coordinate_offset"));
    // An interrupted job: the controller may hold or have run any line sent and never confirmed.
    plan.mayRunTwice = unconfirmedLinesFrom(lines, lineIndex, kMaxUnconfirmedShown);
    if (!plan.mayRunTwice.empty()) {
        const int first = plan.mayRunTwice.front() + 1;
        const int last = plan.mayRunTwice.back() + 1;
        addWarning(plan, "resume.warn_may_run_twice",
                   first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last));
    }
    if (plan.scan.toolInSpindle) {
        const int spindleTool = *plan.scan.toolInSpindle;
        addWarning(plan, "tool_change.resume_tool", spindleTool >= 0 ? "T" + std::to_string(spindleTool) : "?");
        if (options.toolLengthOffset) {
            addWarning(plan, "tool_change.resume_offset", gcodeNumber(*options.toolLengthOffset, false) + " mm");
        }
    }
    return plan;
}
