/*
 * Collects the operating system fields of the report from an os-release file and uname().
 * describeSystem takes both as inputs, with defaultOsReleasePath and queryKernelIdentity supplying
 * this machine's, and replaces every missing piece with "unknown", so each field it returns is
 * non-empty.
 */
#include "consent/system_description.h"

#include <filesystem>
#include <fstream>
#include <sys/utsname.h>
#include <system_error>

namespace {

// Removes the quotes of a shell-style value: '...' literally, "..." with \" \\ \$ \` unescaped.
std::string unquoteShellValue(const std::string& raw) {
    // Fewer than two characters cannot hold both an opening and a closing quote, so the text is
    // returned as is.
    if (raw.size() < 2) return raw;
    const char quote = raw.front();
    if ((quote != '"' && quote != '\'') || raw.back() != quote) return raw;
    const std::string inner = raw.substr(1, raw.size() - 2);
    // Single quotes allow no escapes, so the inner text is taken literally.
    if (quote == '\'') return inner;
    std::string value;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        // A backslash that is the last inner character stays a literal backslash.
        const bool escape = inner[i] == '\\' && i + 1 < inner.size();
        // The backslash is dropped only before one of the four listed characters; a value written
        // "a\$b" yields a$b, while "a\n" keeps both the backslash and the n.
        if (escape && std::string("\"\\$`").find(inner[i + 1]) != std::string::npos) ++i;
        value += inner[i];
    }
    return value;
}

}  // namespace

std::optional<KernelIdentity> queryKernelIdentity() {
    utsname names{};
    if (uname(&names) != 0) return std::nullopt;
    return KernelIdentity{names.release, names.machine};
}

std::string defaultOsReleasePath() {
    std::error_code ignored;
    if (std::filesystem::exists("/etc/os-release", ignored)) return "/etc/os-release";
    return "/usr/lib/os-release";
}

std::string readOsReleaseValue(const std::string& path, const std::string& key) {
    std::ifstream in(path);
    std::string line;
    std::string value;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The size test keeps line[key.size()] in range, and requiring '=' there stops VERSION
        // from matching a VERSION_ID line.
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == '=') {
            // No break: when a key repeats, the last matching line wins.
            value = unquoteShellValue(line.substr(key.size() + 1));
        }
    }
    return value;
}

std::string architectureName(const std::string& machine) {
    if (machine == "x86_64") return "x64";
    if (machine == "aarch64" || machine == "arm64") return "arm64";
    if (machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686") return "x86";
    return "unknown";
}

SystemDescription describeSystem(const std::string& osReleasePath, const std::optional<KernelIdentity>& kernel) {
    SystemDescription system;
    system.osName = "Linux";
    system.osVersion = readOsReleaseValue(osReleasePath, "VERSION_ID");
    if (system.osVersion.empty()) system.osVersion = "unknown";
    // An empty kernel release counts as missing too.
    system.osBuild = kernel && !kernel->release.empty() ? kernel->release : "unknown";
    system.architecture = kernel ? architectureName(kernel->machine) : "unknown";
    return system;
}
