// What the environment report says about the operating system: name, version, build and processor.
#pragma once

#include <optional>
#include <string>

// The kernel's own description, as uname() gives it.
struct KernelIdentity {
    std::string release;  // for example 6.1.0-18-amd64
    std::string machine;  // for example x86_64
};

struct SystemDescription {
    std::string osName;        // "Linux"
    std::string osVersion;     // VERSION_ID of os-release, or "unknown"
    std::string osBuild;       // kernel release, or "unknown"
    std::string architecture;  // "x64", "arm64", "x86" or "unknown"
};

// uname() of this machine; empty when it fails.
std::optional<KernelIdentity> queryKernelIdentity();

// /etc/os-release, or /usr/lib/os-release when the first does not exist.
std::string defaultOsReleasePath();

// The value of `key` in an os-release file with its shell quoting removed; empty when the file or key is
// missing.
std::string readOsReleaseValue(const std::string& path, const std::string& key);

// "x86_64" -> "x64", "aarch64"/"arm64" -> "arm64", "i386".."i686" -> "x86", anything else "unknown".
std::string architectureName(const std::string& machine);

SystemDescription describeSystem(const std::string& osReleasePath, const std::optional<KernelIdentity>& kernel);
