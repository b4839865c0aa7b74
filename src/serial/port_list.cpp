/*
 * Builds the port list from the filesystem. Hardware ports are tty class entries under sysfs with
 * a known name prefix, a resolvable device link and an existing device node, described from the
 * USB device above them when there is one. Virtual ports are symlinks in a registry directory
 * pointing at their terminal, with an optional identity file beside each link. Each kind is sorted
 * on its own in natural name order, and listPorts puts the hardware ones first. Every filesystem
 * call takes an error_code, so unreadable entries are skipped or end the walk instead of throwing.
 */
#include "serial/port_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "serial/virtual_port_registry.h"

namespace fs = std::filesystem;

namespace {

// A name qualifies by prefix alone, so "ttyS" admits ttyS0 and ttyS31 alike; every other tty class
// entry is skipped.
const char* const kPortPrefixes[] = {"ttyUSB", "ttyACM", "ttyAMA", "rfcomm", "ttyS"};

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Orders "ttyUSB2" before "ttyUSB10": runs of digits compare by value.
bool naturalLess(const std::string& a, const std::string& b) {
    // Example: "ttyUSB2" against "ttyUSB10" matches letter by letter up to the digits, then the
    // runs "2" and "10" compare by length after leading zeros are dropped, 1 < 2, so the first is
    // less; "007" and "7" are equal runs and the comparison goes on after them.
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) &&
            std::isdigit(static_cast<unsigned char>(b[j]))) {
            std::size_t iEnd = i, jEnd = j;
            while (iEnd < a.size() && std::isdigit(static_cast<unsigned char>(a[iEnd]))) ++iEnd;
            while (jEnd < b.size() && std::isdigit(static_cast<unsigned char>(b[jEnd]))) ++jEnd;
            std::string x = a.substr(i, iEnd - i), y = b.substr(j, jEnd - j);
            x.erase(0, std::min(x.find_first_not_of('0'), x.size()));
            y.erase(0, std::min(y.find_first_not_of('0'), y.size()));
            if (x.size() != y.size()) return x.size() < y.size();
            if (x != y) return x < y;
            i = iEnd;
            j = jEnd;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // When one string is used up, the one with fewer characters left orders first; equal
    // remainders give false, which keeps the order strict for std::sort.
    return a.size() - i < b.size() - j;
}

// First line of a sysfs attribute without trailing white space; empty when it cannot be read.
std::string readAttribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    // A missing or unreadable file leaves the stream failed, so getline extracts nothing and the
    // line stays empty.
    std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Name of the bus a sysfs device belongs to ("usb-serial", "platform", "serial-base", ...).
std::string subsystemOf(const fs::path& device) {
    std::error_code error;
    // The subsystem entry is a link to the bus directory; its resolved last component is the bus
    // name, and an unresolvable link gives an empty name that matches no bus tested below.
    fs::path target = fs::canonical(device / "subsystem", error);
    return error ? std::string() : target.filename().string();
}

// A ttyS entry exists for every possible 8250 line; only those backed by a detected UART are ports.
bool isPlaceholderUart(const fs::path& ttyDir, fs::path device) {
    if (readAttribute(ttyDir / "type") == "0") return true;  // PORT_UNKNOWN: no UART answered
    // Newer kernels put serial-base port and controller devices between the tty and its hardware.
    for (int level = 0; level < 3 && subsystemOf(device) == "serial-base"; ++level)
        device = device.parent_path();
    // After climbing past at most three serial-base levels, a device on the platform bus counts as
    // a placeholder; a device on any other bus keeps the port.
    return subsystemOf(device) == "platform";
}

// Fills description and hardware id from the USB device above `device`, if there is one.
void describeUsbDevice(const fs::path& device, PortInfo& info) {
    std::error_code error;
    fs::path interface;
    fs::path usbDevice = device;
    for (int level = 0;
         !(fs::exists(usbDevice / "idVendor", error) && fs::exists(usbDevice / "idProduct", error));
         ++level) {
        // A ttyUSB device sits below its USB interface, a ttyACM device is the interface itself.
        if (level == 2 || !usbDevice.has_relative_path()) return;
        // The walk climbs at most two levels; interface ends as the directory just below the USB
        // device and stays empty only when `device` itself carries idVendor.
        interface = usbDevice;
        usbDevice = usbDevice.parent_path();
    }
    // Upper-cased so the identity reads the same whatever case sysfs uses, since
    // findRememberedPort compares ids as exact strings.
    const std::string vendor = upper(readAttribute(usbDevice / "idVendor"));
    const std::string product = upper(readAttribute(usbDevice / "idProduct"));
    // Without both ids there is no USB identity, and description, product and hardware id keep
    // what the caller set.
    if (vendor.empty() || product.empty()) return;

    const std::string manufacturerName = readAttribute(usbDevice / "manufacturer");
    const std::string productName = readAttribute(usbDevice / "product");
    std::string description = manufacturerName;
    if (!productName.empty()) description += (description.empty() ? "" : " ") + productName;
    // With neither manufacturer nor product string the device name set by the caller stays as the
    // description.
    if (!description.empty()) info.description = description;
    info.product = productName;

    info.hardwareId = "USB VID:PID=" + vendor + ":" + product;
    const std::string serialNumber = readAttribute(usbDevice / "serial");
    if (!serialNumber.empty()) info.hardwareId += " SER=" + serialNumber;
    // The location is the interface directory's name when the walk climbed, else the USB device's
    // own; it follows a blank, so reading VID:PID and SER stops before it.
    const std::string location = (interface.empty() ? usbDevice : interface).filename().string();
    info.hardwareId += " LOCATION=" + location;
}

}  // namespace

std::vector<PortInfo> listHardwarePorts(const std::string& sysRoot, const std::string& devRoot) {
    std::vector<std::pair<std::string, PortInfo>> found;
    std::error_code error;
    // If the tty class directory cannot be opened, error is set, the loop never runs and the list
    // is empty.
    fs::directory_iterator entries(fs::path(sysRoot) / "class" / "tty", error);
    // increment(error) ends the walk at the first failing step instead of throwing; entries found
    // so far are kept.
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        if (std::none_of(std::begin(kPortPrefixes), std::end(kPortPrefixes),
                         [&](const char* prefix) { return startsWith(name, prefix); }))
            continue;
        std::error_code ignored;
        // An entry whose device link cannot be resolved has no hardware behind it to describe and
        // is skipped.
        const fs::path device = fs::canonical(entries->path() / "device", ignored);
        if (ignored) continue;
        if (startsWith(name, "ttyS") && isPlaceholderUart(entries->path(), device)) continue;
        const fs::path node = fs::path(devRoot) / name;
        // A node sysfs knows but devRoot lacks cannot be opened, so it is not offered.
        if (!fs::exists(node, ignored)) continue;

        // Fields in declaration order: the path to open, the tty name as description until USB
        // data replaces it, then empty hardware id and product.
        PortInfo info{node.string(), name, "", ""};
        describeUsbDevice(device, info);
        found.emplace_back(name, std::move(info));
    }
    // Sorting is by the bare tty name, so rfcomm0, ttyACM0, ttyAMA0, ttyS0, ttyUSB2 and ttyUSB10
    // come in that order.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return naturalLess(a.first, b.first); });
    std::vector<PortInfo> ports;
    for (auto& entry : found) ports.push_back(std::move(entry.second));
    return ports;
}

std::vector<PortInfo> listVirtualPorts(const std::string& registryDirectory) {
    std::vector<std::pair<std::string, PortInfo>> found;
    std::error_code error;
    fs::directory_iterator entries(registryDirectory, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        std::error_code ignored;
        // Only links whose target exists count; a dangling link is skipped.
        if (!entries->is_symlink(ignored) || !fs::exists(entries->path(), ignored)) continue;
        fs::path target = fs::read_symlink(entries->path(), ignored);
        if (ignored) continue;
        // A relative target is resolved against the registry directory, as a symlink is, and
        // normalized to a plain path.
        if (target.is_relative()) target = (fs::path(registryDirectory) / target).lexically_normal();
        // A controller that announces a USB identity leaves it beside its link, as a hardware id.
        const std::string hardwareId = readAttribute(entries->path().string() + kVirtualPortIdentitySuffix);
        // Without an identity file the hardware id is empty, so the port has no USB identity and
        // is found again only by its path.
        found.emplace_back(entries->path().filename().string(),
                           PortInfo{target.string(), kVirtualPortDescription, hardwareId, ""});
    }
    // Virtual ports are ordered by link name, not by target path.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return naturalLess(a.first, b.first); });
    std::vector<PortInfo> ports;
    for (auto& entry : found) ports.push_back(std::move(entry.second));
    return ports;
}

std::vector<PortInfo> listPorts(const std::string& sysRoot, const std::string& devRoot) {
    std::vector<PortInfo> ports = listHardwarePorts(sysRoot, devRoot);
    // Virtual ports always come from virtualPortRegistryDirectory(), so sysRoot and devRoot do not
    // affect them.
    for (PortInfo& port : listVirtualPorts(virtualPortRegistryDirectory())) ports.push_back(std::move(port));
    return ports;
}
