// What the controller has told about itself: its version from the welcome or build line, and its options.
#pragma once

#include <string>

struct FirmwareInfo {
    int versionMajor = -1;
    int versionMinor = -1;
    bool optionsSeen = false;
    bool variableSpindle = false;  // "V" among the option letters of the "[OPT:" line
};

// Reads a version from "[VER:1.1h...]", "Grbl 1.1h ..." or "GRBL 1.1 ..." and notes an "[OPT:" line
// with its variable spindle option ("[OPT:V,15,128]": the letters before the first comma).
void updateFirmwareInfo(const std::string& line, FirmwareInfo& info);
