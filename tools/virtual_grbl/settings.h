// The 34 "$" settings of the virtual controller: defaults of a small desktop router, writes and the "$$" dump.
#pragma once

#include "axes.h"

#include <map>
#include <string>

namespace vgrbl {

class Settings {
public:
    Settings();

    // Writes one setting as "$N=value" does; returns a status code (0 when stored).
    int store(double id, double value);
    // "$N=value" lines of every setting in GRBL's order, each ended by "\r\n".
    std::string dump() const;

    bool has(int id) const { return values_.count(id) != 0; }
    double value(int id) const;
    bool flag(int id) const { return value(id) != 0.0; }

    // Per-axis values in the units the motion code uses.
    Vec3 stepsPerMm() const { return axis(100); }
    Vec3 maxRateMmPerSec() const { return axis(110) * (1.0 / 60.0); }
    Vec3 accelerationMmPerSec2() const { return axis(120); }
    Vec3 maxTravel() const { return axis(130); }

private:
    Vec3 axis(int firstId) const { return {value(firstId), value(firstId + 1), value(firstId + 2)}; }

    std::map<int, double> values_;
};

}  // namespace vgrbl
