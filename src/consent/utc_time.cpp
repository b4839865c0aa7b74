/*
 * Formats a time as UTC with gmtime_r and strftime; an unconvertible time, or one too long for the
 * 32-byte buffer (strftime then returns 0), gives an empty string.
 */
#include "consent/utc_time.h"

std::string formatUtcTimestamp(std::time_t time) {
    std::tm parts{};
    if (gmtime_r(&time, &parts) == nullptr) return std::string();
    char text[32];
    const std::size_t length = std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &parts);
    return std::string(text, length);
}

std::string currentUtcTimestamp() { return formatUtcTimestamp(std::time(nullptr)); }
