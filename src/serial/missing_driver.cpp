/*
 * Scans the USB device directories for an adapter whose vendor and product ids match a fixed table
 * but to none of whose interfaces a driver is bound, and returns advice for the first such
 * adapter. Each device's idVendor and idProduct files are read, uppercased and joined into a
 * "VID_xxxx&PID_xxxx" text that is compared with the table. Its interface subdirectories are then
 * checked for a "driver" entry. Devices are visited in sorted path order, so repeated runs report
 * the same one.
 */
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
    const char* kernelModule;  // the Linux driver of the chip
};

// Entries use the uppercase form that recognisedAdapter builds; a lowercase entry would never
// match.
const KnownAdapter kKnownAdapters[] = {
    {"VID_1A86&PID_7523", "CH340", "ch341"},         {"VID_1A86&PID_5523", "CH341", "ch341"},
    {"VID_10C4&PID_EA60", "CP2102", "cp210x"},       {"VID_0403&PID_6001", "FT232", "ftdi_sio"},
    {"VID_2341&PID_0043", "Arduino Uno", "cdc_acm"}, {"VID_2341&PID_0042", "Arduino Mega", "cdc_acm"},
    {"VID_067B&PID_2303", "PL2303", "pl2303"},
};

std::string readIdAttribute(const fs::path& file) {
    std::ifstream in(file);
    std::string text;
    in >> text;
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

const KnownAdapter* recognisedAdapter(const fs::path& device) {
    const std::string vendor = readIdAttribute(device / "idVendor");
    const std::string product = readIdAttribute(device / "idProduct");
    // Interface directories and other entries that lack either id file are skipped here.
    if (vendor.empty() || product.empty()) return nullptr;
    const std::string identifier = "VID_" + vendor + "&PID_" + product;
    for (const KnownAdapter& adapter : kKnownAdapters)
        if (identifier == adapter.identifier) return &adapter;
    return nullptr;
}

// Interface directories are named after their device: "1-1:1.0" inside "1-1".
bool anyInterfaceHasDriver(const fs::path& device) {
    const std::string prefix = device.filename().string() + ":";
    std::error_code error;
    fs::directory_iterator entries(device, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        std::error_code ignored;
        // rfind(prefix, 0) == 0 is a starts-with test, so files such as "idVendor" and child
        // devices such as "1-1.2" are passed over.
        if (entries->path().filename().string().rfind(prefix, 0) != 0) continue;
        // A "driver" entry is enough; if its existence cannot be checked, the interface counts as
        // having no driver.
        if (fs::exists(entries->path() / "driver", ignored)) return true;
    }
    return false;
}

}  // namespace

std::string findMissingDriver(const std::string& usbDevicesRoot) {
    std::vector<fs::path> devices;
    std::error_code error;
    fs::directory_iterator entries(usbDevicesRoot, error);
    // A missing or unreadable root ends the loop, and the result is empty.
    for (; !error && entries != fs::directory_iterator(); entries.increment(error))
        devices.push_back(entries->path());
    // directory_iterator yields entries in no set order, so they are sorted first.
    std::sort(devices.begin(), devices.end());
    for (const fs::path& device : devices) {
        const KnownAdapter* adapter = recognisedAdapter(device);
        if (adapter != nullptr && !anyInterfaceHasDriver(device)) {
            // Example: an unbound CH340 gives the message naming "CH340" and a line with "sudo
            // modprobe ch341".
            return formatMessage("diag.missing_driver", adapter->chip) + "\n" +
                   formatMessage("diag.driver_module", std::string("sudo modprobe ") + adapter->kernelModule);
        }
    }
    return {};
}
