/*
 * Finds a stock corner with three touches: Z down onto the plate, then the X wall, then the Y
 * wall, each approached from outside towards the start point. The constructor turns the chosen
 * corner into the touch directions sx_ and sy_. firstTouch records the start. touched, called with
 * index 0, 1 and then 2, stores plateTop_ and edgeX_ and plans the next touch; the last call
 * computes the corner from both and the current contact.
 */
#include "machine/corner_probe.h"

#include <cmath>

#include "app/i18n.h"

std::string cornerProbeSettingsProblem(const CornerProbeSettings& s) {
    for (double value : {s.plateThickness, s.wallOffsetX, s.wallOffsetY, s.toolDiameter, s.travelOut, s.depth,
                         s.search, s.lift}) {
        if (!std::isfinite(value)) return "corner_probe.bad_settings";
    }
    // travelOut must exceed the tool's radius plus the back-off and must not exceed search: with a
    // 6 mm tool and a 1 mm back-off, it must be over 4.
    if (s.plateThickness < 0 || s.toolDiameter < 0 || s.depth <= 0 || s.search <= 0 || s.lift <= 0 ||
        s.travelOut <= s.toolDiameter / 2 + s.feeds.backOff || s.travelOut > s.search)
        return "corner_probe.bad_settings";
    return {};
}

CornerProbe::CornerProbe(const CornerProbeSettings& settings) : TouchRoutine(settings.feeds), settings_(settings) {
    // FrontLeft gives +1 and +1, so both touches move towards positive X and Y; BackRight gives -1
    // and -1.
    const bool right = settings.corner == StockCorner::FrontRight || settings.corner == StockCorner::BackRight;
    const bool back = settings.corner == StockCorner::BackLeft || settings.corner == StockCorner::BackRight;
    sx_ = right ? -1 : 1;
    sy_ = back ? -1 : 1;
}

TouchPlan CornerProbe::firstTouch(const std::array<double, 3>& start) {
    start_ = start;
    TouchPlan plan;
    plan.axis = 2;
    plan.target = start[2] - settings_.search;
    plan.escape = {move("Z", {start[2]})};
    plan.name = "Z";
    return plan;
}

std::optional<TouchPlan> CornerProbe::touched(int index, double contact, std::vector<std::string>& moves,
                                              TouchFinding& finding) {
    // At index 0 plateTop_ is not yet set, so the fresh contact is used.
    const double liftZ = (index == 0 ? contact : plateTop_) + settings_.lift;
    const double radius = settings_.toolDiameter / 2;
    TouchPlan plan;
    switch (index) {
    case 0: {  // the plate's top: out beside the X wall and down
        plateTop_ = contact;
        // The tool goes down on the far side of the wall: start X 100, sx_ 1 and travelOut 15 give
        // 85, and the touch heads back towards 100.
        const double outX = start_[0] - sx_ * settings_.travelOut;
        moves = {move("Z", {liftZ}), move("X", {outX})};
        plan.drop = plateTop_ - settings_.depth;
        plan.axis = 0;
        plan.target = start_[0];
        plan.escape = {move("X", {outX}), move("Z", {liftZ})};
        plan.name = sx_ > 0 ? "X+" : "X-";
        return plan;
    }
    case 1: {  // the X wall: back, up, and out beside the Y wall
        edgeX_ = contact;
        const double outY = start_[1] - sy_ * settings_.travelOut;
        // The tool backs off against the touch direction before it lifts, so it does not drag on
        // the wall.
        moves = {move("X", {contact - sx_ * settings_.feeds.backOff}), move("Z", {liftZ}),
                 move("XY", {start_[0], outY})};
        plan.drop = plateTop_ - settings_.depth;
        plan.axis = 1;
        plan.target = start_[1];
        plan.escape = {move("Y", {outY}), move("Z", {liftZ})};
        plan.name = sy_ > 0 ? "Y+" : "Y-";
        return plan;
    }
    default:  // the Y wall: back and up; the corner is found
        moves = {move("Y", {contact - sy_ * settings_.feeds.backOff}), move("Z", {liftZ})};
        // With edgeX_ 97, sx_ 1, a 6 mm tool and no offset, the corner's X is 100.
        finding.machine = {edgeX_ + sx_ * (radius + settings_.wallOffsetX),
                           contact + sy_ * (radius + settings_.wallOffsetY), plateTop_ - settings_.plateThickness};
        finding.hasZ = true;
        return std::nullopt;
    }
}

std::string CornerProbe::blockedMessage(const std::string& touchName) const {
    return formatMessage("corner_probe.blocked", touchName);
}

std::string CornerProbe::missMessage(const std::string& touchName) const {
    return formatMessage("corner_probe.no_contact", touchName);
}
