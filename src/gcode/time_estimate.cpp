#include "gcode/time_estimate.h"

#include "gcode/toolpath.h"

#include <cmath>

namespace {

constexpr double kDefaultRateMmPerMin = 2000;
constexpr double kSegmentLength = 0.1;

// A coordinate difference that is 0 unless both ends are finite numbers.
double axisDelta(float from, float to) {
    return (std::isfinite(from) && std::isfinite(to)) ? double(to) - double(from) : 0.0;
}

// Adds each segment's time to the cumulativeSeconds of its line (still per line at this point).
class LineTimeSink : public ToolpathSegmentSink {
public:
    explicit LineTimeSink(std::vector<ProgramLine>& lines) : lines_(lines) {}

    void addSegment(const ToolpathSegment& segment) override {
        if (segment.lineIndex < 0 || size_t(segment.lineIndex) >= lines_.size()) return;
        const double dx = axisDelta(segment.start.x, segment.end.x);
        const double dy = axisDelta(segment.start.y, segment.end.y);
        const double dz = axisDelta(segment.start.z, segment.end.z);
        const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        double rate = (segment.flags & SegmentRapid) ? kDefaultRateMmPerMin : segment.feedRate;
        if (!(rate > 0)) rate = kDefaultRateMmPerMin;
        lines_[size_t(segment.lineIndex)].cumulativeSeconds += length / rate * 60;
    }

private:
    std::vector<ProgramLine>& lines_;
};

}  // namespace

double estimateProgramTime(std::vector<ProgramLine>& lines) {
    for (ProgramLine& line : lines) line.cumulativeSeconds = 0;
    LineTimeSink sink(lines);
    Toolpath toolpath;
    toolpath.build(lines, kSegmentLength, sink);
    double total = 0;
    for (ProgramLine& line : lines) {
        total += line.cumulativeSeconds;
        line.cumulativeSeconds = total;
    }
    return total;
}

double remainingSeconds(const std::vector<ProgramLine>& lines, double estimatedTotalSeconds, int64_t linesAcked) {
    if (lines.empty()) return 0;
    double remaining = estimatedTotalSeconds;
    if (linesAcked >= 1 && uint64_t(linesAcked) <= lines.size()) {
        remaining -= lines[size_t(linesAcked - 1)].cumulativeSeconds;
    }
    return remaining > 0 ? remaining : 0;
}
