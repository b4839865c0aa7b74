/*
 * Runs one tool change as a state machine that the client drives: each call to next takes the
 * feedback from the previous step's lines and returns the next lines, an operator prompt, a
 * failure or an empty step. The phases run Start, Lifted, then Referenced while the fixed sensor
 * still lacks its reference tool, then AtChange, Changed, Measured for the sensor and re-zero
 * strategies, Restore and Finished. The reference contact and each tool's offset go into the
 * MeasuredTools shared with the stage, so later changes and resumes see them.
 */
#include "machine/tool_change_interlude.h"

#include "app/i18n.h"
#include "grbl/resume_plan.h"
#include "machine/tool_change_moves.h"

namespace {

void append(std::vector<std::string>& lines, std::vector<std::string> more) {
    for (std::string& line : more) lines.push_back(std::move(line));
}

}  // namespace

ToolChangeInterlude::ToolChangeInterlude(ToolChangeSettings settings, double plateThickness, ToolChangePoint point,
                                         std::shared_ptr<MeasuredTools> measured)
    : settings_(std::move(settings)),
      plateThickness_(plateThickness),
      point_(std::move(point)),
      measured_(std::move(measured)) {}

InterludeStep ToolChangeInterlude::fail(const char* key) const {
    InterludeStep step;
    step.kind = InterludeStep::Kind::Fail;
    step.failure = formatMessage(key, std::to_string(point_.fileLine));
    return step;
}

// With no change position the operator changes the tool where the machine stands. An empty list
// goes out, and the phase still moves to AtChange so that the next call prompts.
InterludeStep ToolChangeInterlude::toChangePosition() {
    phase_ = Phase::AtChange;
    if (!settings_.changePosition) return InterludeStep::send({});
    return InterludeStep::send(acrossLines(*settings_.changePosition));
}

InterludeStep ToolChangeInterlude::next(const InterludeFeedback& feedback) {
    const bool sensor = settings_.strategy == ToolChangeStrategy::FixedSensor;
    switch (phase_) {
    case Phase::Start:
        phase_ = Phase::Lifted;
        return InterludeStep::send(stopAndLiftLines(settings_, feedback.machinePos[2]));
    case Phase::Lifted:
        // Only the first sensor change of a session, with no reference yet, probes the tool
        // already in the spindle; probeLines end back at safe Z.
        if (sensor && !measured_->referenceZ) {
            // The tool in the spindle before the first change is the reference the others are measured against.
            phase_ = Phase::Referenced;
            std::vector<std::string> lines = acrossLines(*settings_.sensorPosition);
            append(lines, probeLines(settings_));
            return InterludeStep::send(std::move(lines));
        }
        return toChangePosition();
    case Phase::Referenced:
        if (!feedback.probe || !feedback.probe->touched) return fail("tool_change.probe_missed");
        measured_->referenceZ = feedback.probe->machine[2];
        return toChangePosition();
    case Phase::AtChange: {
        phase_ = Phase::Changed;
        InterludeStep step;
        step.kind = InterludeStep::Kind::AwaitOperator;
        step.prompt.lineIndex = point_.lineIndex;
        step.prompt.fileLine = point_.fileLine;
        step.prompt.lineText = point_.lineText;
        step.prompt.tool = point_.tool;
        step.prompt.toolComment = point_.toolComment;
        step.prompt.rezeroAfter = settings_.strategy == ToolChangeStrategy::ManualRezero;
        return step;
    }
    case Phase::Changed: {
        // The operator may have jogged anywhere: up first, then across.
        std::vector<std::string> lines;
        // The T word is sent only when the program named a tool; -1 sends none.
        if (point_.tool >= 0) lines.push_back("T" + std::to_string(point_.tool));
        append(lines, liftLines(settings_, feedback.machinePos[2]));
        phase_ = Phase::Restore;
        // Manual goes straight to Restore. The sensor and re-zero strategies add the move across
        // and the probe, then wait in Measured for the contact.
        if (sensor) {
            append(lines, acrossLines(*settings_.sensorPosition));
            append(lines, probeLines(settings_));
            phase_ = Phase::Measured;
        } else if (settings_.strategy == ToolChangeStrategy::ManualRezero) {
            append(lines, acrossLines(*settings_.platePosition));
            append(lines, plateProbeLines(settings_));
            phase_ = Phase::Measured;
        }
        return InterludeStep::send(std::move(lines));
    }
    case Phase::Measured:
        if (!feedback.probe || !feedback.probe->touched) return fail("tool_change.probe_missed");
        // Not the sensor here means ManualRezero: the plate contact and the resting Z set work Z,
        // and offset_ stays empty.
        if (!sensor) {
            phase_ = Phase::Restore;
            return InterludeStep::send(
                zeroFromContactLines(settings_, feedback.probe->machine[2], feedback.machinePos[2], plateThickness_));
        }
        // Example: a reference contact at machine Z -60.0 and this tool's contact at -57.5 give
        // 2.5 mm. That value is stored under the tool number for later resumes and put in force
        // with G43.1.
        offset_ = feedback.probe->machine[2] - *measured_->referenceZ;
        measured_->offsets[point_.tool] = *offset_;
        phase_ = Phase::Restore;
        return InterludeStep::send(lengthOffsetLines(feedback.probe->machine[2], *measured_->referenceZ));
    case Phase::Restore: return restore(feedback);
    case Phase::Finished: break;
    }
    return InterludeStep();
}

InterludeStep ToolChangeInterlude::restore(const InterludeFeedback& feedback) {
    phase_ = Phase::Finished;
    if (!feedback.lines) return InterludeStep();
    // Spindle, coolant and the modal state the program has at the line, approached from the safe
    // height as a resume from that line approaches it.
    ResumeOptions options;
    // Safe Z is a machine Z and the resume works in work coordinates, so the work offset is taken
    // off: safe Z -5 with a work Z offset of -40 gives work Z 35.
    options.safeZ = settings_.safeZ - feedback.workOffset[2];
    // Only the sensor strategy sets offset_, so the other strategies pass no offset on.
    options.toolLengthOffset = offset_;
    if (point_.tool >= 0) options.tool = point_.tool;
    ResumePlan plan = planResume(*feedback.lines, point_.lineIndex, options);
    // Down to the program's height at its plunge feed: the feed in force may be a slow cut's.
    if (const std::optional<double> plunge = programPlungeFeed(*feedback.lines, point_.lineIndex)) {
        usePlungeFeed(plan.preamble, *plunge, plan.scan.state.inches);
    }
    return InterludeStep::send(plan.preamble);
}
