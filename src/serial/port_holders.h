// Which programs hold a serial port: the owner of its lock in the kernel's lock table, else every
// process that has the device among its open files.
#pragma once

#include <string>
#include <vector>

// Process names (the "comm" of each process) of the holders of `devicePath`, each name once, in the
// order found. First the live processes that <procRoot>/locks lists as holding a lock on the device;
// when there is none, every other process with a descriptor on it in <procRoot>/<pid>/fd. Empty when
// nothing can be found, for example when the system does not let us look.
std::vector<std::string> findPortHolders(const std::string& devicePath, const std::string& procRoot = "/proc");
