/*
 * Plans the four wall touches of centre finding for the TouchRoutine base. firstTouch records the
 * start and returns the X+ plan. Each touched call stores its contact, fills a back-off move and
 * returns the next plan; after the fourth it fills the centre and diameter instead. touchAlong
 * builds every plan from the settings, start_ and the centre line passed to it, so the touches
 * must arrive in contacts_ order.
 */
#include "machine/centre_probe.h"

#include <cmath>

#include "app/i18n.h"

// Non-finite values are rejected first because comparisons with NaN are false, so a NaN would slip
// past the range checks below.
std::string centreProbeSettingsProblem(const CentreProbeSettings& s) {
    for (double value : {s.diameter, s.clearance, s.depth, s.toolDiameter}) {
        if (!std::isfinite(value)) return "centre_probe.bad_settings";
    }
    if (s.diameter <= 0 || s.clearance <= 0 || s.depth <= 0 || s.toolDiameter < 0) return "centre_probe.bad_settings";
    // A hole must be wider than the tool: a 20 mm hole with a 20 mm tool is rejected.
    if (!s.boss && s.toolDiameter >= s.diameter) return "centre_probe.bad_settings";
    return {};
}

// For a hole: down at the centre, then outwards to the rough wall plus the clearance; back to the centre.
// For a boss: out beyond the rough wall, the tool's radius and the clearance, down, then inwards to the
// centre; back out and up.
TouchPlan CentreProbe::touchAlong(int axis, double sign, double centreX, double centreY) const {
    // For example, a start Z of -10 and a depth of 3 give a touch height of -13.
    const double radius = settings_.diameter / 2, bottom = start_[2] - settings_.depth;
    const double centre = axis == 0 ? centreX : centreY;
    const char* letter = axis == 0 ? "X" : "Y";
    TouchPlan plan;
    plan.axis = axis;
    plan.name = std::string(letter) + (sign > 0 ? "+" : "-");
    if (!settings_.boss) {
        plan.approach = {move("XY", {centreX, centreY})};
        if (axis == 0 && sign > 0) plan.drop = bottom;  // the later touches start down there already
        // A hole's target ignores the tool: centre 0, diameter 20, clearance 5 and sign -1 give
        // -15.
        plan.target = centre + sign * (radius + settings_.clearance);
        plan.escape = {move("XY", {centreX, centreY}), move("Z", {start_[2]})};
        return plan;
    }
    // With centre 0, diameter 20, tool 6, clearance 5 and sign +1, the boss touch starts at 18.
    const double outside = centre + sign * (radius + settings_.toolDiameter / 2 + settings_.clearance);
    // The probe rises to the start Z before crossing over the boss, then goes out on the touch
    // axis while keeping the other coordinate on the centre line.
    plan.approach = {move("Z", {start_[2]}), axis == 0 ? move("XY", {outside, centreY}) : move("XY", {centreX, outside})};
    plan.drop = bottom;
    plan.target = centre;
    plan.escape = {move(letter, {outside}), move("Z", {start_[2]})};
    return plan;
}

TouchPlan CentreProbe::firstTouch(const std::array<double, 3>& start) {
    start_ = start;
    return touchAlong(0, 1, start[0], start[1]);
}

std::optional<TouchPlan> CentreProbe::touched(int index, double contact, std::vector<std::string>& moves,
                                              TouchFinding& finding) {
    // At index 0 the X- slot may still hold a stale value, but centreX is only used from index 1
    // on.
    contacts_[static_cast<std::size_t>(index)] = contact;
    const double centreX = (contacts_[0] + contacts_[1]) / 2;
    const double away = settings_.boss ? 1 : -1;  // the way from the wall back to where the touch began
    const char* letter = index < 2 ? "X" : "Y";
    const double sign = index % 2 == 0 ? 1 : -1;
    // For a hole, away is -1 and the back-off moves towards the centre: an X+ contact of 12.3 with
    // a 1 mm back-off gives 11.3.
    moves = {move(letter, {contact + away * sign * settings_.feeds.backOff})};
    switch (index) {
    case 0: return touchAlong(0, -1, start_[0], start_[1]);
    case 1: return touchAlong(1, 1, centreX, start_[1]);
    case 2: return touchAlong(1, -1, centreX, start_[1]);
    default: break;
    }
    const double centreY = (contacts_[2] + contacts_[3]) / 2;
    const double tool = settings_.boss ? -settings_.toolDiameter : settings_.toolDiameter;
    // A boss rises before crossing to the centre, while a hole crosses first and then rises, so
    // neither drags across a wall.
    if (settings_.boss) moves.push_back(move("Z", {start_[2]}));
    moves.push_back(move("XY", {centreX, centreY}));
    if (!settings_.boss) moves.push_back(move("Z", {start_[2]}));
    finding.machine = {centreX, centreY, 0};
    finding.hasZ = false;
    // Contacts are tool-centre positions. For a hole, Y contacts of 10 and -10 with a 6 mm tool
    // give 26; for a boss, 16 and -16 give 26.
    finding.diameter = contacts_[2] - contacts_[3] + tool;
    return std::nullopt;
}

std::string CentreProbe::blockedMessage(const std::string& touchName) const {
    return formatMessage("centre_probe.blocked", touchName);
}

std::string CentreProbe::missMessage(const std::string& touchName) const {
    return formatMessage(settings_.boss ? "centre_probe.no_contact_boss" : "centre_probe.no_contact_hole", touchName);
}
