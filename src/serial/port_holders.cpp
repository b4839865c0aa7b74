/*
 * Names the processes that hold a device open, reading a /proc-style tree under a given root.
 * findPortHolders first stats the device and looks for its file system and inode in the kernel
 * lock table. Only when that finds no holder does it scan every other process's open descriptors
 * for a link to the device path or its canonical form. Both routes turn pids into names from each
 * process's comm file and keep each name once, in the order found.
 */
#include "serial/port_holders.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

bool isNumber(const std::string& text) {
    // Digits only, so entries such as "self" or "locks" are never taken for pids.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The process name, without its line end; empty when the process is gone.
std::string processName(const fs::path& procRoot, const std::string& pid) {
    std::ifstream in(procRoot / pid / "comm");
    std::string name;
    // getline drops the trailing newline; an unopened file leaves the name empty.
    std::getline(in, name);
    return name;
}

void addOnce(std::vector<std::string>& names, const std::string& name) {
    // An empty name (the process is gone) is skipped, and a name shared by several pids appears
    // once.
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

// Lines of the lock table look like "1: FLOCK  ADVISORY  WRITE 2280 00:19:1234 0 EOF", the device as
// hexadecimal major:minor of the file system and the inode in decimal; waiters carry a "->" and hold nothing.
std::vector<std::string> lockHolders(const fs::path& procRoot, const struct stat& device) {
    std::vector<std::string> names;
    std::ifstream table(procRoot / "locks");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, where;
        // A waiter has "->" in the second field, and its line is skipped.
        if (!(fields >> number >> kind) || kind == "->") continue;
        if (!(fields >> mode >> access >> pid >> where) || !isNumber(pid)) continue;
        unsigned int fsMajor = 0, fsMinor = 0;
        unsigned long long inode = 0;
        // Example: "00:19:1234" reads as major 0, minor 0x19 (25) and inode 1234.
        if (std::sscanf(where.c_str(), "%x:%x:%llu", &fsMajor, &fsMinor, &inode) != 3) continue;
        // The comparison uses st_dev, the file system that holds the device node, together with
        // the node's inode.
        if (fsMajor != major(device.st_dev) || fsMinor != minor(device.st_dev) || inode != device.st_ino) continue;
        addOnce(names, processName(procRoot, pid));
    }
    return names;
}

std::vector<std::string> descriptorHolders(const fs::path& procRoot, const std::vector<fs::path>& targets) {
    std::vector<std::string> names;
    // The own process is left out, so descriptors the diagnosis itself holds are not reported.
    const std::string self = std::to_string(getpid());
    std::error_code error;
    std::vector<std::string> pids;
    for (fs::directory_iterator it(procRoot, error); !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string pid = it->path().filename().string();
        if (isNumber(pid) && pid != self) pids.push_back(pid);
    }
    // Numeric order: shorter digit strings first, then by their digits.
    std::sort(pids.begin(), pids.end(), [](const std::string& a, const std::string& b) {
        // Example: "99" sorts before "100", although plain text order would put "100" first.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (const std::string& pid : pids) {
        std::error_code fdError;
        for (fs::directory_iterator fd(procRoot / pid / "fd", fdError); !fdError && fd != fs::directory_iterator();
             fd.increment(fdError)) {
            std::error_code linkError;
            const fs::path target = fs::read_symlink(fd->path(), linkError);
            // Link targets are compared as path texts; a descriptor whose link cannot be read is
            // skipped.
            if (linkError || std::find(targets.begin(), targets.end(), target) == targets.end()) continue;
            addOnce(names, processName(procRoot, pid));
            // One matching descriptor is enough, so the rest of this process's descriptors are not
            // read.
            break;
        }
    }
    return names;
}

}  // namespace

std::vector<std::string> findPortHolders(const std::string& devicePath, const std::string& procRoot) {
    struct stat device {};
    // When stat fails, the lock table is not consulted, but the descriptor scan still runs.
    if (::stat(devicePath.c_str(), &device) == 0) {
        std::vector<std::string> names = lockHolders(procRoot, device);
        if (!names.empty()) return names;
    }
    std::vector<fs::path> targets{fs::path(devicePath)};
    std::error_code error;
    const fs::path canonical = fs::canonical(devicePath, error);
    // The canonical path is added only when it differs, as when the given path is a symlink to the
    // device node.
    if (!error && canonical != targets.front()) targets.push_back(canonical);
    return descriptorHolders(procRoot, targets);
}
