/*
 * Matches hardware ids against a short vendor table by substring, and flags text whose bytes are
 * mostly not printable.
 */
#include "serial/port_classification.h"

namespace {

struct KnownVendor {
    const char* vendorId;
    const char* chip;
};

const KnownVendor kKnownVendors[] = {
    {"1A86", "CH340"}, {"10C4", "CP2102"}, {"0403", "FTDI"}, {"2341", "Arduino"}};

}  // namespace

bool isKnownUsbSerial(const std::string& hardwareId) {
    return chipName(hardwareId) != "Unknown";
}

std::string chipName(const std::string& hardwareId) {
    for (const KnownVendor& vendor : kKnownVendors)
        if (hardwareId.find(vendor.vendorId) != std::string::npos) return vendor.chip;
    return "Unknown";
}

bool looksGarbled(const std::string& text) {
    if (text.empty()) return false;
    std::size_t odd = 0;
    for (unsigned char c : text)
        if (!((c >= 0x20 && c <= 0x7E) || c == '\r' || c == '\n')) ++odd;
    // Integer form of "more than 30%": with 10 bytes, 3 odd ones give 30 > 30 (false) and 4 give
    // 40 > 30 (true).
    return odd * 10 > text.size() * 3;
}
