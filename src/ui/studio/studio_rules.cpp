/*
 * Computes, without drawing, what the Studio screen shows and allows. That covers the colour and
 * translated label of a controller state, progress and duration text, and the workflow marks set
 * by zeroing and probing. preparationChecks and missingPreflightItems read the same marks, Z-probe
 * evidence and frame state, so the reminder lists nothing exactly when all three checks count as
 * done.
 */
#include "ui/studio/studio_rules.h"

#include <cmath>
#include <cstdio>

#include "app/i18n.h"
#include "grbl/grbl_protocol.h"

StateColour stateColourOf(const std::string& stateText, bool connected) {
    // Disconnection wins over any state text.
    if (!connected) return StateColour::Grey;
    // The comparisons below use baseStateOf's result rather than the full text. A base such as
    // "Check", or one not listed, falls through to Grey.
    const std::string base = baseStateOf(stateText);
    if (base == "Alarm") return StateColour::Red;
    if (base == "Hold" || base == "Door") return StateColour::Amber;
    if (base == "Idle") return StateColour::Green;
    if (base == "Home" || base == "Run" || base == "Jog") return StateColour::Blue;
    return StateColour::Grey;
}

std::string stateLabelOf(const std::string& stateText) {
    static const struct {
        const char* state;
        const char* key;
    } kLabels[] = {{"Run", "minimal.status_run"},     {"Jog", "minimal.status_jog"},
                   {"Hold", "minimal.status_hold"},   {"Idle", "minimal.status_idle_value"},
                   {"Door", "minimal.status_door"},   {"Home", "minimal.status_home"},
                   {"Alarm", "minimal.status_alarm"}, {"Check", "minimal.status_check"},
                   {"Disconnected", "minimal.status_disconnected"}};
    const std::string base = baseStateOf(stateText);
    for (const auto& label : kLabels) {
        if (base == label.state) return tr(label.key);
    }
    // Unknown states come back as the full original text, not its base.
    return stateText;
}

std::string notRespondingLabel(std::time_t since) {
    std::tm local{};
    // localtime_r converts in the local time zone. The 16-byte buffer holds the eight characters
    // of HH:MM:SS.
    localtime_r(&since, &local);
    char clock[16];
    std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    return formatMessage("halt.not_responding_since", clock);
}

float progressFraction(int confirmed, int total) {
    // Example: 25 of 200 gives 0.125. A total of zero or less gives 0 rather than a division by
    // zero.
    return total > 0 ? static_cast<float>(confirmed) / static_cast<float>(total) : 0.0f;
}

std::string progressOverlay(int confirmed, int total) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f%% (%d / %d)", 100.0 * progressFraction(confirmed, total), confirmed, total);
    return text;
}

std::string progressDetail(int confirmed, int sent, int total) {
    std::string text = formatMessage("progress.confirmed", std::to_string(confirmed) + " / " + std::to_string(total));
    // The sent line appears only while lines are in flight, for example confirmed 25 and sent 40.
    if (sent > confirmed) text += "\n" + formatMessage("progress.sent", std::to_string(sent));
    return text;
}

std::string durationText(double seconds) {
    // NaN, infinities and values of zero or less all become 0. Example: 3725.9 is cut to 3725,
    // which gives 01:02:05. Hours are not wrapped at 24.
    long long whole = std::isfinite(seconds) && seconds > 0.0 ? static_cast<long long>(seconds) : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", whole / 3600, (whole / 60) % 60, whole % 60);
    return text;
}

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    // A path ending in a separator yields an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void markZeroed(WorkflowMarks& marks, const std::string& axes) {
    // Only the exact strings listed here mark anything; for example, "XYZ" marks no axis here.
    if (axes == "X" || axes == "XY" || axes == "ALL") marks.xZeroed = true;
    if (axes == "Y" || axes == "XY" || axes == "ALL") marks.yZeroed = true;
    if (axes == "Z" || axes == "ALL") {
        marks.zZeroed = true;
        // A hand-set Z replaces a probed one, so zProbed is cleared.
        marks.zProbed = false;
    }
}

void markProbed(WorkflowMarks& marks, const std::string& axes) {
    // "XYZ" is mapped to "ALL" so that X and Y get marked. zProbed is set only after markZeroed
    // has cleared it.
    markZeroed(marks, axes == "XYZ" ? "ALL" : axes);
    if (axes == "Z" || axes == "XYZ" || axes == "ALL") marks.zProbed = true;
}

namespace {
// The Z check passes on any one of the three kinds of evidence.
bool zProbed(const WorkflowMarks& marks, const ZProbeEvidence& z) { return z.probeNotice || z.heightMapHere || marks.zProbed; }
}  // namespace

PreparationChecks preparationChecks(const WorkflowMarks& marks, const ZProbeEvidence& z, int frameState) {
    PreparationChecks checks;
    checks.xyOrigin = marks.xZeroed && marks.yZeroed ? CheckStatus::Complete : CheckStatus::Pending;
    checks.zProbe = zProbed(marks, z) ? CheckStatus::Complete : CheckStatus::Pending;
    // Frame state 1 is running, 2 is complete and 3 is failed; any other value is pending.
    switch (frameState) {
        case 1: checks.frame = CheckStatus::Running; break;
        case 2: checks.frame = CheckStatus::Complete; break;
        case 3: checks.frame = CheckStatus::Failed; break;
        default: checks.frame = CheckStatus::Pending; break;
    }
    // Only the frame's state 2 counts toward done, so Running and Failed add nothing.
    checks.done = (checks.xyOrigin == CheckStatus::Complete ? 1 : 0) + (checks.zProbe == CheckStatus::Complete ? 1 : 0) +
                  (frameState == 2 ? 1 : 0);
    return checks;
}

std::vector<const char*> missingPreflightItems(const WorkflowMarks& marks, const ZProbeEvidence& z, int frameState) {
    std::vector<const char*> missing;
    if (!marks.xZeroed || !marks.yZeroed) missing.push_back("preflight.xy_origin_missing");
    if (!zProbed(marks, z)) missing.push_back("preflight.z_probe_missing");
    // These three tests mirror preparationChecks, so the list is empty exactly when done would be
    // 3.
    if (frameState != 2) missing.push_back("preflight.frame_missing");
    return missing;
}
