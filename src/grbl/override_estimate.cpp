// The time estimate follows the controller's feed and rapid overrides.
#include "grbl/cnc_controller.h"

#include <algorithm>

namespace {

// An empty plan reads as a default-constructed change.
OverrideChange lastPlanned(const OverridePlan& plan) { return plan.empty() ? OverrideChange() : plan.back(); }

}  // namespace

void CncController::followOverridesInEstimate() {
    if (programLines.empty()) return;
    const OverrideChange planned = lastPlanned(estimateOverrides);
    if (planned.feedPercent == feedOverride && planned.rapidPercent == rapidOverride) return;
    const bool jobUnderWay = jobRunning || jobPaused;
    const size_t from = jobUnderWay ? size_t(std::max(linesAcked, 0)) : 0;
    while (!estimateOverrides.empty() && estimateOverrides.back().line >= from) estimateOverrides.pop_back();
    const OverrideChange before = lastPlanned(estimateOverrides);
    if (before.feedPercent != feedOverride || before.rapidPercent != rapidOverride) {
        estimateOverrides.push_back(OverrideChange{from, feedOverride, rapidOverride});
    }
    estimateRefresher.request();
}

void CncController::planOverridesFromStart() {
    const OverridePlan before = estimateOverrides;
    estimateOverrides.clear();
    if (feedOverride != 100 || rapidOverride != 100) estimateOverrides.push_back(OverrideChange{0, feedOverride, rapidOverride});
    if (estimateOverrides != before && !programLines.empty()) estimateRefresher.request();
}
