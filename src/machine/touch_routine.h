// Probing by a series of touches (a corner, a hole or boss centre): each touch a fast G38.3 search that
// raises no alarm on a miss, then a slow G38.2 touch; a miss takes the tool back the way it came and
// lifts it, and ends the run with a message naming the touch. The finding is only ever reported: work
// zero is set by the operator's confirmation, never by the run.
#pragma once

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "grbl/machine_routine.h"

enum class TouchRunState { Running, Done, Failed };

// What a run found, in machine coordinates (so a later change of work offset does not move it).
struct TouchFinding {
    TouchRunState state = TouchRunState::Running;
    std::array<double, 3> machine{};  // the corner or centre
    bool hasZ = false;                // a corner has Z; a centre only X and Y
    double diameter = 0;              // a hole's or boss's, across Y through the centre found (mm)
    std::string message;              // why it failed
};

// The line making the finding the work zero (X and Y, and Z when it has one), given where the machine
// stands now in machine coordinates (mm): G10 L20 names the work position of the tool, so offsets in force
// (G92 included) are respected.
std::string workZeroLine(const TouchFinding& finding, const std::array<float, 3>& machineNow);

// One touch: the moves to its start, a guarded descent to `drop` (work Z) that stops and ends the run
// should the tool meet anything on its way down (a travel out too short, a blind hole's floor), the
// search along `axis` (0 X, 1 Y, 2 Z) to the work coordinate
// `target`, and the way back to safety should it find nothing (back to where the search began, then up).
struct TouchPlan {
    std::vector<std::string> approach;
    std::optional<double> drop;
    int axis = 0;
    double target = 0;
    std::vector<std::string> escape;
    std::string name;  // "X+", "Z"... for the console
};

struct TouchFeeds {
    double fastFeed = 100;  // mm/min
    double slowFeed = 10;
    double backOff = 1;     // mm between the fast and the slow touch
};

class TouchRoutine : public MachineRoutine {
public:
    explicit TouchRoutine(const TouchFeeds& feeds) : feeds_(feeds) {}
    TouchFinding finding() const;
    static std::string fixed(double value);  // "%.3f"

    InterludeStep next(const InterludeFeedback& feedback) final;
    void ended(const std::string& reason) final;

protected:
    // The first touch, from the tool's work position when the run starts.
    virtual TouchPlan firstTouch(const std::array<double, 3>& start) = 0;
    // The touch `index` ended at the work coordinate `contact` along its axis (full precision). Either
    // the next touch, or none with `finalMoves` filled and `finding` completed (in work coordinates;
    // the base class turns them into machine coordinates).
    virtual std::optional<TouchPlan> touched(int index, double contact, std::vector<std::string>& moves,
                                             TouchFinding& finding) = 0;
    // The failure's console lines for a touch without contact, and for a descent that met something.
    virtual std::string missMessage(const std::string& touchName) const = 0;
    virtual std::string blockedMessage(const std::string& touchName) const = 0;

    static std::string move(const char* axes, std::initializer_list<double> values);
    const TouchFeeds feeds_;

private:
    enum class Phase { Start, Drop, Fast, Slow, Escaping, Finishing, Over };
    // The plan's approach and descent (phase Drop), or with no descent its approach and search (Fast).
    InterludeStep begin(std::vector<std::string> lines);
    std::string searchLine() const;
    InterludeStep fail(const std::string& message);

    mutable std::mutex mutex_;
    Phase phase_ = Phase::Start;
    TouchPlan plan_;
    int index_ = 0;
    std::array<double, 3> offset_{};
    TouchFinding finding_;
    TouchFinding result_;  // filled while finishing, published when the last moves are done
    std::string failure_;
};
