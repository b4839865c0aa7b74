#include "gcode/program_file.h"

#include "gcode/huge_pages.h"
#include "gcode/time_estimate.h"
#include "gcode/tool_descriptions.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string sizeTextOf(uint64_t bytes) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f MB", double(bytes) / 1048576.0);
    return buffer;
}

// The file's bytes in one block, or false when it is not a regular file that can be read whole.
bool readWholeFile(const std::string& path, std::unique_ptr<char[]>& data, size_t& size, uint64_t& fileSize) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        fileSize = uint64_t(info.st_size);
        data.reset(new (std::nothrow) char[fileSize > 0 ? fileSize : 1]);
        ok = data != nullptr;
        if (ok) adviseHugePages(data.get(), fileSize);
        size = 0;
        while (ok && size < fileSize) {
            const ssize_t got = ::read(fd, data.get() + size, fileSize - size);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) ok = false;
            else if (got == 0) break;
            else size += size_t(got);
        }
    }
    ::close(fd);
    return ok;
}

// The estimate on a thread of its own while `alongside` runs on this one; an exception of either is
// thrown here once both have ended.
double estimateAlongside(std::vector<ProgramLine>& lines, const MotionSettings& settings,
                         const ProgramLoadWork& alongside) {
    double total = 0;
    std::exception_ptr estimateFailure;
    std::thread estimating;
    try {
        estimating = std::thread([&] {
            try {
                total = estimateProgramTime(lines, settings);
            } catch (...) {
                estimateFailure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        alongside(lines);  // no thread to be had: one after the other
        return estimateProgramTime(lines, settings);
    }
    std::exception_ptr workFailure;
    try {
        alongside(lines);
    } catch (...) {
        workFailure = std::current_exception();
    }
    estimating.join();
    if (workFailure) std::rethrow_exception(workFailure);
    if (estimateFailure) std::rethrow_exception(estimateFailure);
    return total;
}

}  // namespace

LoadedProgram loadProgramFile(const std::string& path, const MotionSettings& settings,
                              const ProgramLoadWork& alongside) {
    LoadedProgram program;
    std::unique_ptr<char[]> data;
    size_t size = 0;
    uint64_t fileSize = 0;
    if (!readWholeFile(path, data, size, fileSize)) return program;

    try {
        ParsedProgram parsed = parseProgramLines(std::string_view(data.get(), size), true, true);
        program.toolDescriptions = toolDescriptionsIn(std::string_view(data.get(), size));
        data.reset();
        program.lines = std::move(parsed.lines);
        program.bounds = parsed.bounds;
        program.estimatedTotalSeconds = alongside ? estimateAlongside(program.lines, settings, alongside)
                                                  : estimateProgramTime(program.lines, settings);
    } catch (const std::bad_alloc&) {
        return LoadedProgram();  // too large for this machine's memory: as if it could not be read
    }
    program.opened = true;
    program.path = path;
    program.sizeKnown = true;
    program.sizeText = sizeTextOf(fileSize);
    return program;
}

bool formatFileSize(const std::string& path, std::string& text) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return false;
    text = sizeTextOf(uint64_t(info.st_size));
    return true;
}
