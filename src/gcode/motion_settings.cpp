/*
 * Holds the controller's motion settings, compares them field by field, and writes one numbered
 * setting at a time the way the controller would store it, refusing any other setting number or a
 * negative or non-finite value.
 */
#include "gcode/motion_settings.h"

#include <cmath>

bool MotionSettings::operator==(const MotionSettings& other) const {
    return stepIdleDelayMs == other.stepIdleDelayMs && junctionDeviation == other.junctionDeviation &&
           arcTolerance == other.arcTolerance && laserMode == other.laserMode &&
           reportsInches == other.reportsInches && stepsPerMm == other.stepsPerMm &&
           maxRate == other.maxRate && acceleration == other.acceleration && softLimits == other.softLimits &&
           maxTravel == other.maxTravel;
}

// 255 means the motors stay enabled, so no wait is counted; otherwise $1=25 gives 0.025 s.
double MotionSettings::idleDelaySeconds() const { return stepIdleDelayMs >= 255 ? 0.0 : stepIdleDelayMs / 1000.0; }

bool isMotionSetting(int id) {
    return id == 1 || id == 11 || id == 12 || id == 13 || id == 20 || id == 32 || (id >= 100 && id <= 102) ||
           (id >= 110 && id <= 112) || (id >= 120 && id <= 122) || (id >= 130 && id <= 132);
}

bool setMotionSetting(MotionSettings& settings, int id, double value) {
    if (!isMotionSetting(id) || !std::isfinite(value) || value < 0) return false;
    switch (id) {
    // Whole milliseconds wrapped to 0-255: 300.7 becomes 300, then 44.
    case 1: settings.stepIdleDelayMs = std::fmod(std::trunc(value), 256.0); return true;
    case 11: settings.junctionDeviation = value; return true;
    case 12: settings.arcTolerance = value; return true;
    case 13: settings.reportsInches = std::trunc(value) != 0; return true;
    case 20: settings.softLimits = std::trunc(value) != 0; return true;
    case 32: settings.laserMode = std::trunc(value) != 0; return true;
    default: break;
    }
    // Checked above, so only 100-102, 110-112, 120-122 and 130-132 reach here; the last digit
    // picks X, Y or Z, e.g. $121 sets the Y acceleration.
    const size_t axis = size_t(id % 10);
    if (id < 110) settings.stepsPerMm[axis] = value;
    else if (id < 120) settings.maxRate[axis] = value;
    else if (id < 130) settings.acceleration[axis] = value;
    else settings.maxTravel[axis] = value;
    return true;
}
