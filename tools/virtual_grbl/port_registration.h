// Registers a running virtual controller in the per-user folder that the program's port list reads.
#pragma once

#include <string>

namespace vgrbl {

class PortRegistration {
public:
    // Creates `directory` (private to the user) and the link <directory>/virtual-grbl-<pid> to
    // `devicePath`, after removing links left by virtual controllers that are no longer running.
    // Throws std::runtime_error when the folder is missing and cannot be made, or is not the user's own.
    // A non-empty `usbIdentity` ("1A86:7523" or "1A86:7523:SERIAL") is announced beside the link, so the
    // program finds the controller by it under another device name, as a USB adapter.
    PortRegistration(const std::string& directory, const std::string& devicePath, const std::string& usbIdentity = "");
    // Removes the link and the announced identity.
    ~PortRegistration();
    PortRegistration(const PortRegistration&) = delete;
    PortRegistration& operator=(const PortRegistration&) = delete;

    const std::string& linkPath() const { return linkPath_; }

private:
    std::string linkPath_;
};

}  // namespace vgrbl
