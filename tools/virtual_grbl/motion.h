// The virtual machine's planner and motion: 15 blocks, acceleration, junction speeds, feed hold,
// cancel, overrides and probe contact, advanced in simulated time.
#pragma once

#include "axes.h"
#include "gcode_parser.h"
#include "settings.h"

#include <cstddef>
#include <deque>
#include <optional>

namespace vgrbl {

class Motion {
public:
    static constexpr std::size_t kBlockCount = 15;

    bool full() const { return blocks_.size() >= kBlockCount; }
    bool empty() const { return blocks_.empty(); }
    std::size_t blockCount() const { return blocks_.size(); }

    // Queues a move after the others (the caller checks `full` first). A move shorter than one
    // step on every axis is dropped as GRBL drops it.
    void plan(const Move& move, const Settings& settings);

    // Lets up to `seconds` of simulated time pass. Returns early, with the time used, when a block
    // finishes or the machine comes to rest after a hold or cancel.
    double advance(double seconds);

    // Feed hold: decelerate to rest and keep the remaining blocks, and any planned later, until `resume`.
    void hold();
    void resume();
    // Decelerate to rest, then drop every block (jog cancel, probe contact).
    void cancel();
    // Stop at once and drop every block (reset, alarm).
    void abort();

    bool holding() const { return holding_; }
    bool atRest() const { return speed_ <= 0.0; }
    double speedMmPerSec() const { return speed_; }
    const Move* current() const { return blocks_.empty() ? nullptr : &blocks_.front().move; }

    const Vec3& position() const { return position_; }
    void setPosition(const Vec3& position);

    void setOverrides(int feedPercent, int rapidPercent);

    // The probe surface for probe moves: a plate whose top is at machine Z `topZ`, or none.
    void setProbeSurface(std::optional<double> topZ) { plateTopZ_ = topZ; }
    bool probeTouching() const { return plateTopZ_ && position_[2] <= *plateTopZ_; }
    // Where the last probe move made (or, moving away, lost) contact; cleared when read.
    std::optional<Vec3> takeProbeContact();
    void setProbeAway(bool away) { probeAway_ = away; }

private:
    struct Block {
        Move move;
        Vec3 unit{};
        double length = 0;
        double remaining = 0;
        double axisLimit = 0;  // fastest speed the axes allow along this direction, mm/s
        double acceleration = 0;
        double maxJunctionSpeed = 0;  // entry speed the corner with the block before allows, mm/s
    };

    double nominalSpeed(const Block& block) const;
    void replan();
    void dropBlocks();
    void checkProbe(const Vec3& from, const Vec3& to);

    std::deque<Block> blocks_;
    Vec3 position_{};
    Vec3 plannedEnd_{};
    Vec3 previousUnit_{};
    bool hasPreviousUnit_ = false;
    double speed_ = 0;
    double exitSpeed_ = 0;  // planned exit speed of the executing block
    bool holding_ = false;
    bool cancelling_ = false;
    int feedOverride_ = 100;
    int rapidOverride_ = 100;
    std::optional<double> plateTopZ_;
    bool probeAway_ = false;
    std::optional<Vec3> probeContact_;
    Vec3 stepsPerMm_{800, 800, 800};
};

}  // namespace vgrbl
