/*
 * Reads the kernel's transparent huge page mode and builds a GLIBC_TUNABLES value that enables the
 * allocator's hugetlb tunable. It then re-executes the running binary with that value. The
 * restarted process finds the tunable already set, so it restarts at most once.
 */
#include "app/huge_page_malloc.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

constexpr const char* kTunable = "glibc.malloc.hugetlb";

std::string transparentHugePageModes() {
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    std::ostringstream text;
    // A missing file gives empty text, which hugePageTunables reads as no huge pages offered.
    text << file.rdbuf();
    return text.str();
}

}  // namespace

std::optional<std::string> hugePageTunables(const char* current, const std::string& transparentHugePageModes) {
    // The selected mode is the bracketed one: "always [madvise] never".
    const bool offered = transparentHugePageModes.find("[always]") != std::string::npos ||
                         transparentHugePageModes.find("[madvise]") != std::string::npos;
    if (!offered) return std::nullopt;
    const std::string tunables = current ? current : "";
    // A plain substring test: any mention of the tunable name, with any value, stops the restart.
    if (tunables.find(kTunable) != std::string::npos) return std::nullopt;
    // Existing tunables are kept and joined with ":". For example, "a=2" becomes
    // "a=2:glibc.malloc.hugetlb=1".
    return (tunables.empty() ? "" : tunables + ":") + kTunable + "=1";
}

void restartWithHugePageMalloc(char** argv) {
    const std::optional<std::string> tunables = hugePageTunables(std::getenv("GLIBC_TUNABLES"), transparentHugePageModes());
    if (!tunables || !argv || !argv[0]) return;
    if (::setenv("GLIBC_TUNABLES", tunables->c_str(), 1) != 0) return;
    ::execv("/proc/self/exe", argv);
    ::unsetenv("GLIBC_TUNABLES");  // the restart failed: go on as we are
}
