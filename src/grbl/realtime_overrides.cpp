/*
 * Decides, from the firmware version and build options, which GRBL real-time overrides a
 * controller takes, and maps each support state to the translation key shown to the operator.
 */
#include "grbl/realtime_overrides.h"

OverrideSupport overrideSupportOf(const FirmwareInfo& info) {
    // A negative version number means the version has not been read yet.
    if (info.versionMajor < 0 || info.versionMinor < 0) return OverrideSupport::Detecting;
    if (info.versionMajor < 1 || (info.versionMajor == 1 && info.versionMinor < 1)) return OverrideSupport::Unsupported;
    // Version 1.1 or later, but without the build options the spindle support is not known yet.
    if (!info.optionsSeen) return OverrideSupport::Detecting;
    return info.variableSpindle ? OverrideSupport::Supported : OverrideSupport::SpindleUnsupported;
}

bool isSpindleOverride(OverrideCommand command) {
    // Relies on the spindle bytes being numbered last, from SpindleReset (0x99) up; all feed and
    // rapid bytes are below it.
    return static_cast<std::uint8_t>(command) >= static_cast<std::uint8_t>(OverrideCommand::SpindleReset);
}

bool overrideAllowed(OverrideSupport support, OverrideCommand command) {
    switch (support) {
    case OverrideSupport::Supported: return true;
    case OverrideSupport::SpindleUnsupported: return !isSpindleOverride(command);
    case OverrideSupport::Detecting:
    case OverrideSupport::Unsupported: break;
    }
    return false;
}

const char* overrideSupportTextKey(OverrideSupport support) {
    switch (support) {
    case OverrideSupport::Detecting: return "override.detecting";
    case OverrideSupport::Unsupported: return "override.unsupported";
    case OverrideSupport::SpindleUnsupported: return "override.spindle_pwm_unsupported";
    case OverrideSupport::Supported: break;
    }
    return nullptr;
}
