// A field of this process's /proc/self/status (VmRSS, VmHWM, ...), in kibibytes; -1 when it is not there.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

inline long processStatusKiB(const char* field) {
    FILE* in = std::fopen("/proc/self/status", "r");
    if (!in) return -1;
    char line[256];
    long kilobytes = -1;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, in)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') kilobytes = std::atol(line + length + 1);
    }
    std::fclose(in);
    return kilobytes;
}
