#include "serial/missing_driver.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/i18n.h"

namespace fs = std::filesystem;

namespace {

struct KnownAdapter {
    const char* identifier;
    const char* chip;
};

const KnownAdapter kKnownAdapters[] = {
    {"VID_1A86&PID_7523", "CH340"},       {"VID_1A86&PID_5523", "CH341"},
    {"VID_10C4&PID_EA60", "CP2102"},      {"VID_0403&PID_6001", "FT232"},
    {"VID_2341&PID_0043", "Arduino Uno"}, {"VID_2341&PID_0042", "Arduino Mega"},
};

std::string readIdAttribute(const fs::path& file) {
    std::ifstream in(file);
    std::string text;
    in >> text;
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

const char* recognisedChip(const fs::path& device) {
    const std::string vendor = readIdAttribute(device / "idVendor");
    const std::string product = readIdAttribute(device / "idProduct");
    if (vendor.empty() || product.empty()) return nullptr;
    const std::string identifier = "VID_" + vendor + "&PID_" + product;
    for (const KnownAdapter& adapter : kKnownAdapters)
        if (identifier == adapter.identifier) return adapter.chip;
    return nullptr;
}

// Interface directories are named after their device: "1-1:1.0" inside "1-1".
bool anyInterfaceHasDriver(const fs::path& device) {
    const std::string prefix = device.filename().string() + ":";
    std::error_code error;
    fs::directory_iterator entries(device, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        std::error_code ignored;
        if (entries->path().filename().string().rfind(prefix, 0) != 0) continue;
        if (fs::exists(entries->path() / "driver", ignored)) return true;
    }
    return false;
}

}  // namespace

std::string findMissingDriver(const std::string& usbDevicesRoot) {
    std::vector<fs::path> devices;
    std::error_code error;
    fs::directory_iterator entries(usbDevicesRoot, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error))
        devices.push_back(entries->path());
    std::sort(devices.begin(), devices.end());
    for (const fs::path& device : devices) {
        const char* chip = recognisedChip(device);
        if (chip != nullptr && !anyInterfaceHasDriver(device))
            return formatMessage("diag.missing_driver", chip);
    }
    return {};
}
