#include "grbl/firmware_info.h"

#include <cctype>
#include <climits>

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

void updateFirmwareInfo(const std::string& line, FirmwareInfo& info) {
    std::size_t at = std::string::npos;
    for (const char* tag : {"[VER:", "Grbl ", "GRBL "}) {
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
    if (options != std::string::npos) {
        info.optionsSeen = true;
        const std::size_t lettersEnd = line.find_first_of(",]", options);
        info.variableSpindle = line.substr(options + 5, lettersEnd - (options + 5)).find('V') != std::string::npos;
    }
}
