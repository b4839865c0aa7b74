// The 34 "$" settings of the virtual controller: GRBL 1.1h's defaults (or a small desktop router's),
// writes and the "$$" dump.
#pragma once

#include "axes.h"

#include <map>
#include <string>

namespace vgrbl {

// The values a controller starts with: GRBL 1.1h's own defaults, or those of a typical small desktop router
// (faster and stiffer: 800 steps/mm, 2000 mm/min, 100 mm/s^2 on X and Y).
enum class Profile { Grbl, Router };

class Settings {
public:
    explicit Settings(Profile profile = Profile::Grbl);

    // The values "$RST=$" restores: those of the profile these settings started from.
    Settings defaults() const { return Settings(profile_); }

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

    Profile profile_;
    std::map<int, double> values_;
};

}  // namespace vgrbl
