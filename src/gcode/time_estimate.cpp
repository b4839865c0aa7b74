#include "gcode/time_estimate.h"

TimeEstimator::TimeEstimator(const MotionSettings& settings)
    : planner_(lineSeconds_), model_(settings, planner_), idleDelay_(settings.idleDelaySeconds()) {}

void TimeEstimator::addLine(std::string_view text) {
    const size_t line = lineSeconds_.size();
    lineSeconds_.push_back(0);
    if (model_.ended()) {
        lineSeconds_[line] = planner_.clock();  // never sent: nothing after the program end
        return;
    }
    model_.apply(text);
    planner_.answerLine(line);
    planner_.runReady();
}

double TimeEstimator::finish() {
    if (total_ < 0) {
        planner_.drain(idleDelay_);
        total_ = planner_.clock();
    }
    return total_;
}

double estimateProgramTime(std::vector<ProgramLine>& lines, const MotionSettings& settings) {
    TimeEstimator estimator(settings);
    for (const ProgramLine& line : lines) estimator.addLine(line.text);
    const double total = lines.empty() ? 0.0 : estimator.finish();
    const std::vector<double>& seconds = estimator.lineSeconds();
    for (size_t i = 0; i < lines.size(); ++i) lines[i].cumulativeSeconds = seconds[i];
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
