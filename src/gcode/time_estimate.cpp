/*
 * Feeds a program to a GrblPlanner through a GrblLineModel one line at a time, writes each line's
 * answer time through AnswerSlots, and drains the planner for the total. addLine must see the
 * lines in program order, and finish comes last; the override plan is consumed as the line index
 * passes each change.
 */
#include "gcode/time_estimate.h"

#include <utility>

TimeEstimator::TimeEstimator(const MotionSettings& settings, AnswerSlots lineSeconds, OverridePlan overrides)
    : lineSeconds_(lineSeconds), overrides_(std::move(overrides)), planner_(lineSeconds), model_(settings, planner_),
      idleDelay_(settings.idleDelaySeconds()) {}

void TimeEstimator::addLine(std::string_view text) {
    const size_t line = lines_++;
    lineSeconds_[line] = 0;
    // Applies every change whose line is at or before this one, which relies on the plan being in
    // increasing line order.
    while (nextOverride_ < overrides_.size() && overrides_[nextOverride_].line <= line) {
        const OverrideChange& change = overrides_[nextOverride_++];
        model_.setOverrides(change.feedPercent, change.rapidPercent);
    }
    if (model_.ended()) {
        lineSeconds_[line] = planner_.clock();  // never sent: nothing after the program end
        return;
    }
    // A line a send-time stage made several of is answered with its last piece.
    for (size_t end = text.find('\n'); end != std::string_view::npos && !model_.ended(); end = text.find('\n')) {
        model_.apply(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    if (!model_.ended()) model_.apply(text);
    planner_.answerLine(line);
    planner_.runReady();
}

double TimeEstimator::finish() {
    // total_ starts at -1, so the planner is drained only on the first call, and later calls
    // return the same total.
    if (total_ < 0) {
        planner_.drain(idleDelay_);
        total_ = planner_.clock();
    }
    return total_;
}

double estimateProgramTime(std::vector<ProgramLine>& lines, const MotionSettings& settings,
                           const OverridePlan& overrides) {
    if (lines.empty()) return 0;
    TimeEstimator estimator(settings, AnswerSlots{&lines.front().cumulativeSeconds, sizeof(ProgramLine)}, overrides);
    for (const ProgramLine& line : lines) estimator.addLine(line.text);
    return estimator.finish();
}

double remainingSeconds(const std::vector<ProgramLine>& lines, double estimatedTotalSeconds, int64_t linesAcked) {
    if (lines.empty()) return 0;
    double remaining = estimatedTotalSeconds;
    if (linesAcked >= 1 && uint64_t(linesAcked) <= lines.size()) {
        remaining -= lines[size_t(linesAcked - 1)].cumulativeSeconds;
    }
    return remaining > 0 ? remaining : 0;
}
