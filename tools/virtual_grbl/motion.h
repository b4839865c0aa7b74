// The virtual machine's planner and motion as GRBL 1.1h's: 15 blocks rounded to motor steps, per-axis
// speed and acceleration limits, junction deviation, the planner's backward and forward passes over the
// blocks it holds, trapezoid and triangle profiles run exactly in simulated time, feed hold, cancel,
// overrides and probe contact.
#pragma once

#include "axes.h"
#include "gcode_parser.h"
#include "probe_world.h"
#include "settings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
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
    void setProbeSurface(std::optional<double> topZ) { world_.plateTopZ = topZ; }
    void setToolSensor(std::optional<ToolSensor> sensor) { world_.sensor = sensor; }
    // The plate's shape and hole, the box and the tool's diameter (the rest of the world kept).
    void setProbeWorld(const PlateShape& shape, std::optional<RoundHole> hole, std::optional<WorkBox> box,
                       double toolDiameter) {
        world_.shape = shape;
        world_.hole = hole;
        world_.box = box;
        world_.toolRadius = toolDiameter / 2;
    }
    // The tool in the spindle: its tip is `length` mm below the controlled point, so a longer tool
    // touches a surface at a higher machine Z.
    void setTool(int number, double length) {
        toolNumber_ = number;
        toolLength_ = length;
    }
    // The lowest machine Z the tip of tool `number` reached on feed moves (cuts), if it made any.
    std::optional<double> lowestTipZ(int number) const;
    bool probeTouching() const;
    // Where the last probe move made (or, moving away, lost) contact; cleared when read.
    std::optional<Vec3> takeProbeContact();
    void setProbeAway(bool away) { probeAway_ = away; }

private:
    struct Block {
        Move move;
        Vec3 end{};  // the target rounded to motor steps
        Vec3 unit{};
        double length = 0;
        double remaining = 0;
        double acceleration = 0;      // mm/s^2 along the block
        double rapidRate = 0;         // fastest the axes allow along the block, mm/s
        double programmedRate = 0;    // mm/s
        double maxJunctionSquared = 0;
        double nominal = 0;           // programmed rate with overrides, within the axes' limits
        double maxEntrySquared = 0;
        double entrySquared = 0;      // planned entry speed, squared
    };

    double nominalSpeed(const Block& block) const;
    double previousNominalOf(std::size_t index) const;
    void replan();
    double exitSquared() const { return blocks_.size() > 1 ? blocks_[1].entrySquared : 0.0; }
    double runFor(Block& block, double seconds, bool& finished);
    void moveAlong(Block& block, double distance);
    void dropBlocks();
    void checkProbe(const Vec3& from, const Vec3& to);

    std::deque<Block> blocks_;
    Vec3 position_{};
    std::array<std::int64_t, kAxisCount> plannedSteps_{};
    Vec3 stepsPerMm_{250, 250, 250};
    Vec3 previousUnit_{};
    double previousNominal_ = 0;
    double speed_ = 0;
    bool holding_ = false;
    bool cancelling_ = false;
    int feedOverride_ = 100;
    int rapidOverride_ = 100;
    ProbeWorld world_;
    int toolNumber_ = 0;
    double toolLength_ = 0;
    std::map<int, double> lowestTip_;
    bool probeAway_ = false;
    std::optional<Vec3> probeContact_;
};

}  // namespace vgrbl
