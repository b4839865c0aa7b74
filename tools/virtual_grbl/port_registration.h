// Registers a running virtual controller in the per-user folder that the program's port list reads.
#pragma once

#include <string>

namespace vgrbl {

class PortRegistration {
public:
    // Creates `directory` (private to the user) and the link <directory>/virtual-grbl-<pid> to
    // `devicePath`, after removing links left by virtual controllers that are no longer running.
    // Throws std::runtime_error when the folder is missing and cannot be made, or is not the user's own.
    PortRegistration(const std::string& directory, const std::string& devicePath);
    // Removes the link.
    ~PortRegistration();
    PortRegistration(const PortRegistration&) = delete;
    PortRegistration& operator=(const PortRegistration&) = delete;

    const std::string& linkPath() const { return linkPath_; }

private:
    std::string linkPath_;
};

}  // namespace vgrbl
