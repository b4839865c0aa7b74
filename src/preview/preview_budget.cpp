#include "preview/preview_budget.h"

#include <algorithm>
#include <limits>

namespace preview {

namespace {

constexpr size_t kCountOnly = 0;
constexpr int kMaxCountingRounds = 6;
constexpr double kCoarsest = 1e4;  // every cut move in its fewest pieces

}  // namespace

ToolpathDetail previewDetail(const PreviewBudget& budget, double coarseness) {
    ToolpathDetail detail;
    detail.sagitta = budget.sagitta * coarseness * coarseness;
    detail.chordLength *= coarseness;
    detail.rotaryStepDegrees *= coarseness;
    detail.splineTolerance *= coarseness * coarseness;
    return detail;
}

PreviewBuild buildPreviewToolpath(Toolpath& toolpath, const std::vector<ProgramLine>& lines,
                                  const PreviewBudget& budget) {
    PreviewBuild result;
    toolpath.reset();
    result.count = toolpath.build(lines, previewDetail(budget, 1), budget.segmentCap);
    result.fullDetailSegments = result.count.segments;
    if (result.count.segments <= budget.segmentCap) return result;

    // Cut pieces shrink about as 1 / coarseness; the uncut moves stay.
    const size_t uncut = result.count.segments - result.count.cutSegments;
    const size_t room = budget.segmentCap > uncut ? budget.segmentCap - uncut : 0;
    double coarseness = kCoarsest;
    if (room > 0) {
        double trial = 1;
        ToolpathCount count = result.count;
        for (int round = 0; round < kMaxCountingRounds; ++round) {
            trial *= std::max(1.25, 1.1 * double(count.cutSegments) / double(room));
            trial = std::min(trial, kCoarsest);
            Toolpath counter;
            count = counter.build(lines, previewDetail(budget, trial), kCountOnly);
            if (count.segments <= budget.segmentCap || trial == kCoarsest) break;
        }
        coarseness = count.segments <= budget.segmentCap ? trial : kCoarsest;
    }
    toolpath.reset();
    result.count = toolpath.build(lines, previewDetail(budget, coarseness), std::numeric_limits<size_t>::max());
    result.coarseness = coarseness;
    return result;
}

}  // namespace preview
