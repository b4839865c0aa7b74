/*
 * Builds the G-code lines of each tool change step as small lists, in millimetres, except the
 * plunge feed, which follows the program's units. programPlungeFeed and usePlungeFeed read the
 * job's own lines to pick and patch the feed of the resume's approach.
 */
#include "machine/tool_change_moves.h"

#include <algorithm>

#include "grbl/gcode_words.h"
#include "grbl/resume_plan.h"

namespace {

std::string mm(double value) { return gcodeNumber(value, false); }

// A reported Z this close under the safe Z is at it: reports in inches carry four decimals, so the
// safe Z itself may come back up to 0.00127 mm lower.
constexpr double kReportResolutionMm = 0.00254;

}  // namespace

std::vector<std::string> liftLines(const ToolChangeSettings& settings, double machineZ) {
    std::vector<std::string> lines{"G21 G90"};
    // Example: with safe Z -5, a reported Z of -5.001 counts as at the safe height and sends no
    // move; a reported Z of -5.003 lifts.
    if (machineZ < settings.safeZ - kReportResolutionMm) lines.push_back("G53 G0 Z" + mm(settings.safeZ));
    return lines;
}

std::vector<std::string> stopAndLiftLines(const ToolChangeSettings& settings, double machineZ) {
    std::vector<std::string> lines{"M5", "M9"};
    for (std::string& line : liftLines(settings, machineZ)) lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> acrossLines(const MachineXY& position) {
    return {"G53 G0 X" + mm(position.x) + " Y" + mm(position.y)};
}

std::vector<std::string> probeLines(const ToolChangeSettings& settings) {
    return {"G91 G38.2 Z-" + mm(settings.probeDepth) + " F" + mm(settings.probeFeed), "G90",
            "G53 G0 Z" + mm(settings.safeZ)};
}

std::vector<std::string> plateProbeLines(const ToolChangeSettings& settings) {
    // G49 drops any tool length offset first, so the contact is in bare machine Z. There is no
    // retract: the machine stays on the plate.
    return {"G49", "G91 G38.2 Z-" + mm(settings.probeDepth) + " F" + mm(settings.probeFeed), "G90"};
}

std::vector<std::string> zeroFromContactLines(const ToolChangeSettings& settings, double contactZ, double restingZ,
                                              double plateThickness) {
    // L20 names the work Z of the resting position; L2 would set the offset itself and leave a G92
    // offset on top of it.
    return {"G10 L20 P0 Z" + mm(plateThickness + restingZ - contactZ), "G53 G0 Z" + mm(settings.safeZ)};
}

std::vector<std::string> lengthOffsetLines(double measuredZ, double referenceZ) {
    return {"G21", "G43.1 Z" + mm(measuredZ - referenceZ)};
}

std::optional<double> programPlungeFeed(const std::vector<ProgramLine>& lines, int lineIndex) {
    std::optional<double> before, after;
    std::vector<GcodeWord> words;
    bool inches = false, relative = false;
    double motion = 0, feed = 0, z = 0;
    // Units, distance mode, motion mode and feed are tracked modally from the top, and a line that
    // fails to read is skipped along with its modal words. The loop stops at the first plunge
    // after lineIndex.
    for (int i = 0; i < static_cast<int>(lines.size()) && !after; ++i) {
        if (!readGcodeWords(lines[i].text, words)) continue;
        bool xy = false, hasZ = false;
        double newZ = z;
        for (const GcodeWord& word : words) {
            if (word.letter == 'G' && (word.value == 20 || word.value == 21)) inches = word.value == 20;
            if (word.letter == 'G' && (word.value == 90 || word.value == 91)) relative = word.value == 91;
            if (word.letter == 'G' && (word.value == 0 || word.value == 1 || word.value == 2 || word.value == 3)) motion = word.value;
            if (word.letter == 'F') feed = word.value * (inches ? 25.4 : 1.0);
            if (word.letter == 'X' || word.letter == 'Y') xy = true;
            if (word.letter == 'Z') {
                hasZ = true;
                newZ = relative ? z + word.value : word.value;
            }
        }
        // A plunge is a Z-only line under G1 with a positive feed that goes down. Before the line
        // the last such plunge wins; after it, the first.
        if (hasZ && !xy && motion == 1 && feed > 0 && newZ < z) (i < lineIndex ? before : after) = feed;
        if (hasZ) z = newZ;
    }
    return before ? before : after;
}

void usePlungeFeed(std::vector<std::string>& preamble, double plungeFeedMm, bool inches) {
    for (std::string& line : preamble) {
        // Only lines that start exactly with "G1 Z" and carry " F" change. Everything from " F" on
        // is replaced, so "G1 Z-1.5 F800" keeps "G1 Z-1.5" and takes the plunge feed.
        if (line.rfind("G1 Z", 0) != 0) continue;
        const std::size_t feed = line.find(" F");
        if (feed == std::string::npos) continue;
        line = line.substr(0, feed) + " F" + gcodeNumber(plungeFeedMm, inches);
    }
}
