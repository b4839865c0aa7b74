#include "motion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vgrbl {

namespace {

constexpr double kSubstep = 0.001;  // simulated seconds per integration step
constexpr double kHuge = std::numeric_limits<double>::max();

double limitByAxes(const Vec3& maxima, const Vec3& unit) {
    double limit = kHuge;
    for (int i = 0; i < kAxisCount; ++i) {
        if (unit[i] != 0.0) limit = std::min(limit, std::fabs(maxima[i] / unit[i]));
    }
    return limit;
}

bool sameSteps(const Vec3& a, const Vec3& b, const Vec3& stepsPerMm) {
    for (int i = 0; i < kAxisCount; ++i) {
        if (std::lround(a[i] * stepsPerMm[i]) != std::lround(b[i] * stepsPerMm[i])) return false;
    }
    return true;
}

}  // namespace

void Motion::plan(const Move& move, const Settings& settings) {
    stepsPerMm_ = settings.stepsPerMm();
    if (sameSteps(move.target, plannedEnd_, stepsPerMm_)) return;
    Block block;
    block.move = move;
    const Vec3 delta = move.target - plannedEnd_;
    block.length = length(delta);
    block.remaining = block.length;
    block.unit = delta * (1.0 / block.length);
    block.axisLimit = limitByAxes(settings.maxRateMmPerSec(), block.unit);
    block.acceleration = limitByAxes(settings.accelerationMmPerSec2(), block.unit);

    // Junction deviation ($11): how fast the corner with the previous block may be taken.
    block.maxJunctionSpeed = 0;
    if (hasPreviousUnit_ && !blocks_.empty()) {
        const double cosTheta = -dot(previousUnit_, block.unit);
        if (cosTheta < -0.999999) {
            block.maxJunctionSpeed = kHuge;
        } else if (cosTheta <= 0.999999) {
            Vec3 junction = block.unit - previousUnit_;
            junction = junction * (1.0 / length(junction));
            const double acceleration = limitByAxes(settings.accelerationMmPerSec2(), junction);
            const double sinHalf = std::sqrt(0.5 * (1.0 - cosTheta));
            block.maxJunctionSpeed = std::sqrt(acceleration * settings.value(11) * sinHalf / (1.0 - sinHalf));
        }
    }
    previousUnit_ = block.unit;
    hasPreviousUnit_ = true;
    plannedEnd_ = move.target;
    blocks_.push_back(block);
    replan();
}

double Motion::nominalSpeed(const Block& block) const {
    const Move& m = block.move;
    switch (m.kind) {
    case MoveKind::Rapid: return block.axisLimit * rapidOverride_ / 100.0;
    case MoveKind::Feed: return std::min(m.feedMmPerMin / 60.0 * feedOverride_ / 100.0, block.axisLimit);
    case MoveKind::Jog:
    case MoveKind::Probe:
    case MoveKind::Homing: break;
    }
    return std::min(m.feedMmPerMin / 60.0, block.axisLimit);
}

// Backward pass over the queued blocks: the fastest the executing block may leave so that every
// later block can still stop at the end of the queue.
void Motion::replan() {
    double next = 0;
    for (std::size_t i = blocks_.size(); i-- > 1;) {
        const Block& b = blocks_[i];
        const double reachable = std::sqrt(next * next + 2 * b.acceleration * b.length);
        next = std::min({b.maxJunctionSpeed, nominalSpeed(b), nominalSpeed(blocks_[i - 1]), reachable});
    }
    exitSpeed_ = blocks_.size() > 1 ? next : 0.0;
}

void Motion::setOverrides(int feedPercent, int rapidPercent) {
    feedOverride_ = feedPercent;
    rapidOverride_ = rapidPercent;
    replan();
}

void Motion::setPosition(const Vec3& position) {
    position_ = position;
    plannedEnd_ = position;
}

void Motion::hold() { holding_ = true; }

void Motion::resume() { holding_ = false; }

void Motion::cancel() {
    if (blocks_.empty()) return;
    cancelling_ = true;
    if (atRest()) dropBlocks();
}

void Motion::abort() {
    speed_ = 0;
    dropBlocks();
}

void Motion::dropBlocks() {
    blocks_.clear();
    holding_ = false;
    cancelling_ = false;
    hasPreviousUnit_ = false;
    exitSpeed_ = 0;
    plannedEnd_ = position_;
}

std::optional<Vec3> Motion::takeProbeContact() {
    std::optional<Vec3> contact = probeContact_;
    probeContact_.reset();
    return contact;
}

void Motion::checkProbe(const Vec3& from, const Vec3& to) {
    if (probeContact_ || !plateTopZ_ || blocks_.front().move.kind != MoveKind::Probe) return;
    const double plate = *plateTopZ_;
    const bool crossed = probeAway_ ? (from[2] <= plate && to[2] > plate) : (from[2] > plate && to[2] <= plate);
    if (!crossed) return;
    const double fraction = (from[2] - plate) / (from[2] - to[2]);
    probeContact_ = from + (to - from) * fraction;
    cancelling_ = true;
}

double Motion::advance(double seconds) {
    double used = 0;
    while (used < seconds) {
        if (blocks_.empty()) {
            speed_ = 0;
            return seconds;
        }
        const bool stopping = holding_ || cancelling_;
        if (stopping && atRest()) return seconds;  // held: time passes, nothing moves

        Block& block = blocks_.front();
        const double h = std::min(kSubstep, seconds - used);
        const double a = block.acceleration;
        const double exit = stopping ? 0.0 : exitSpeed_;
        const double target = std::min(stopping ? 0.0 : nominalSpeed(block),
                                       std::sqrt(exit * exit + 2 * a * block.remaining));
        const double v0 = speed_;
        const double v1 = v0 < target ? std::min(v0 + a * h, target) : std::max(v0 - a * h, target);
        const double distance = 0.5 * (v0 + v1) * h;
        const Vec3 from = position_;

        if (distance >= block.remaining) {
            const double t = distance > 0 ? h * block.remaining / distance : h;
            position_ = block.move.target;
            checkProbe(from, position_);
            blocks_.pop_front();
            speed_ = blocks_.empty() ? 0.0 : v1;
            if (blocks_.empty()) {
                cancelling_ = false;
            } else if (cancelling_ && atRest()) {
                dropBlocks();
            }
            replan();
            return used + t;
        }
        block.remaining -= distance;
        position_ = block.move.target - block.unit * block.remaining;
        speed_ = v1;
        used += h;
        checkProbe(from, position_);
        if ((holding_ || cancelling_) && atRest()) {
            if (cancelling_) dropBlocks();
            return used;
        }
    }
    return used;
}

}  // namespace vgrbl
