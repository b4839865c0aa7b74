// GRBL 1.1's real-time override bytes and whether a controller takes them, decided from its build information.
#pragma once

#include <cstdint>

#include "grbl/firmware_info.h"

// One override request: the byte GRBL 1.1 takes for it.
enum class OverrideCommand : std::uint8_t {
    FeedReset = 0x90,        // feed 100 %
    FeedPlus10 = 0x91,       // feed +10 % (up to 200 %)
    FeedMinus10 = 0x92,      // feed -10 % (down to 10 %)
    FeedPlus1 = 0x93,
    FeedMinus1 = 0x94,
    RapidFull = 0x95,        // rapids 100 %
    RapidHalf = 0x96,        // rapids 50 %
    RapidQuarter = 0x97,     // rapids 25 %
    SpindleReset = 0x99,     // spindle or laser power 100 %
    SpindlePlus10 = 0x9A,
    SpindleMinus10 = 0x9B,
    SpindlePlus1 = 0x9C,
    SpindleMinus1 = 0x9D,
};

enum class OverrideSupport {
    Detecting,           // the version or the build options are not known yet
    Unsupported,         // the firmware is older than GRBL 1.1: no overrides at all
    SpindleUnsupported,  // feed and rapid overrides only: built without the variable spindle ("V")
    Supported,           // feed, rapid and spindle
};

OverrideSupport overrideSupportOf(const FirmwareInfo& info);

// Whether a controller with this support takes the command.
bool overrideAllowed(OverrideSupport support, OverrideCommand command);

bool isSpindleOverride(OverrideCommand command);

// The translation key that explains a support state to the operator ("override.detecting", ...), or
// nullptr for Supported.
const char* overrideSupportTextKey(OverrideSupport support);
