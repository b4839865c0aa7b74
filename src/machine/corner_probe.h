// Probing a corner of the stock in X, Y and Z through a touch plate laid on it: Z on the plate's top,
// then X and Y against its walls from outside; the corner is the contact plus the tool's radius and the
// wall's offset, its Z the contact less the plate's thickness.
#pragma once

#include "machine/touch_routine.h"

enum class StockCorner { FrontLeft, FrontRight, BackLeft, BackRight };

struct CornerProbeSettings {
    StockCorner corner = StockCorner::FrontLeft;
    double plateThickness = 0;  // the plate's top above the stock's (0: probing the stock itself)
    double wallOffsetX = 0;     // from the face the tool touches to the stock's edge, inwards (mm)
    double wallOffsetY = 0;
    double toolDiameter = 0;
    double travelOut = 15;      // how far out from the start the tool goes down beside the walls
    double depth = 3;           // how far below the plate's top the walls are touched
    double search = 100;        // how far down the Z touch may go
    double lift = 5;            // above the plate's top between the touches and at the end
    TouchFeeds feeds;
};

// Empty when usable, else a translation key.
std::string cornerProbeSettingsProblem(const CornerProbeSettings& settings);

class CornerProbe : public TouchRoutine {
public:
    explicit CornerProbe(const CornerProbeSettings& settings);

protected:
    TouchPlan firstTouch(const std::array<double, 3>& start) override;
    std::optional<TouchPlan> touched(int index, double contact, std::vector<std::string>& moves,
                                     TouchFinding& finding) override;
    std::string missMessage(const std::string& touchName) const override;
    std::string blockedMessage(const std::string& touchName) const override;

private:
    CornerProbeSettings settings_;
    double sx_ = 1, sy_ = 1;  // the direction of the X and Y touches: towards the stock
    std::array<double, 3> start_{};
    double plateTop_ = 0;
    double edgeX_ = 0;
};
