/*
 * Loads a program file: the whole file is read into one block, then split into lines while run
 * time and bounds are estimated; a callback handed to the split takes tool descriptions, frees the
 * block, checks compatibility and runs extra work on the lines. A LoadControl, when given,
 * receives progress and can cancel at each step. A failed read or allocation yields a program that
 * is not opened; a cancel yields one marked cancelled.
 */
#include "gcode/program_file.h"

#include "gcode/huge_pages.h"
#include "gcode/program_split.h"
#include "gcode/tool_descriptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string sizeTextOf(uint64_t bytes) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f MB", double(bytes) / 1048576.0);
    return buffer;
}

// Shares of the whole load in its progress: reading, splitting, then the estimate.
constexpr double kReadShare = 0.1;
constexpr double kSplitShare = 0.3;
// Chunks bound how long a large file is read before progress is reported and a cancel is noticed.
constexpr size_t kReadChunk = size_t(8) << 20;     // bytes read between two looks at the control

bool stillWanted(LoadControl* control, double progress) {
    if (!control) return true;
    control->report(progress);
    return !control->cancelled();
}

// The file's bytes in one block, or false when it is not a regular file that can be read whole (or the
// load was cancelled meanwhile).
bool readWholeFile(const std::string& path, std::unique_ptr<char[]>& data, size_t& size, uint64_t& fileSize,
                   LoadControl* control) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        fileSize = uint64_t(info.st_size);
        // One byte is allocated for an empty file so the block is never zero-sized; nothrow turns
        // an allocation failure into a false return.
        data.reset(new (std::nothrow) char[fileSize > 0 ? fileSize : 1]);
        ok = data != nullptr;
        if (ok) adviseHugePages(data.get(), fileSize);
        size = 0;
        // Reading stops early if the file ends before its stat size, and the bytes read so far are
        // kept.
        while (ok && size < fileSize) {
            const ssize_t got = ::read(fd, data.get() + size, std::min<uint64_t>(fileSize - size, kReadChunk));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) ok = false;
            else if (got == 0) break;
            else size += size_t(got);
            // Progress covers only the read share: half the file read reports 0.05. An empty file
            // never enters the loop, so there is no division by zero.
            if (ok && !stillWanted(control, kReadShare * double(size) / double(fileSize))) ok = false;
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace

LoadedProgram loadProgramFile(const std::string& path, const MotionSettings& settings,
                              const ProgramLoadWork& alongside, LoadControl* control,
                              const std::optional<ControllerDialect>& dialect) {
    LoadedProgram program;
    LoadedProgram cancelled;
    cancelled.cancelled = true;
    std::unique_ptr<char[]> data;
    size_t size = 0;
    uint64_t fileSize = 0;
    // A failed read counts as cancelled only when the control reports a cancel; otherwise the
    // empty program says it could not be opened.
    if (!readWholeFile(path, data, size, fileSize, control)) return control && control->cancelled() ? cancelled : program;

    try {
        const std::string_view text(data.get(), size);
        const auto afterSplit = [&] {
            program.toolDescriptions = toolDescriptionsIn(text);
            // Tool descriptions are taken from the raw text before the buffer is released, ahead
            // of the compatibility check and the extra work.
            data.reset();
            const auto stop = [](void* context) { return static_cast<LoadControl*>(context)->cancelled(); };
            if (dialect) program.compatibility = checkCompatibility(program.lines, *dialect, control ? +stop : nullptr, control);
            if (alongside) alongside(program.lines);
        };
        const SplitAndEstimate split =
            splitAndEstimate(text, settings, program.lines, afterSplit, control, kReadShare, kSplitShare);
        // A last check with progress 1 lets a cancel that arrives after the split still discard
        // the result.
        if (split.cancelled || !stillWanted(control, 1)) return cancelled;
        program.bounds = split.bounds;
        program.estimatedTotalSeconds = split.totalSeconds;
    } catch (const std::bad_alloc&) {
        return LoadedProgram();  // too large for this machine's memory: as if it could not be read
    }
    program.opened = true;
    program.path = path;
    program.settings = settings;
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
