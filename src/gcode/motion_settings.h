// The controller settings a time estimate plans with (and the travel a long jog stays inside, and the unit
// of its position reports), GRBL 1.1h's defaults until the machine's are known.
#pragma once

#include <array>

struct MotionSettings {
    double stepIdleDelayMs = 25;       // $1: the wait after motion stops; 255 keeps the motors on, no wait
    double junctionDeviation = 0.010;  // $11, mm
    double arcTolerance = 0.002;       // $12, mm
    bool laserMode = false;            // $32
    bool reportsInches = false;        // $13: status reports and probe results in inches
    std::array<double, 3> stepsPerMm{250, 250, 250};  // $100-$102
    std::array<double, 3> maxRate{500, 500, 500};     // $110-$112, mm/min
    std::array<double, 3> acceleration{10, 10, 10};   // $120-$122, mm/s^2
    bool softLimits = false;                          // $20: jogs and moves must stay inside the travel
    std::array<double, 3> maxTravel{200, 200, 200};   // $130-$132, mm

    bool operator==(const MotionSettings& other) const;
    bool operator!=(const MotionSettings& other) const { return !(*this == other); }

    // Seconds the controller waits after its motors stop, before it goes on.
    double idleDelaySeconds() const;
    // A position or offset the controller reported, in millimetres.
    double reportedMm(double value) const { return reportsInches ? value * 25.4 : value; }
};

// Whether `id` is one of the settings above.
bool isMotionSetting(int id);

// Stores one setting as the controller would ($1 as a whole number from 0 to 255, $32 as on or off).
// Returns false, leaving everything as it was, when `id` is not a motion setting or the value is not a
// number the controller takes (negative, not finite).
bool setMotionSetting(MotionSettings& settings, int id, double value);
