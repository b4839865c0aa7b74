// The fuzz targets' way into parsers that read a file: the input written to one file in memory per
// process (no disk in the loop), rewritten for each run and opened by its /proc path.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

inline int fuzzInputFile() {
    static const int fd = [] {
        const int made = ::memfd_create("brovane-fuzz-input", MFD_CLOEXEC);
        if (made < 0) std::abort();
        return made;
    }();
    return fd;
}

// Writes the input to the file and returns its path.
inline const std::string& writeFuzzInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/proc/self/fd/" + std::to_string(fuzzInputFile());
    const int fd = fuzzInputFile();
    if (::ftruncate(fd, 0) != 0) std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    return path;
}
