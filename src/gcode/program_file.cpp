#include "gcode/program_file.h"

#include "gcode/huge_pages.h"
#include "gcode/time_estimate.h"
#include "gcode/tool_descriptions.h"

#include <algorithm>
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

// Shares of the whole load in its progress: reading, splitting, then the estimate.
constexpr double kReadShare = 0.1;
constexpr double kSplitShare = 0.3;
constexpr size_t kReadChunk = size_t(8) << 20;     // bytes read between two looks at the control
constexpr size_t kEstimateStep = 16384;            // lines estimated between two looks at the control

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
        data.reset(new (std::nothrow) char[fileSize > 0 ? fileSize : 1]);
        ok = data != nullptr;
        if (ok) adviseHugePages(data.get(), fileSize);
        size = 0;
        while (ok && size < fileSize) {
            const ssize_t got = ::read(fd, data.get() + size, std::min<uint64_t>(fileSize - size, kReadChunk));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) ok = false;
            else if (got == 0) break;
            else size += size_t(got);
            if (ok && !stillWanted(control, kReadShare * double(size) / double(fileSize))) ok = false;
        }
    }
    ::close(fd);
    return ok;
}

// The estimate of every line, reporting to `control` as it goes; stops early when the load is cancelled.
double estimateLines(std::vector<ProgramLine>& lines, const MotionSettings& settings, LoadControl* control) {
    if (!control) return estimateProgramTime(lines, settings);
    if (lines.empty()) return 0;
    TimeEstimator estimator(settings, AnswerSlots{&lines.front().cumulativeSeconds, sizeof(ProgramLine)});
    const double share = 1 - kReadShare - kSplitShare;
    for (size_t first = 0; first < lines.size(); first += kEstimateStep) {
        if (!stillWanted(control, kReadShare + kSplitShare + share * double(first) / double(lines.size()))) return 0;
        const size_t last = std::min(lines.size(), first + kEstimateStep);
        for (size_t i = first; i < last; ++i) estimator.addLine(lines[i].text);
    }
    return estimator.finish();
}

// The estimate on a thread of its own while `alongside` runs on this one; an exception of either is
// thrown here once both have ended.
double estimateAlongside(std::vector<ProgramLine>& lines, const MotionSettings& settings,
                         const ProgramLoadWork& alongside, LoadControl* control) {
    double total = 0;
    std::exception_ptr estimateFailure;
    std::thread estimating;
    try {
        estimating = std::thread([&] {
            try {
                total = estimateLines(lines, settings, control);
            } catch (...) {
                estimateFailure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        alongside(lines);  // no thread to be had: one after the other
        return estimateLines(lines, settings, control);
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
                              const ProgramLoadWork& alongside, LoadControl* control) {
    LoadedProgram program;
    LoadedProgram cancelled;
    cancelled.cancelled = true;
    std::unique_ptr<char[]> data;
    size_t size = 0;
    uint64_t fileSize = 0;
    if (!readWholeFile(path, data, size, fileSize, control)) return control && control->cancelled() ? cancelled : program;

    try {
        struct SplitReport {
            LoadControl* control;
            double bytes;
        } report{control, double(size > 0 ? size : 1)};
        const SplitProgress splitProgress = [](void* context, size_t done) {
            const SplitReport& r = *static_cast<SplitReport*>(context);
            return stillWanted(r.control, kReadShare + kSplitShare * double(done) / r.bytes);
        };
        ParsedProgram parsed = parseProgramLines(std::string_view(data.get(), size), true, true,
                                                 control ? splitProgress : nullptr, &report);
        if (!stillWanted(control, kReadShare + kSplitShare)) return cancelled;
        program.toolDescriptions = toolDescriptionsIn(std::string_view(data.get(), size));
        data.reset();
        program.lines = std::move(parsed.lines);
        program.bounds = parsed.bounds;
        program.estimatedTotalSeconds = alongside ? estimateAlongside(program.lines, settings, alongside, control)
                                                  : estimateLines(program.lines, settings, control);
        if (!stillWanted(control, 1)) return cancelled;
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
