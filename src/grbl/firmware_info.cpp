#include "grbl/firmware_info.h"

#include <cctype>
#include <climits>

// Receive buffer sizes taken as reported; outside them the report is not believed and 128 is used.
static constexpr int kSmallestReceiveBuffer = 64;
static constexpr int kLargestReceiveBuffer = 65536;

static bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Reads the run of digits at `at` (saturating), moving `at` past it; false when there is none.
static bool readNumber(const std::string& text, std::size_t& at, int& number) {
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

static void updateFamily(const std::string& line, FirmwareInfo& info) {
    if (contains(line, "FluidNC")) {
        info.family = FirmwareFamily::FluidNC;
    } else if (contains(line, "GrblHAL") || contains(line, "grblHAL") || contains(line, "[FIRMWARE:grblHAL")) {
        info.family = FirmwareFamily::GrblHal;
    } else if (line.rfind("Grbl ", 0) == 0 || line.rfind("GRBL ", 0) == 0) {
        info.family = FirmwareFamily::Grbl;
    }
}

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
    info.receiveBufferBytes = buffer >= kSmallestReceiveBuffer && buffer <= kLargestReceiveBuffer ? buffer : 0;
}

void updateFirmwareInfo(const std::string& line, FirmwareInfo& info) {
    updateFamily(line, info);
    std::size_t at = std::string::npos;
    for (const char* tag : {"[VER:", "GrblHAL ", "Grbl ", "GRBL "}) {
        const std::size_t found = line.find(tag);
        if (found != std::string::npos) {
            at = found + std::string(tag).size();
            break;
        }
    }
    if (at != std::string::npos) {
        while (at < line.size() && !isDigit(line[at])) at++;
        int major = 0;
        int minor = 0;
        if (readNumber(line, at, major) && at < line.size() && line[at] == '.' && readNumber(line, ++at, minor)) {
            info.versionMajor = major;
            info.versionMinor = minor;
        }
    }
    const std::size_t options = line.find("[OPT:");
    if (options != std::string::npos) updateOptions(line, options, info);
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
