// The fuzz targets' way into parsers that read a file: the input written to one temporary file per
// process, rewritten for each run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

inline const std::string& fuzzInputPath() {
    static const std::string path = [] {
        char pattern[] = "/tmp/brovane-fuzz-XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd < 0) std::abort();
        ::close(fd);
        std::atexit([] { ::unlink(fuzzInputPath().c_str()); });
        return std::string(pattern);
    }();
    return path;
}

// Writes the input to the file and returns its path.
inline const std::string& writeFuzzInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = fuzzInputPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    return path;
}
