// Probing a height map: a zigzag over the grid, at each point a fast touch (G38.3, so a hole raises no
// alarm) and a slow G38.2 touch whose Z is stored, at the point's X/Y, at the report's full precision.
// A point without contact is tried again beside it, then marked. It can be paused and cancelled at a
// point's end; both leave the tool at the clearance height.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "grbl/machine_routine.h"
#include "machine/height_map.h"

struct HeightMapProbeSettings {
    double clearance = 2.0;    // work Z of the moves between points (mm)
    double depth = 2.0;        // how far below work Z 0 a touch may go (mm)
    double fastFeed = 100.0;   // mm/min
    double slowFeed = 20.0;    // mm/min
    double backOff = 0.5;      // lift after the fast touch, before the slow one (mm)
    double retryOffset = 1.0;  // how far beside a point without contact it is tried again (mm)
};

// The clearance above the depth's bottom, feeds above 0, and so on; empty when usable, else a translation key.
std::string heightMapProbeSettingsProblem(const HeightMapProbeSettings& settings);

enum class HeightMapProbeState { Running, Paused, Done, Cancelled, Failed };

struct HeightMapProgress {
    HeightMapProbeState state = HeightMapProbeState::Running;
    int pointsDone = 0;
    int pointCount = 0;
    int pointsMissing = 0;     // marked: no contact there or beside
    int pointsRetried = 0;     // found beside the point
    double secondsLeft = -1;   // -1 until a point was done
    std::string message;       // why it failed
};

class HeightMapProbe : public MachineRoutine {
public:
    HeightMapProbe(const HeightMapGrid& grid, const HeightMapProbeSettings& settings);

    // From the interface; they act at the end of the point being probed.
    void pause();
    void resume();
    void cancel();
    HeightMapProgress progress() const;
    // The map so far (NaN where not probed yet or marked).
    HeightMap map() const;

    InterludeStep next(const InterludeFeedback& feedback) override;
    void ended(const std::string& reason) override;

private:
    enum class Phase { Start, Seek, Touch, Pausing, Paused, Finishing, Over };
    std::string positionLine(const char* words, double x, double y) const;
    std::vector<std::string> seekLines(int tries) const;
    std::pair<int, int> pointAt(int index) const;  // column, row of the zigzag's index-th point
    InterludeStep nextPointOrFinish();

    mutable std::mutex mutex_;
    HeightMapProbeSettings settings_;
    HeightMap map_;
    HeightMapProgress progress_;
    Phase phase_ = Phase::Start;
    int index_ = 0;   // the zigzag point being probed
    int tries_ = 0;   // of that point: 0 at the point, then beside it
    bool pauseAsked_ = false;
    bool cancelAsked_ = false;
    std::chrono::steady_clock::time_point started_{};
    double pausedSeconds_ = 0;
    std::chrono::steady_clock::time_point pausedAt_{};
};
