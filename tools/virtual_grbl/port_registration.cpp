/*
 * Publishes a running virtual controller as a symlink named after its process id in a per-user
 * folder, with an optional identity file beside it. The constructor checks the folder and its
 * parent, removes links whose process has ended, then creates the link and the identity file. The
 * destructor unlinks both.
 */
#include "port_registration.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "serial/virtual_port_registry.h"

namespace vgrbl {

namespace {

constexpr const char* kLinkPrefix = "virtual-grbl-";

// Makes the folder if needed and refuses one that another user could have planted or can write to.
void makePrivateDirectory(const std::filesystem::path& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
    }
    struct stat info {};
    // lstat does not follow a symlink, so a link pointing at some directory fails the S_ISDIR
    // check instead of being accepted.
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        throw std::runtime_error(path.string() + " is not a private folder of this user");
    }
}

// Links named virtual-grbl-<pid> whose process has ended.
void removeStaleLinks(const std::filesystem::path& directory) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kLinkPrefix, 0) != 0 || !entry.is_symlink(error)) continue;
        const std::string digits = name.substr(std::strlen(kLinkPrefix));
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        // Signal 0 only tests whether the process exists. Only ESRCH counts as ended, so a link
        // whose process exists but cannot be signalled (EPERM) is kept.
        if (kill(pid, 0) != 0 && errno == ESRCH) {
            std::filesystem::remove(entry.path(), error);
            std::filesystem::remove(entry.path().string() + kVirtualPortIdentitySuffix, error);
        }
    }
}

}  // namespace

PortRegistration::PortRegistration(const std::string& directory, const std::string& devicePath,
                                   const std::string& usbIdentity) {
    const std::filesystem::path folder(directory);
    if (folder.has_parent_path()) makePrivateDirectory(folder.parent_path());
    makePrivateDirectory(folder);
    removeStaleLinks(folder);
    linkPath_ = (folder / (kLinkPrefix + std::to_string(getpid()))).string();
    // Removes a leftover link with the same pid first, since symlink fails when the name already
    // exists.
    unlink(linkPath_.c_str());
    if (symlink(devicePath.c_str(), linkPath_.c_str()) != 0) {
        throw std::runtime_error("cannot create " + linkPath_ + ": " + std::strerror(errno));
    }
    const std::string identityPath = linkPath_ + kVirtualPortIdentitySuffix;
    unlink(identityPath.c_str());
    if (!usbIdentity.empty()) {
        // Finds the second colon. "1A86:7523:ABC" gives "USB VID:PID=1A86:7523 SER=ABC".
        // "1A86:7523" has no second colon, so npos keeps the whole string and no SER part is
        // added.
        const std::size_t serial = usbIdentity.find(':', usbIdentity.find(':') + 1);
        std::string hardwareId = "USB VID:PID=" + usbIdentity.substr(0, serial);
        if (serial != std::string::npos) hardwareId += " SER=" + usbIdentity.substr(serial + 1);
        std::ofstream out(identityPath);
        out << hardwareId << "\n";
        if (!out) throw std::runtime_error("cannot write " + identityPath);
    }
}

PortRegistration::~PortRegistration() {
    unlink(linkPath_.c_str());
    unlink((linkPath_ + kVirtualPortIdentitySuffix).c_str());
}

}  // namespace vgrbl
