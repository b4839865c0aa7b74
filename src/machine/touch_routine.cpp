/*
 * Drives one touch-off as an interlude. Each plan names an axis, approach moves, an optional drop
 * in Z and a target, and each touch probes fast with G38.3, backs off and probes slow with G38.2.
 * After each slow contact, touched returns the next plan or none, and the result is then published
 * as the finding under the mutex. Contacts are handled in work coordinates from the work offset
 * captured at the start, and the result is turned back into machine coordinates.
 */
#include "machine/touch_routine.h"

#include <cstdio>

namespace {

const char* const kAxisLetters = "XYZ";

InterludeStep finished(InterludeStep::Kind kind, const std::string& failure = {}) {
    InterludeStep step;
    step.kind = kind;
    step.failure = failure;
    return step;
}

}  // namespace

// Three decimals: 1.23456 becomes "1.235".
std::string TouchRoutine::fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

std::string TouchRoutine::move(const char* axes, std::initializer_list<double> values) {
    std::string line = "G0";
    const double* value = values.begin();
    // Letters and values are paired until either runs out: move("XY", {1, 2}) gives "G0 X1.000
    // Y2.000".
    for (const char* axis = axes; *axis && value != values.end(); ++axis, ++value) {
        line += std::string(" ") + *axis + fixed(*value);
    }
    return line;
}

std::string workZeroLine(const TouchFinding& finding, const std::array<float, 3>& machineNow) {
    std::string line = "G21 G10 L20 P0";
    for (int axis = 0; axis < (finding.hasZ ? 3 : 2); ++axis) {
        // The current machine position minus the found machine point is the current position's
        // work coordinate, so the found point becomes zero. Example: now at X -100 and found at
        // -120 writes X20.000.
        line += std::string(" ") + kAxisLetters[axis] + TouchRoutine::fixed(double(machineNow[axis]) - finding.machine[axis]);
    }
    return line;
}

TouchFinding TouchRoutine::finding() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return finding_;
}

std::string TouchRoutine::searchLine() const {
    return std::string("G38.3 ") + kAxisLetters[plan_.axis] + fixed(plan_.target) + " F" + fixed(feeds_.fastFeed);
}

InterludeStep TouchRoutine::begin(std::vector<std::string> lines) {
    lines.insert(lines.end(), plan_.approach.begin(), plan_.approach.end());
    if (plan_.drop) {
        // G38.3 ends without an error when nothing is touched, so a contact during this drop means
        // the way down is blocked, which the Drop phase reports.
        lines.push_back("G38.3 Z" + fixed(*plan_.drop) + " F" + fixed(feeds_.fastFeed));
        phase_ = Phase::Drop;
    } else {
        lines.push_back(searchLine());
        phase_ = Phase::Fast;
    }
    return InterludeStep::send(std::move(lines));
}

InterludeStep TouchRoutine::fail(const std::string& message) {
    failure_ = message;
    phase_ = Phase::Escaping;
    // With escape moves, the failure is held until they have been sent, and the next call reports
    // it.
    if (plan_.escape.empty()) {
        phase_ = Phase::Over;
        finding_.state = TouchRunState::Failed;
        finding_.message = message;
        return finished(InterludeStep::Kind::Fail, message);
    }
    return InterludeStep::send(plan_.escape);
}

InterludeStep TouchRoutine::next(const InterludeFeedback& feedback) {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (phase_) {
    case Phase::Start: {
        std::array<double, 3> start{};
        for (int axis = 0; axis < 3; ++axis) {
            offset_[axis] = feedback.workOffset[axis];
            // The work position is the machine position minus the work offset captured here, and
            // the same offset is used for every later contact.
            start[axis] = double(feedback.machinePos[axis]) - offset_[axis];
        }
        plan_ = firstTouch(start);
        return begin({"G21", "G90"});
    }
    case Phase::Drop:
        if (feedback.probe && feedback.probe->touched) return fail(blockedMessage(plan_.name));
        phase_ = Phase::Fast;
        return InterludeStep::send({searchLine()});
    case Phase::Fast: {
        if (!feedback.probe || !feedback.probe->touched) return fail(missMessage(plan_.name));
        const double contact = feedback.probe->machine[plan_.axis] - offset_[plan_.axis];
        // Example: target X -10, fast contact at X -3.2, back-off 2. The direction is -1, so the
        // machine rapids to X -1.2 and then slow-probes toward X -5.2, up to one back-off past the
        // first contact.
        const double direction = plan_.target < contact ? -1.0 : 1.0;
        const char axis = kAxisLetters[plan_.axis];
        phase_ = Phase::Slow;
        return InterludeStep::send({std::string("G0 ") + axis + fixed(contact - direction * feeds_.backOff),
                                    std::string("G38.2 ") + axis + fixed(contact + direction * feeds_.backOff) +
                                        " F" + fixed(feeds_.slowFeed)});
    }
    case Phase::Slow: {
        if (!feedback.probe || !feedback.probe->touched) return fail(missMessage(plan_.name));
        const double contact = feedback.probe->machine[plan_.axis] - offset_[plan_.axis];
        std::vector<std::string> moves;
        // touched gets the touch index, the work contact and the result so far, may add moves, and
        // returns the next plan if there is one.
        std::optional<TouchPlan> following = touched(index_++, contact, moves, result_);
        if (following) {
            plan_ = *following;
            return begin(std::move(moves));
        }
        for (int axis = 0; axis < 3; ++axis) result_.machine[axis] += offset_[axis];
        phase_ = Phase::Finishing;
        if (moves.empty()) moves.push_back("G90");
        return InterludeStep::send(std::move(moves));
    }
    case Phase::Escaping:
        phase_ = Phase::Over;
        finding_.state = TouchRunState::Failed;
        finding_.message = failure_;
        return finished(InterludeStep::Kind::Fail, failure_);
    case Phase::Finishing:
        phase_ = Phase::Over;
        finding_ = result_;
        finding_.state = TouchRunState::Done;
        return finished(InterludeStep::Kind::Done);
    case Phase::Over: break;
    }
    return finished(InterludeStep::Kind::Done);
}

void TouchRoutine::ended(const std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    phase_ = Phase::Over;
    // An end from outside discards any partial result and marks the run failed with the given
    // reason; later calls to next return Done.
    finding_ = TouchFinding();
    finding_.state = TouchRunState::Failed;
    finding_.message = reason;
}
