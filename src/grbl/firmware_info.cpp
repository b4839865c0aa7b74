/*
 * Builds up a FirmwareInfo across many received lines: each call of updateFirmwareInfo reads one
 * line and changes only the fields that line carries, so the greeting, the "[VER:" line and the
 * "[OPT:" line each add their part. The family comes only from the greeting or a build line, and
 * the version from the number after the greeting's first space or after "[VER:". The options,
 * planner blocks and receive buffer come from "[OPT:". dialectOf then turns the gathered info into
 * a ControllerDialect built on GRBL 1.1's.
 */
#include "grbl/firmware_info.h"

#include "grbl/grbl_protocol.h"

#include <cctype>
#include <climits>

// Receive buffer sizes taken as reported; outside them the report is not believed and 128 is used.
static constexpr int kSmallestReceiveBuffer = 64;
static constexpr int kLargestReceiveBuffer = 65536;

static bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Reads the run of digits at `at` (saturating), moving `at` past it; false when there is none.
static bool readNumber(const std::string& text, std::size_t& at, int& number) {
    // Example: "1.1h" at 0 gives 1 and leaves `at` on the "."; clamping at each digit makes a run
    // like "99999999999" read as INT_MAX.
    if (at >= text.size() || !isDigit(text[at])) return false;
    long value = 0;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > INT_MAX) value = INT_MAX;
    }
    number = static_cast<int>(value);
    return true;
}

static bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

static bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Only the greeting and the build lines tell who the controller is; a message may mention any name.
static void updateFamily(const std::string& line, FirmwareInfo& info) {
    if (!isControllerGreeting(line) && !startsWith(line, "[VER:") && !startsWith(line, "[FIRMWARE:")) return;
    // FluidNC is tested first because its greeting "Grbl 3.7 [FluidNC ...]" also starts with "Grbl
    // ". A line naming no family leaves the family unchanged.
    if (contains(line, "FluidNC")) {
        info.family = FirmwareFamily::FluidNC;
    } else if (contains(line, "GrblHAL") || contains(line, "grblHAL") || contains(line, "[FIRMWARE:grblHAL")) {
        info.family = FirmwareFamily::GrblHal;
    } else if (startsWith(line, "Grbl ") || startsWith(line, "GRBL ")) {
        info.family = FirmwareFamily::Grbl;
    }
}

// `options` is where "[OPT:" starts. For "[OPT:VM,15,128]" the letters are "VM", the planner
// blocks 15 and the buffer 128; for "[OPT:V]" only the letters are read, and the sizes keep what
// they held.
static void updateOptions(const std::string& line, std::size_t options, FirmwareInfo& info) {
    info.optionsSeen = true;
    const std::size_t lettersEnd = line.find_first_of(",]", options);
    const std::string letters = line.substr(options + 5, lettersEnd - (options + 5));
    info.variableSpindle = letters.find('V') != std::string::npos;
    info.mistCoolant = letters.find('M') != std::string::npos;
    if (lettersEnd == std::string::npos || line[lettersEnd] != ',') return;
    std::size_t at = lettersEnd + 1;
    int blocks = 0;
    int buffer = 0;
    if (!readNumber(line, at, blocks) || at >= line.size() || line[at] != ',' || !readNumber(line, ++at, buffer)) return;
    info.plannerBlocks = blocks;
    // Both bounds are inclusive: 32 or 100000 is stored as 0, and 128 as 128.
    info.receiveBufferBytes = buffer >= kSmallestReceiveBuffer && buffer <= kLargestReceiveBuffer ? buffer : 0;
}

void updateFirmwareInfo(const std::string& line, FirmwareInfo& info) {
    updateFamily(line, info);
    // The version follows the firmware's name at the start of its greeting, or opens the build line.
    std::size_t at = std::string::npos;
    if (startsWith(line, "[VER:")) at = 5;
    else if (isControllerGreeting(line)) at = line.find(' ');
    if (at != std::string::npos) {
        while (at < line.size() && !isDigit(line[at])) at++;
        // Example: "Grbl 1.1h ['$' for help]" starts at the space, skips to "1", reads major 1,
        // then the ".", then minor 1, and stops at "h". Without a "." after the major number, the
        // old version stays.
        int major = 0;
        int minor = 0;
        if (readNumber(line, at, major) && at < line.size() && line[at] == '.' && readNumber(line, ++at, minor)) {
            info.versionMajor = major;
            info.versionMinor = minor;
        }
    }
    if (startsWith(line, "[OPT:")) updateOptions(line, 0, info);
}

const char* firmwareFamilyName(FirmwareFamily family) {
    switch (family) {
    case FirmwareFamily::Grbl: return "GRBL";
    case FirmwareFamily::GrblHal: return "grblHAL";
    case FirmwareFamily::FluidNC: return "FluidNC";
    case FirmwareFamily::Unknown: break;
    }
    return "";
}

// Mist coolant is taken from the options for GRBL and unknown builds but forced on for grblHAL and
// FluidNC. A GRBL name carries the version once one has been read: major 1 and minor 1 give "GRBL
// 1.1"; while major is still -1, the base name stays.
ControllerDialect dialectOf(const FirmwareInfo& info) {
    ControllerDialect dialect = grbl11Dialect();
    dialect.mistCoolant = info.mistCoolant;
    switch (info.family) {
    case FirmwareFamily::GrblHal:
        dialect.name = "grblHAL";
        dialect.cannedCycles = dialect.toolTable = dialect.digitalOutputs = dialect.splines = true;
        dialect.mistCoolant = true;
        break;
    case FirmwareFamily::FluidNC:
        dialect.name = "FluidNC";
        dialect.digitalOutputs = dialect.mistCoolant = true;
        break;
    case FirmwareFamily::Grbl:
    case FirmwareFamily::Unknown:
        if (info.versionMajor > 0) {
            dialect.name = "GRBL " + std::to_string(info.versionMajor) + "." + std::to_string(info.versionMinor);
        }
        break;
    }
    return dialect;
}
