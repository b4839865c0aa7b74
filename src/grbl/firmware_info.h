// What the controller has told about itself: its family and version from the welcome or build line,
// and its options with the planner blocks and receive buffer size.
#pragma once

#include <string>

#include "gcode/controller_dialect.h"

// The firmware families that speak GRBL's protocol.
enum class FirmwareFamily { Unknown, Grbl, GrblHal, FluidNC };

struct FirmwareInfo {
    int versionMajor = -1;
    int versionMinor = -1;
    bool optionsSeen = false;
    bool variableSpindle = false;  // "V" among the option letters of the "[OPT:" line
    bool mistCoolant = false;      // "M" among them
    int plannerBlocks = 0;         // the "[OPT:" line's second field, 0 until reported
    int receiveBufferBytes = 0;    // its third field, 0 until reported (or when out of reason)
    FirmwareFamily family = FirmwareFamily::Unknown;
};

// Reads a family and version from "Grbl 1.1h ['$' for help]", "GrblHAL 1.1f ['$' or '$HELP' for help]",
// "Grbl 3.7 [FluidNC v3.7.8 ...]", "[VER:1.1h...]", "[FIRMWARE:grblHAL]" or "GRBL 1.1 ...", and notes
// an "[OPT:" line with its variable spindle option and sizes ("[OPT:V,15,128]": the letters before
// the first comma, then the planner blocks and the receive buffer size in bytes).
void updateFirmwareInfo(const std::string& line, FirmwareInfo& info);

// "GRBL", "grblHAL", "FluidNC", or "" while unknown (a controller that gave only "[VER:" and "[OPT:"
// lines without a family's mark is a GRBL as far as the protocol goes).
const char* firmwareFamilyName(FirmwareFamily family);

// What a controller of this family and build takes beyond GRBL 1.1, as a first guess (a dry run on it
// is the final word): GRBL 1.1 with mist coolant when built with it; grblHAL with its canned cycles,
// tool table, outputs and splines; FluidNC with its outputs and mist coolant.
ControllerDialect dialectOf(const FirmwareInfo& info);
