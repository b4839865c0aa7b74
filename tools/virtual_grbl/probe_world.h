// What the virtual probe can touch: the plate (flat, or tilted and twisted, with an optional round hole
// through it), a fixed tool length sensor and a box standing on the table, seen by a tool of a given
// diameter. All in machine coordinates (mm).
#pragma once

#include "axes.h"

#include <optional>

namespace vgrbl {

// A fixed tool length sensor: a round button whose top is at machine Z `topZ`, centred at machine X, Y.
struct ToolSensor {
    double x = 0;
    double y = 0;
    double topZ = 0;
    double radius = 5;
};

// The plate's top as a height over the nominal top at machine X, Y:
// tiltX * X / 100 + tiltY * Y / 100 + warp * (X / 100) * (Y / 100), i.e. mm of rise per 100 mm along each
// axis and mm of twist at the corner of a 100 mm square.
struct PlateShape {
    double tiltX = 0;
    double tiltY = 0;
    double warp = 0;
    double heightAt(double x, double y) const {
        return tiltX * x / 100.0 + tiltY * y / 100.0 + warp * (x / 100.0) * (y / 100.0);
    }
};

// A round hole straight through the plate.
struct RoundHole {
    double x = 0;
    double y = 0;
    double radius = 0;
};

// A block standing on the table: its lowest X and Y corner, its size and its top.
struct WorkBox {
    double x = 0;
    double y = 0;
    double sizeX = 0;
    double sizeY = 0;
    double topZ = 0;
};

struct ProbeWorld {
    std::optional<double> plateTopZ;  // the plate's nominal top; none: no plate
    PlateShape shape;
    std::optional<RoundHole> hole;
    std::optional<WorkBox> box;
    std::optional<ToolSensor> sensor;
    double toolRadius = 0;

    // Machine Z of the plate's top (or the sensor's, where it stands) under X, Y; none off the plate
    // or over the hole.
    std::optional<double> surfaceAt(double x, double y) const;
    // The tool, its tip at `tip`, is in material: below the surface under it, or its side in a wall of
    // the hole or the box.
    bool touches(const Vec3& tip) const;
    // Where a move of the tip from `from` to `to` first touches (or, `away`, stops touching), if it does.
    std::optional<Vec3> contactAlong(const Vec3& from, const Vec3& to, bool away) const;
};

}  // namespace vgrbl
