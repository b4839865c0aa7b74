#include "motion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vgrbl {

namespace {

constexpr double kProbeStep = 0.001;           // simulated seconds between probe input checks
constexpr double kMinimumFeed = 1.0 / 60.0;     // GRBL's MINIMUM_FEED_RATE, 1 mm/min, in mm/s
constexpr double kStraightJunction = 1e38;      // GRBL's SOME_LARGE_VALUE
constexpr double kMaxSteps = 9e15;
constexpr double kEpsilon = 1e-12;
constexpr double kLeastLimit = 1e-3;  // mm/s and mm/s^2: a setting of 0 must not stall the simulation

double limitByAxes(const Vec3& maxima, const Vec3& unit) {
    double limit = std::numeric_limits<double>::max();
    for (int i = 0; i < kAxisCount; ++i) {
        if (unit[i] != 0.0) limit = std::min(limit, std::fabs(maxima[i] / unit[i]));
    }
    return limit;
}

}  // namespace

void Motion::plan(const Move& move, const Settings& settings) {
    stepsPerMm_ = settings.stepsPerMm();
    std::array<std::int64_t, kAxisCount> steps{};
    Vec3 delta{};
    for (int i = 0; i < kAxisCount; ++i) {
        const double exact = move.target[i] * stepsPerMm_[i];
        if (!(std::fabs(exact) < kMaxSteps)) return;
        steps[i] = std::llround(exact);
        delta[i] = static_cast<double>(steps[i] - plannedSteps_[i]) / stepsPerMm_[i];
    }
    if (steps == plannedSteps_) return;

    Block block;
    block.move = move;
    for (int i = 0; i < kAxisCount; ++i) block.end[i] = static_cast<double>(steps[i]) / stepsPerMm_[i];
    block.length = length(delta);
    block.remaining = block.length;
    block.unit = delta * (1.0 / block.length);
    block.acceleration = std::max(limitByAxes(settings.accelerationMmPerSec2(), block.unit), kLeastLimit);
    block.rapidRate = std::max(limitByAxes(settings.maxRateMmPerSec(), block.unit), kLeastLimit);
    block.programmedRate = move.kind == MoveKind::Rapid ? block.rapidRate : move.feedMmPerMin / 60.0;

    // Junction deviation ($11): the corner with the block before, unless the planner was empty (then the
    // block starts from rest) or the move is a homing one (always from rest to rest).
    if (!blocks_.empty() && move.kind != MoveKind::Homing) {
        double cosTheta = 0;
        Vec3 junction{};
        for (int i = 0; i < kAxisCount; ++i) {
            cosTheta -= previousUnit_[i] * block.unit[i];
            junction[i] = block.unit[i] - previousUnit_[i];
        }
        if (cosTheta > 0.999999) {
            block.maxJunctionSquared = 0;
        } else if (cosTheta < -0.999999) {
            block.maxJunctionSquared = kStraightJunction;
        } else {
            junction = junction * (1.0 / length(junction));
            const double acceleration = limitByAxes(settings.accelerationMmPerSec2(), junction);
            const double sinHalf = std::sqrt(0.5 * (1.0 - cosTheta));
            block.maxJunctionSquared = acceleration * settings.value(11) * sinHalf / (1.0 - sinHalf);
        }
    }
    block.nominal = nominalSpeed(block);
    block.maxEntrySquared = std::min({block.nominal * block.nominal, previousNominal_ * previousNominal_,
                                      block.maxJunctionSquared});
    previousUnit_ = block.unit;
    previousNominal_ = block.nominal;
    plannedSteps_ = steps;
    blocks_.push_back(block);
    replan();
}

double Motion::nominalSpeed(const Block& block) const {
    double speed = block.programmedRate;
    if (block.move.kind == MoveKind::Rapid) {
        speed *= rapidOverride_ / 100.0;
    } else {
        if (block.move.kind == MoveKind::Feed) speed *= feedOverride_ / 100.0;
        speed = std::min(speed, block.rapidRate);
    }
    return std::max(speed, kMinimumFeed);
}

// The planner's passes: backward from the last block, which must be able to stop at its end, then
// forward from the block being run, from where it is and how fast it goes.
void Motion::replan() {
    if (blocks_.empty()) return;
    double next = 0;
    for (std::size_t i = blocks_.size(); i-- > 1;) {
        Block& b = blocks_[i];
        b.entrySquared = std::min(b.maxEntrySquared, next + 2 * b.acceleration * b.length);
        next = b.entrySquared;
    }
    double reach = speed_ * speed_ + 2 * blocks_[0].acceleration * blocks_[0].remaining;
    for (std::size_t i = 1; i < blocks_.size(); ++i) {
        Block& b = blocks_[i];
        b.entrySquared = std::min(b.entrySquared, reach);
        reach = b.entrySquared + 2 * b.acceleration * b.length;
    }
}

void Motion::setOverrides(int feedPercent, int rapidPercent) {
    feedOverride_ = feedPercent;
    rapidOverride_ = rapidPercent;
    double previous = kStraightJunction;
    for (Block& b : blocks_) {
        b.nominal = nominalSpeed(b);
        b.maxEntrySquared = std::min({b.nominal * b.nominal, previous * previous, b.maxJunctionSquared});
        previous = b.nominal;
    }
    if (!blocks_.empty()) previousNominal_ = previous;
    replan();
}

void Motion::setPosition(const Vec3& position) {
    position_ = position;
    for (int i = 0; i < kAxisCount; ++i) {
        const double exact = position[i] * stepsPerMm_[i];
        plannedSteps_[i] = std::fabs(exact) < kMaxSteps ? std::llround(exact) : 0;
    }
}

void Motion::hold() { holding_ = true; }

void Motion::resume() {
    holding_ = false;
    replan();
}

void Motion::cancel() {
    if (blocks_.empty()) return;
    cancelling_ = true;
    if (atRest()) dropBlocks();
}

void Motion::abort() {
    speed_ = 0;
    dropBlocks();
}

// Drops every block where the machine stands, which is a whole number of steps as on a real machine.
void Motion::dropBlocks() {
    blocks_.clear();
    holding_ = false;
    cancelling_ = false;
    Vec3 rounded = position_;
    for (int i = 0; i < kAxisCount; ++i) {
        if (stepsPerMm_[i] > 0) rounded[i] = std::round(position_[i] * stepsPerMm_[i]) / stepsPerMm_[i];
    }
    setPosition(rounded);
}

std::optional<Vec3> Motion::takeProbeContact() {
    std::optional<Vec3> contact = probeContact_;
    probeContact_.reset();
    return contact;
}

bool Motion::probeTouching() const { return world_.touches(position_ - Vec3{0, 0, toolLength_}); }

std::optional<double> Motion::lowestTipZ(int number) const {
    const auto found = lowestTip_.find(number);
    if (found == lowestTip_.end()) return std::nullopt;
    return found->second;
}

void Motion::checkProbe(const Vec3& from, const Vec3& to) {
    if (probeContact_ || blocks_.empty() || blocks_.front().move.kind != MoveKind::Probe) return;
    // The controlled point touches when the tip, toolLength_ below it, reaches something.
    const Vec3 tipOffset{0, 0, toolLength_};
    const std::optional<Vec3> contact = world_.contactAlong(from - tipOffset, to - tipOffset, probeAway_);
    if (!contact) return;
    probeContact_ = *contact + tipOffset;
    cancelling_ = true;
}

void Motion::moveAlong(Block& block, double distance) {
    const Vec3 from = position_;
    block.remaining = std::max(0.0, block.remaining - distance);
    position_ = block.end - block.unit * block.remaining;
    checkProbe(from, position_);
    if (block.move.kind == MoveKind::Feed) {
        const double tip = position_[2] - toolLength_;
        const auto [entry, added] = lowestTip_.emplace(toolNumber_, tip);
        if (!added) entry->second = std::min(entry->second, tip);
    }
}

// Runs the block for at most `seconds`, one phase of its profile at a time, and returns the time used.
// Sets `finished` when the block's end is reached.
double Motion::runFor(Block& block, double seconds, bool& finished) {
    finished = false;
    const double a = block.acceleration;
    const double v = speed_;
    const double d = block.remaining;
    const double toEnd = [&] {
        const double endSquared = v * v - 2 * a * d;
        return endSquared >= 0 ? (v - std::sqrt(endSquared)) / a : std::numeric_limits<double>::infinity();
    }();

    // Slowing down at full deceleration: to rest (hold, cancel), or to the nominal speed after an override
    // cut. The block may end on the way; the next one goes on from the speed reached.
    const bool stopping = holding_ || cancelling_;
    if (stopping || v > block.nominal + kEpsilon) {
        const double floor = stopping ? 0.0 : block.nominal;
        const double toFloor = (v - floor) / a;
        const double t = std::min({seconds, toEnd, toFloor});
        if (t == toEnd) {
            moveAlong(block, d);
            speed_ = std::sqrt(std::max(0.0, v * v - 2 * a * d));
            finished = true;
        } else {
            // Reaching the floor lands on it exactly: v - a * t can leave a rounding residue, and a residue
            // too small to divide by the acceleration would never come to rest.
            const double v1 = t == toFloor ? floor : std::max(floor, v - a * t);
            moveAlong(block, 0.5 * (v + v1) * t);
            speed_ = v1;
        }
        return t;
    }

    const double exit = std::sqrt(exitSquared());
    const double brakeDistance = (v * v - exit * exit) / (2 * a);
    const double peak = std::sqrt(std::min(block.nominal * block.nominal, 0.5 * (2 * a * d + v * v + exit * exit)));
    if (v < peak - kEpsilon && d > brakeDistance + kEpsilon) {
        const double t = std::min(seconds, (peak - v) / a);
        const double v1 = std::min(peak, v + a * t);
        moveAlong(block, std::min(d, 0.5 * (v + v1) * t));
        speed_ = v1;
        return t;
    }
    const double cruise = d - std::max(0.0, brakeDistance);
    if (cruise > kEpsilon && v > 0) {
        const double t = std::min(seconds, cruise / v);
        moveAlong(block, v * t);
        return t;
    }
    // The last stretch: slow down (or go on) to land on the exit speed exactly at the end. A remainder
    // within the arithmetic's rounding is the end: from rest it would never be covered.
    const double toExit = 2 * d / (v + exit);
    if (!(toExit > 0) || seconds >= toExit || d <= kEpsilon) {
        moveAlong(block, d);
        speed_ = exit;
        finished = true;
        return std::isfinite(toExit) ? std::max(0.0, toExit) : 0.0;
    }
    const double deceleration = (v * v - exit * exit) / (2 * d);
    const double v1 = v - deceleration * seconds;
    moveAlong(block, 0.5 * (v + v1) * seconds);
    speed_ = v1;
    return seconds;
}

double Motion::advance(double seconds) {
    double used = 0;
    while (used < seconds) {
        if (blocks_.empty()) {
            speed_ = 0;
            return seconds;
        }
        const bool stopping = holding_ || cancelling_;
        if (stopping && atRest()) {
            if (cancelling_) {
                dropBlocks();
                return used;
            }
            return seconds;  // held: time passes, nothing moves
        }
        Block& block = blocks_.front();
        double slice = seconds - used;
        if (block.move.kind == MoveKind::Probe) slice = std::min(slice, kProbeStep);
        bool finished = false;
        const double t = runFor(block, slice, finished);
        used += t;
        if (finished) {
            position_ = block.end;
            blocks_.pop_front();
            if (blocks_.empty()) {
                speed_ = 0;
                cancelling_ = false;
            }
            replan();
            return used;
        }
        if ((holding_ || cancelling_) && atRest()) {
            if (cancelling_) dropBlocks();
            return used;
        }
    }
    return used;
}

}  // namespace vgrbl
