// The jog pad's step and speed presets and the lookups that keep an index inside its list.
#pragma once

#include <cstdint>

constexpr int kJogStepCount = 8;        // "0.01" ... "100", then continuous
constexpr int kJogSpeedCount = 5;       // 100 ... 2000 mm/min
constexpr int kContinuousJogStep = 7;   // the step entry that jogs until the button is released
constexpr float kContinuousJogDistance = 10000.0f;

// The operator's choice on the jog pad; not kept between runs.
struct JogSettings {
    int stepIndex = 3;   // 1 mm
    int speedIndex = 3;  // 1000 mm/min
};

// The combo text of a step entry: "0.01" ... "100", and the translated "Continuous" for the last one.
const char* jogStepLabel(int index);
// The combo text of a speed entry: "100" ... "2000".
const char* jogSpeedLabel(int index);

// Both lookups clamp the index into the list: below 0 gives the first entry, beyond the end the last.
bool isContinuousJog(int stepIndex);
float jogStepMillimetres(int stepIndex);  // the entry's text as a number; 10000 for continuous
std::int32_t jogFeed(int speedIndex);     // mm/min
