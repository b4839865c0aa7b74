/*
 * Drives the probing of a height map one step at a time: each call to next takes the controller's
 * feedback on the lines last sent and returns the next lines to send, or a finished step. Points
 * are visited in a serpentine order; each gets a fast G38.3 seek and, after contact, a slow G38.2
 * touch whose machine Z minus the work offset's Z is stored. phase_ carries the state between
 * calls. pause, resume and cancel only set flags under the shared mutex, which next reads between
 * points, and progress and map return copies taken under it.
 */
#include "machine/height_map_probe.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "app/i18n.h"

namespace {

constexpr int kTriesPerPoint = 3;  // at the point, then beside it in X, then in Y

// Three decimals, so each coordinate sent is in whole micrometres.
std::string fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// A step with only its kind set and no lines to send.
InterludeStep finished(InterludeStep::Kind kind) {
    InterludeStep step;
    step.kind = kind;
    return step;
}

}  // namespace

std::string heightMapProbeSettingsProblem(const HeightMapProbeSettings& settings) {
    // NaN would pass the comparisons below, since every comparison with it is false, so finiteness
    // is checked first.
    for (double value : {settings.clearance, settings.depth, settings.fastFeed, settings.slowFeed, settings.backOff,
                         settings.retryOffset}) {
        if (!std::isfinite(value)) return "height_map.bad_settings";
    }
    // An empty result means the settings can be used; a zero retryOffset is allowed and turns
    // retries off.
    if (settings.clearance <= 0 || settings.depth <= 0 || settings.fastFeed <= 0 || settings.slowFeed <= 0 ||
        settings.backOff <= 0 || settings.retryOffset < 0)
        return "height_map.bad_settings";
    return {};
}

HeightMapProbe::HeightMapProbe(const HeightMapGrid& grid, const HeightMapProbeSettings& settings)
    : settings_(settings) {
    map_.grid = grid;
    // Every point starts as NaN, so a point given up on stays marked as having no contact.
    map_.z.assign(static_cast<std::size_t>(grid.pointCount()), std::numeric_limits<double>::quiet_NaN());
    progress_.pointCount = grid.pointCount();
}

void HeightMapProbe::pause() {
    std::lock_guard<std::mutex> lock(mutex_);
    pauseAsked_ = true;
}

void HeightMapProbe::resume() {
    std::lock_guard<std::mutex> lock(mutex_);
    pauseAsked_ = false;
}

void HeightMapProbe::cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelAsked_ = true;
}

HeightMapProgress HeightMapProbe::progress() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return progress_;
}

HeightMap HeightMapProbe::map() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return map_;
}

// Serpentine order: even rows run left to right and odd rows right to left, so consecutive points
// are neighbours. With 4 columns, index 5 is row 1, step 1, column 2.
std::pair<int, int> HeightMapProbe::pointAt(int index) const {
    const int row = index / map_.grid.columns;
    const int step = index % map_.grid.columns;
    return {row % 2 == 0 ? step : map_.grid.columns - 1 - step, row};
}

std::string HeightMapProbe::positionLine(const char* words, double x, double y) const {
    return std::string(words) + " X" + fixed(x) + " Y" + fixed(y);
}

// To the point (or beside it for a retry) at the clearance, then the fast touch down to the depth.
std::vector<std::string> HeightMapProbe::seekLines(int tries) const {
    const auto [column, row] = pointAt(index_);
    double x = map_.grid.x(column), y = map_.grid.y(row);
    // Try 0 probes the point itself; try 1 shifts by retryOffset in X toward the next column, or
    // back toward the previous one at the last column, and try 2 does the same in Y.
    if (tries == 1) x += (column + 1 < map_.grid.columns ? 1 : -1) * settings_.retryOffset;
    if (tries == 2) y += (row + 1 < map_.grid.rows ? 1 : -1) * settings_.retryOffset;
    // The lift to clearance comes before the XY rapid so the probe is not dragged across the
    // stock; G38.3 reports no error on a miss, so a miss arrives as feedback instead.
    return {"G0 Z" + fixed(settings_.clearance), positionLine("G0", x, y),
            "G38.3 Z" + fixed(-settings_.depth) + " F" + fixed(settings_.fastFeed)};
}

InterludeStep HeightMapProbe::nextPointOrFinish() {
    // Time left scales the average time per finished point, paused time excluded, by the points
    // still to go: 100 s for 20 of 80 points gives 300 s.
    progress_.pointsDone = index_ + 1;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count() - pausedSeconds_;
    progress_.secondsLeft = elapsed / progress_.pointsDone * (progress_.pointCount - progress_.pointsDone);
    index_++;
    tries_ = 0;
    // The last point finishes the run even with a cancel or pause pending; each branch lifts to
    // clearance first.
    if (index_ >= map_.grid.pointCount()) {
        phase_ = Phase::Finishing;
        return InterludeStep::send({"G0 Z" + fixed(settings_.clearance)});
    }
    if (cancelAsked_) {
        phase_ = Phase::Over;
        progress_.state = HeightMapProbeState::Cancelled;
        return InterludeStep::send({"G0 Z" + fixed(settings_.clearance)});
    }
    if (pauseAsked_) {
        phase_ = Phase::Pausing;
        return InterludeStep::send({"G0 Z" + fixed(settings_.clearance)});
    }
    phase_ = Phase::Seek;
    return InterludeStep::send(seekLines(0));
}

InterludeStep HeightMapProbe::next(const InterludeFeedback& feedback) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Heights are work Z: the machine Z of contact minus the Z of the work offset as reported now.
    const double offsetZ = feedback.workOffset[2];
    switch (phase_) {
    case Phase::Start:
        started_ = std::chrono::steady_clock::now();
        map_.workOffset = {feedback.workOffset[0], feedback.workOffset[1], feedback.workOffset[2]};
        phase_ = Phase::Seek;
        {
            // Millimetres and absolute mode come first because the lines built here write absolute
            // positions in mm.
            std::vector<std::string> lines = {"G21", "G90"};
            for (std::string& line : seekLines(0)) lines.push_back(std::move(line));
            return InterludeStep::send(std::move(lines));
        }
    case Phase::Seek:
        // After contact on the fast seek, back off above it and touch again slowly, down to
        // backOff below it; G38.2 treats no contact there as an error.
        if (feedback.probe && feedback.probe->touched) {
            const double contact = feedback.probe->machine[2] - offsetZ;
            phase_ = Phase::Touch;
            return InterludeStep::send({"G0 Z" + fixed(contact + settings_.backOff),
                                        "G38.2 Z" + fixed(contact - settings_.backOff) + " F" +
                                            fixed(settings_.slowFeed)});
        }
        // Up to two retries beside the point; with retryOffset 0 a miss moves straight on and the
        // point stays NaN.
        if (++tries_ < kTriesPerPoint && settings_.retryOffset > 0) return InterludeStep::send(seekLines(tries_));
        progress_.pointsMissing++;
        return nextPointOrFinish();
    case Phase::Touch: {
        // A slow touch without contact after the fast seek found the surface ends the whole run as
        // failed.
        if (!feedback.probe || !feedback.probe->touched) {
            phase_ = Phase::Over;
            progress_.state = HeightMapProbeState::Failed;
            progress_.message = tr("height_map.no_report");
            InterludeStep step = finished(InterludeStep::Kind::Fail);
            step.failure = progress_.message;
            return step;
        }
        const auto [column, row] = pointAt(index_);
        map_.z[static_cast<std::size_t>(row) * map_.grid.columns + column] = feedback.probe->machine[2] - offsetZ;
        // Counted when the stored height came from a position beside the grid point.
        if (tries_ > 0) progress_.pointsRetried++;
        return nextPointOrFinish();
    }
    case Phase::Pausing:
        // Reached after the lift to clearance has been sent; the run reports itself paused and
        // waits for the operator.
        phase_ = Phase::Paused;
        progress_.state = HeightMapProbeState::Paused;
        pausedAt_ = std::chrono::steady_clock::now();
        return finished(InterludeStep::Kind::AwaitOperator);
    case Phase::Paused:
        if (cancelAsked_) {
            phase_ = Phase::Over;
            progress_.state = HeightMapProbeState::Cancelled;
            return finished(InterludeStep::Kind::Done);
        }
        if (pauseAsked_) return finished(InterludeStep::Kind::AwaitOperator);
        // The paused time is excluded from the estimate, then probing resumes at the point index_
        // already moved to.
        pausedSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - pausedAt_).count();
        progress_.state = HeightMapProbeState::Running;
        phase_ = Phase::Seek;
        return InterludeStep::send(seekLines(0));
    case Phase::Finishing:
        phase_ = Phase::Over;
        progress_.state = HeightMapProbeState::Done;
        progress_.secondsLeft = 0;
        return finished(InterludeStep::Kind::Done);
    case Phase::Over: break;
    }
    return finished(InterludeStep::Kind::Done);
}

// Stops the run from outside the step sequence with the given reason; any later call to next finds
// Over and returns Done.
void HeightMapProbe::ended(const std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    phase_ = Phase::Over;
    progress_.state = HeightMapProbeState::Failed;
    progress_.message = reason;
}
