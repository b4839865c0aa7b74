// Finding the centre of a hole (four touches from inside outwards) or of a boss (from outside inwards)
// at a given depth below the start: X+ and X-, then Y+ and Y- through the X centre found. The X touches
// may cross off the centre line (a chord), the Y touches cross through it, so the diameter is taken
// across Y: the span of the tool's centres plus the tool's diameter for a hole, less it for a boss.
#pragma once

#include "machine/touch_routine.h"

struct CentreProbeSettings {
    bool boss = false;          // false: a hole
    double diameter = 20;       // roughly, mm
    double clearance = 5;       // searched beyond the rough diameter (a hole) or started beyond it (a boss)
    double depth = 3;           // below the start, where the walls are touched
    double toolDiameter = 0;
    TouchFeeds feeds;
};

// Empty when usable, else a translation key.
std::string centreProbeSettingsProblem(const CentreProbeSettings& settings);

class CentreProbe : public TouchRoutine {
public:
    explicit CentreProbe(const CentreProbeSettings& settings) : TouchRoutine(settings.feeds), settings_(settings) {}

protected:
    TouchPlan firstTouch(const std::array<double, 3>& start) override;
    std::optional<TouchPlan> touched(int index, double contact, std::vector<std::string>& moves,
                                     TouchFinding& finding) override;
    std::string missMessage(const std::string& touchName) const override;
    std::string blockedMessage(const std::string& touchName) const override;

private:
    TouchPlan touchAlong(int axis, double sign, double centreX, double centreY) const;

    CentreProbeSettings settings_;
    std::array<double, 3> start_{};
    std::array<double, 4> contacts_{};  // X+, X-, Y+, Y-
};
