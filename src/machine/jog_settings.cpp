// The jog pad's step and speed presets.
#include "machine/jog_settings.h"

#include <algorithm>
#include <cstdlib>

#include "app/i18n.h"

// Holds only kJogStepCount - 1 labels: the continuous entry has none, so the lookups test for it
// before indexing.
static const char* const kStepLabels[kJogStepCount - 1] = {"0.01", "0.1", "0.5", "1", "5", "10", "100"};
static const char* const kSpeedLabels[kJogSpeedCount] = {"100", "300", "500", "1000", "2000"};
// Runs parallel to kSpeedLabels, index for index.
static const std::int32_t kSpeeds[kJogSpeedCount] = {100, 300, 500, 1000, 2000};

// Out-of-range indices clamp: -1 gives 0 and 9 gives 7, the continuous entry.
static int clampStep(int index) { return std::clamp(index, 0, kJogStepCount - 1); }
static int clampSpeed(int index) { return std::clamp(index, 0, kJogSpeedCount - 1); }

const char* jogStepLabel(int index) {
    const int step = clampStep(index);
    return step == kContinuousJogStep ? tr("combo.continuous") : kStepLabels[step];
}

const char* jogSpeedLabel(int index) { return kSpeedLabels[clampSpeed(index)]; }

bool isContinuousJog(int stepIndex) { return clampStep(stepIndex) == kContinuousJogStep; }

float jogStepMillimetres(int stepIndex) {
    const int step = clampStep(stepIndex);
    // The step size is parsed from its label, so "0.5" gives 0.5f; continuous gives
    // kContinuousJogDistance.
    return step == kContinuousJogStep ? kContinuousJogDistance : std::strtof(kStepLabels[step], nullptr);
}

std::int32_t jogFeed(int speedIndex) { return kSpeeds[clampSpeed(speedIndex)]; }
