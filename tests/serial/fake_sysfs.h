// A fake sysfs and /dev tree in a temporary folder, laid out like the kernel's, for the port and driver
// scans.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

class FakeSysfs {
public:
    explicit FakeSysfs(const std::filesystem::path& root) : sys_(root / "sys"), dev_(root / "dev") {
        std::filesystem::create_directories(sys_ / "class" / "tty");
        std::filesystem::create_directories(sys_ / "bus" / "usb" / "devices");
        std::filesystem::create_directories(dev_);
    }

    std::string sysRoot() const { return sys_.string(); }
    std::string devRoot() const { return dev_.string(); }
    std::string usbDevicesRoot() const { return (sys_ / "bus" / "usb" / "devices").string(); }

    // A device folder under sys/devices, with a subsystem link to sys/bus/<subsystem> when one is given.
    std::filesystem::path device(const std::string& path, const std::string& subsystem = "") {
        std::filesystem::path dir = sys_ / "devices" / path;
        std::filesystem::create_directories(dir);
        if (!subsystem.empty()) {
            std::filesystem::create_directories(sys_ / "bus" / subsystem);
            link(dir / "subsystem", sys_ / "bus" / subsystem);
        }
        return dir;
    }

    static void attribute(const std::filesystem::path& dir, const std::string& name,
                          const std::string& value) {
        std::ofstream(dir / name) << value << "\n";
    }

    // A USB device "usb1/<name>" with its identity, bound to the generic "usb" device driver as every
    // USB device is, and listed in bus/usb/devices like the kernel does.
    std::filesystem::path usbDevice(const std::string& name, const std::string& vendor,
                                    const std::string& product) {
        std::filesystem::path dir = device("pci0000:00/0000:00:14.0/usb1/" + name, "usb");
        attribute(dir, "idVendor", vendor);
        attribute(dir, "idProduct", product);
        bindDriver(dir, "usb");
        link(sys_ / "bus" / "usb" / "devices" / name, dir);
        return dir;
    }

    // Interface <device>:1.<number>, optionally bound to a driver.
    std::filesystem::path usbInterface(const std::filesystem::path& usbDevice, int number,
                                       const std::string& driver = "") {
        const std::string name = usbDevice.filename().string() + ":1." + std::to_string(number);
        std::filesystem::path dir = usbDevice / name;
        std::filesystem::create_directories(dir);
        link(sys_ / "bus" / "usb" / "devices" / name, dir);
        if (!driver.empty()) bindDriver(dir, driver);
        return dir;
    }

    void bindDriver(const std::filesystem::path& dir, const std::string& driver) {
        std::filesystem::create_directories(sys_ / "bus" / "usb" / "drivers" / driver);
        link(dir / "driver", sys_ / "bus" / "usb" / "drivers" / driver);
    }

    // class/tty/<name> -> <device>/tty/<name>, whose device link points back at `device`; plus /dev/<name>.
    void tty(const std::string& name, const std::filesystem::path& device, bool withNode = true) {
        std::filesystem::path dir = device / "tty" / name;
        std::filesystem::create_directories(dir);
        link(dir / "device", device);
        link(sys_ / "class" / "tty" / name, dir);
        if (withNode) std::ofstream(dev_ / name).flush();
    }

    // A relative symbolic link, as sysfs has them.
    static void link(const std::filesystem::path& from, const std::filesystem::path& to) {
        std::filesystem::create_directory_symlink(std::filesystem::relative(to, from.parent_path()), from);
    }

private:
    std::filesystem::path sys_;
    std::filesystem::path dev_;
};

}  // namespace testsupport
