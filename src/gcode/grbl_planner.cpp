#include "gcode/grbl_planner.h"

#include <algorithm>
#include <cmath>

double blockSeconds(double entry, double entrySquared, double exit, double exitSquared, double nominal,
                    double acceleration, double length) {
    if (!(length > 0)) return 0;
    const double nominalSquared = nominal * nominal;
    const double accelerating = (nominalSquared - entrySquared) / (2 * acceleration);
    const double decelerating = (nominalSquared - exitSquared) / (2 * acceleration);
    if (accelerating + decelerating <= length) {
        return (2 * nominal - entry - exit) / acceleration + (length - accelerating - decelerating) / nominal;
    }
    // Triangle: the peak speed is where the rise from the entry meets the fall to the exit.
    const double peakSquared = 0.5 * (entrySquared + exitSquared) + acceleration * length;
    const double peak = std::sqrt(std::max({peakSquared, entrySquared, exitSquared}));
    return (2 * peak - entry - exit) / acceleration;
}

// blockSeconds with the run's divisions done once.
double GrblPlanner::Run::seconds(double entry, double entrySquared, double exit, double exitSquared) const {
    const double nominal = blocks.nominalSpeed, length = blocks.length;
    const double halfInverse = 0.5 * inverseAcceleration;
    const double nominalSquared = nominal * nominal;
    const double accelerating = (nominalSquared - entrySquared) * halfInverse;
    const double decelerating = (nominalSquared - exitSquared) * halfInverse;
    if (accelerating + decelerating <= length) {
        return (2 * nominal - entry - exit) * inverseAcceleration + (length - accelerating - decelerating) * inverseNominal;
    }
    // The peak; a block that only speeds up or only slows down peaks at one of its ends.
    const double peakSquared = 0.5 * (entrySquared + exitSquared + twoAL);
    const double peak = peakSquared <= std::max(entrySquared, exitSquared) * (1 + 1e-12) ? std::max(entry, exit)
                                                                                           : std::sqrt(peakSquared);
    return (2 * peak - entry - exit) * inverseAcceleration;
}

void GrblPlanner::add(const PlannerRun& blocks) {
    if (blocks.count <= 0) return;
    Run run;
    run.blocks = blocks;
    if (empty()) run.blocks.firstEntryLimit = 0;  // the controller starts a block it plans alone from rest
    run.first = added_;
    run.prefixFirst = prefixTotal_;
    run.twoAL = 2 * blocks.acceleration * blocks.length;
    run.cruiseLimit = std::min(run.blocks.innerEntryLimit, double(kBlocks - 1) * run.twoAL);
    run.inverseAcceleration = 1 / blocks.acceleration;
    run.inverseNominal = 1 / blocks.nominalSpeed;
    runs_.push_back(run);
    added_ += blocks.count;
    prefixTotal_ += double(blocks.count) * run.twoAL;
}

// A block is run once the fifteen after it are known. One more stays queued, so that the block a line's
// answer waits for is never run before that line asks.
void GrblPlanner::runReady() {
    while (executed_ + kBlocks + 1 < added_) runBlock(false);
}

void GrblPlanner::drain(double idleDelay) {
    while (executed_ < added_) runBlock(true);
    if (movedSinceRest_) clock_ += idleDelay;
    movedSinceRest_ = false;
    restTime_ = clock_;
    restBlock_ = added_;
    window_.clear();
    windowEnd_ = added_;
    windowEndRun_ = runsDropped_;
    windowEndPrefix_ = prefixTotal_ = 0;
    entrySquared_ = entrySpeed_ = 0;
}

void GrblPlanner::wait(double seconds) {
    if (seconds > 0) clock_ += seconds;
    restTime_ = clock_;
}

void GrblPlanner::answerLine(size_t line) {
    const int64_t waitBlock = added_ - 1 - kBlocks;
    if (waitBlock < restBlock_) {
        answers_[line] = restTime_;
        return;
    }
    pending_.push_back({line, waitBlock});
}

// Moves the end of the look-ahead on to block `end` (excluded), adding the entry limits of the blocks it
// passes. Within a run only its first two blocks can hold the minimum: the later ones have the second
// one's limit at a larger prefix. Blocks already run are passed over.
void GrblPlanner::extendWindow(int64_t end) {
    if (windowEnd_ < executed_) {  // blocks run at once inside a run went past it
        const Run& run = runs_.front();
        windowEnd_ = executed_;
        windowEndPrefix_ = run.prefixFirst + double(executed_ - run.first) * run.twoAL;
        windowEndRun_ = runsDropped_;
    }
    while (windowEnd_ < end) {
        const Run& run = runAt(windowEndRun_);
        const int64_t offset = windowEnd_ - run.first;
        int64_t step = std::min(end, run.end()) - windowEnd_;
        if (offset < 2) {
            step = 1;
            if (windowEnd_ > executed_) {
                const double limit = offset == 0 ? run.blocks.firstEntryLimit : run.blocks.innerEntryLimit;
                const double value = limit + run.prefixFirst + double(offset) * run.twoAL;
                while (!window_.empty() && window_.back().value >= value) window_.pop_back();
                window_.push_back({windowEnd_, value});
            }
        }
        windowEnd_ += step;
        windowEndPrefix_ = run.prefixFirst + double(windowEnd_ - run.first) * run.twoAL;
        if (windowEnd_ == run.end()) ++windowEndRun_;
    }
}

// Runs the next block. Its entry speed is fixed; its exit speed is the highest that the planner's
// backward pass allows over the blocks it holds (every later block able to slow down in time, the last
// one to a stop) and that the block can reach from its entry.
void GrblPlanner::runBlock(bool draining) {
    Run& run = runs_.front();
    const int64_t block = executed_;
    double exitSquared;
    if (block + kBlocks <= run.end()) {
        // The whole look-ahead lies in this run: its own junctions and length bound the exit.
        if (entrySquared_ == run.cruiseLimit) {
            skipCruise(run, draining);
            return;
        }
        if (entrySquared_ + run.twoAL < run.cruiseLimit) {
            accelerate(run, draining);
            return;
        }
        exitSquared = run.cruiseLimit;
    } else if (block + 1 >= added_) {
        exitSquared = 0;
    } else {
        extendWindow(std::min(block + kBlocks, added_));
        while (!window_.empty() && window_.front().block <= block) window_.pop_front();
        const double prefixNext = run.prefixFirst + double(block + 1 - run.first) * run.twoAL;
        double limit = windowEndPrefix_ - prefixNext;
        if (!window_.empty()) limit = std::min(limit, window_.front().value - prefixNext);
        if (block + 1 < run.end() && block + 1 - run.first >= 2) limit = std::min(limit, run.blocks.innerEntryLimit);
        exitSquared = std::max(0.0, std::min(entrySquared_ + run.twoAL, limit));
    }
    const double exitSpeed = std::sqrt(exitSquared);
    finishBlocks(1, run.seconds(entrySpeed_, entrySquared_, exitSpeed, exitSquared));
    entrySquared_ = exitSquared;
    entrySpeed_ = exitSpeed;
    if (executed_ == run.end()) {
        runs_.pop_front();
        ++runsDropped_;
    }
}

// The last block of the run whose look-ahead lies wholly in the run and that may be run now.
int64_t GrblPlanner::lastBlockToRun(const Run& run, bool draining) const {
    const int64_t last = run.end() - kBlocks;
    return draining ? last : std::min(last, added_ - kBlocks - 2);
}

// Blocks deep inside a run that are entered at the speed they may leave with: all alike, timed at once.
void GrblPlanner::skipCruise(Run& run, bool draining) {
    if (run.cruiseTime < 0) {
        const double cruise = std::sqrt(run.cruiseLimit);
        run.cruiseTime = run.blocks.cruiseSeconds > 0 ? run.blocks.cruiseSeconds
                                                      : run.seconds(cruise, run.cruiseLimit, cruise, run.cruiseLimit);
    }
    finishBlocks(lastBlockToRun(run, draining) - executed_ + 1, run.cruiseTime);
}

// Blocks inside a run that speed up over their whole length, each leaving 2 a L faster (squared) than
// it came in, until the next one would reach the run's cruising speed: their times add up to the rise
// in speed over the acceleration.
void GrblPlanner::accelerate(const Run& run, bool draining) {
    const double steps = std::ceil((run.cruiseLimit - entrySquared_) / run.twoAL) - 1;
    const int64_t count = std::min(int64_t(std::max(steps, 1.0)), lastBlockToRun(run, draining) - executed_ + 1);
    const double entry = entrySpeed_;
    auto speedAfter = [&](int64_t blocks) { return std::sqrt(entrySquared_ + double(blocks) * run.twoAL); };
    const int64_t end = executed_ + count;
    while (!pending_.empty() && pending_.front().block < end) {
        const double speed = speedAfter(pending_.front().block - executed_ + 1);
        answers_[pending_.front().line] = clock_ + (speed - entry) * run.inverseAcceleration;
        pending_.pop_front();
    }
    entrySpeed_ = speedAfter(count);
    clock_ += (entrySpeed_ - entry) * run.inverseAcceleration;
    entrySquared_ += double(count) * run.twoAL;
    executed_ = end;
    movedSinceRest_ = true;
}

void GrblPlanner::finishBlocks(int64_t count, double blockTime) {
    const int64_t end = executed_ + count;
    while (!pending_.empty() && pending_.front().block < end) {
        answers_[pending_.front().line] = clock_ + double(pending_.front().block - executed_ + 1) * blockTime;
        pending_.pop_front();
    }
    clock_ += double(count) * blockTime;
    executed_ = end;
    movedSinceRest_ = true;
}
