// GRBL 1.1h's motion planner as a clock: every block planned over the 15-block look-ahead the controller
// keeps, run as a trapezoid or triangle, with the waits where the controller empties its planner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gcode/ring_queue.h"

// Blocks with the same length, acceleration and speeds, one after the other: one straight move, or the
// segments of an arc. Speeds are in mm/s; the entry limits are squared speeds.
struct PlannerRun {
    int64_t count = 1;
    double length = 0;           // of each block, mm
    double acceleration = 0;     // along the blocks, mm/s^2
    double nominalSpeed = 0;     // mm/s
    double firstEntryLimit = 0;  // the fastest the first block may be entered (its junction)
    double innerEntryLimit = 0;  // the same at the junctions between the run's own blocks
    double cruiseSeconds = 0;    // when above 0: the time of a block deep inside the run, entered and left
                                 // at the speed the look-ahead allows (for runs whose limits vary along it)
};

// Takes blocks in program order and times them as the controller runs them while a sender keeps its
// planner full. A line is answered when its last block has entered the planner, that is when the block
// fifteen places before it is done; a line that waits for the planner to empty is answered after the wait.
class GrblPlanner {
public:
    static constexpr int64_t kBlocks = 15;  // blocks the planner holds, the one being run included

    // `answerTimes[line]` receives the time each line is answered.
    explicit GrblPlanner(std::vector<double>& answerTimes) : answers_(answerTimes) {}

    // True while no block waits: the next one starts from rest.
    bool empty() const { return executed_ == added_; }

    // Queues blocks after the others; they are run by runReady.
    void add(const PlannerRun& run);
    // Runs the blocks whose look-ahead is complete.
    void runReady();
    // Runs every block to a stop, then waits `idleDelay` (the controller's pause after its motors stop)
    // when anything moved since the last stop.
    void drain(double idleDelay);
    // Time passes with nothing moving (after drain): a dwell.
    void wait(double seconds);
    // The line whose blocks are all added is answered when the newest block enters the planner.
    void answerLine(size_t line);

    double clock() const { return clock_; }  // end of the last block run or of the last wait

private:
    struct Run {
        PlannerRun blocks;
        int64_t first = 0;        // index of its first block
        double prefixFirst = 0;   // sum of 2 a L over every block before it (since the last stop)
        double twoAL = 0;         // 2 a L of one block
        double cruiseLimit = 0;   // squared exit speed of a block whose whole look-ahead lies in the run
        double cruiseTime = -1;   // time of such a block when it enters and leaves at that speed
        double inverseAcceleration = 0;
        double inverseNominal = 0;
        int64_t end() const { return first + blocks.count; }
        double seconds(double entry, double entrySquared, double exit, double exitSquared) const;
    };
    struct Candidate {  // a block's entry limit, as limit + prefix, for the look-ahead minimum
        int64_t block;
        double value;
    };
    struct Pending {
        size_t line;
        int64_t block;  // answered when this block is done
    };

    void runBlock(bool draining);
    int64_t lastBlockToRun(const Run& run, bool draining) const;
    void skipCruise(Run& run, bool draining);
    void accelerate(const Run& run, bool draining);
    void extendWindow(int64_t end);
    void finishBlocks(int64_t count, double blockTime);
    Run& runAt(size_t absolute) { return runs_[absolute - runsDropped_]; }

    std::vector<double>& answers_;
    RingQueue<Run> runs_;
    size_t runsDropped_ = 0;  // absolute number of runs_.front()
    int64_t added_ = 0;
    int64_t executed_ = 0;
    double prefixTotal_ = 0;
    double entrySquared_ = 0;  // of the next block to run
    double entrySpeed_ = 0;
    double clock_ = 0;
    double restTime_ = 0;       // when the planner last emptied
    int64_t restBlock_ = 0;     // first block added after that
    bool movedSinceRest_ = false;

    // The look-ahead: blocks up to windowEnd_ (excluded) have their entry limits among the candidates, kept
    // in increasing block and value so that the front is the minimum.
    RingQueue<Candidate> window_;
    int64_t windowEnd_ = 0;
    double windowEndPrefix_ = 0;  // sum of 2 a L over the blocks before windowEnd_
    size_t windowEndRun_ = 0;      // absolute number of the run holding block windowEnd_
    RingQueue<Pending> pending_;
};

// Seconds one block takes from its entry to its exit speed, accelerating to its nominal speed when the
// length allows, else to the highest speed it can reach and still leave at its exit speed. Speeds are given
// both plain and squared.
double blockSeconds(double entry, double entrySquared, double exit, double exitSquared, double nominal,
                    double acceleration, double length);
