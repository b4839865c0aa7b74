// Large allocations on transparent huge pages: the program restarts itself once with glibc's
// allocator told to use them, which spares a big program's load and first 3D frame most page faults.
#pragma once

#include <optional>
#include <string>

// The GLIBC_TUNABLES value to restart with, given the current one (nullptr when unset) and the text of
// /sys/kernel/mm/transparent_hugepage/enabled; nothing when the kernel offers no huge pages or the
// tunable is set already (whatever its value: the user's choice stands).
std::optional<std::string> hugePageTunables(const char* current, const std::string& transparentHugePageModes);

// When hugePageTunables gives a value: sets it and executes this program again with the same
// arguments, in this process. Returns only when nothing was to be done or the restart failed.
void restartWithHugePageMalloc(char** argv);
