#include "preview/preview_budget.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace preview {

namespace {

constexpr int kGrowingRounds = 8;
constexpr int kNarrowingRounds = 5;  // halves the gap between too fine and fitting, in powers
constexpr int kBuildRounds = 4;      // builds past the cap before the coarsest detail is taken
constexpr double kCoarsest = 1e4;    // every cut move in its fewest pieces

// What a build at coarseness k would hold: the uncut moves plus each cut move's pieces at that detail.
size_t predictedSegments(const PreviewBudget& budget, const std::vector<CutMove>& moves, size_t uncut, double k) {
    const ToolpathDetail detail = previewDetail(budget, k);
    size_t segments = uncut;
    for (const CutMove& move : moves) segments += cutMovePieces(move, detail);
    return segments;
}

// The finest coarseness whose predicted build fits the cap, found on the cut moves the first build
// logged: grown until one fits, then narrowed towards the finest that does.
double coarsenessWithin(const PreviewBudget& budget, const std::vector<CutMove>& moves, size_t uncut,
                        size_t cutSegments) {
    const size_t cap = budget.segmentCap;
    if (uncut + moves.size() > cap) return kCoarsest;  // even one piece per cut move is too many
    const size_t room = cap - uncut;
    double tooFine = 1, fits = kCoarsest;
    size_t predicted = uncut + cutSegments;
    for (int round = 0; round < kGrowingRounds && tooFine < kCoarsest; ++round) {
        const double trial = std::min(kCoarsest, tooFine * std::max(1.25, 1.1 * double(predicted - uncut) / double(room)));
        predicted = predictedSegments(budget, moves, uncut, trial);
        if (predicted <= cap) {
            fits = trial;
            break;
        }
        tooFine = trial;
    }
    for (int round = 0; round < kNarrowingRounds && fits < kCoarsest; ++round) {
        const double middle = std::sqrt(tooFine * fits);
        if (predictedSegments(budget, moves, uncut, middle) <= cap) fits = middle;
        else tooFine = middle;
    }
    return fits;
}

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
    std::vector<CutMove> moves;
    toolpath.resetKeepingStorage();  // the pages of the last build take the next one
    result.count = toolpath.build(lines, previewDetail(budget, 1), budget.segmentCap, &moves);
    result.fullDetailSegments = result.count.segments;
    if (result.count.segments <= budget.segmentCap) {
        toolpath.segments.releaseUnusedBlocks();
        return result;
    }

    const size_t uncut = result.count.segments - result.count.cutSegments;
    double coarseness = coarsenessWithin(budget, moves, uncut, result.count.cutSegments);
    moves = std::vector<CutMove>();
    for (int round = 0;; ++round) {
        toolpath.resetKeepingStorage();
        result.count = toolpath.build(lines, previewDetail(budget, coarseness), std::numeric_limits<size_t>::max());
        // Arcs and rotary moves come out as predicted; splines only about so, and may need another round.
        if (result.count.segments <= budget.segmentCap || coarseness >= kCoarsest) break;
        coarseness = round + 1 < kBuildRounds ? std::min(kCoarsest, coarseness * 1.25) : kCoarsest;
    }
    toolpath.segments.releaseUnusedBlocks();
    result.coarseness = coarseness;
    return result;
}

}  // namespace preview
