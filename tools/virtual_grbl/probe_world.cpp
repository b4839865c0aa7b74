/*
 * Models what a probe tip can meet: a shaped plate with an optional round hole, a round tool
 * sensor and a rectangular box. surfaceAt gives the highest top under a point, touches adds side
 * contact with the hole wall and box, and contactAlong samples a straight move for the first
 * change in contact and refines it by bisection.
 */
#include "probe_world.h"

#include <algorithm>
#include <cmath>

namespace vgrbl {

namespace {

constexpr double kSearchStep = 0.02;  // mm between checks along a move; bisection then finds the edge

}  // namespace

std::optional<double> ProbeWorld::surfaceAt(double x, double y) const {
    std::optional<double> top;
    // Inside the hole there is no plate surface. Where the sensor overlaps the plate, the higher
    // of the two tops wins.
    if (plateTopZ && !(hole && std::hypot(x - hole->x, y - hole->y) < hole->radius))
        top = *plateTopZ + shape.heightAt(x, y);
    if (sensor && std::hypot(x - sensor->x, y - sensor->y) <= sensor->radius)
        top = top ? std::max(*top, sensor->topZ) : sensor->topZ;
    return top;
}

bool ProbeWorld::touches(const Vec3& tip) const {
    const std::optional<double> surface = surfaceAt(tip[0], tip[1]);
    if (surface && tip[2] <= *surface) return true;
    // The tool's side against the hole's wall, below the plate's top at the tool's centre.
    if (plateTopZ && hole && toolRadius > 0 && std::hypot(tip[0] - hole->x, tip[1] - hole->y) < hole->radius &&
        std::hypot(tip[0] - hole->x, tip[1] - hole->y) + toolRadius >= hole->radius &&
        tip[2] <= *plateTopZ + shape.heightAt(tip[0], tip[1]))
        return true;
    if (box && tip[2] <= box->topZ) {
        // Each distance is zero inside the box's extent on that axis and the gap to the nearest
        // edge otherwise. The tool touches when that gap is within its radius.
        const double dx = std::max({box->x - tip[0], 0.0, tip[0] - (box->x + box->sizeX)});
        const double dy = std::max({box->y - tip[1], 0.0, tip[1] - (box->y + box->sizeY)});
        if (std::hypot(dx, dy) <= toolRadius) return true;
    }
    return false;
}

std::optional<Vec3> ProbeWorld::contactAlong(const Vec3& from, const Vec3& to, bool away) const {
    const auto changed = [&](const Vec3& point) { return touches(point) != away; };
    // With away set, the state sought is loss of contact, so a start point already out of contact
    // yields nothing.
    if (changed(from)) return std::nullopt;  // already in the state the probe looks for
    const double distance = length(to - from);
    const int steps = std::max(1, static_cast<int>(std::ceil(distance / kSearchStep)));
    Vec3 before = from;
    for (int i = 1; i <= steps; ++i) {
        const Vec3 point = from + (to - from) * (static_cast<double>(i) / steps);
        if (changed(point)) {
            Vec3 outside = before, inside = point;
            // Sixty halvings shrink a 0.02 mm interval below double rounding. Returning the inside
            // end guarantees the point is in the changed state.
            for (int k = 0; k < 60; ++k) {
                const Vec3 middle = (outside + inside) * 0.5;
                if (changed(middle)) inside = middle;
                else outside = middle;
            }
            return inside;
        }
        before = point;
    }
    return std::nullopt;
}

}  // namespace vgrbl
