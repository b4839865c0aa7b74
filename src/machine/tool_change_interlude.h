// One tool change between two job lines, as a series of steps for the client: stop and lift, the
// strategy's moves and probes, the operator's change, then spindle, coolant and modal state back.
#pragma once

#include <memory>

#include "grbl/send_stage.h"
#include "machine/tool_change_settings.h"
#include "machine/tool_change_stage.h"

struct ToolChangePoint {
    int lineIndex = -1;
    int fileLine = -1;  // the line's number in the file
    std::string lineText;
    int tool = -1;            // -1: the program named none before its M6
    std::string toolComment;
};

class ToolChangeInterlude : public Interlude {
public:
    ToolChangeInterlude(ToolChangeSettings settings, double plateThickness, ToolChangePoint point,
                        std::shared_ptr<MeasuredTools> measured);
    InterludeStep next(const InterludeFeedback& feedback) override;

private:
    enum class Phase { Start, Lifted, Referenced, AtChange, Changed, Measured, Restore, Finished };

    InterludeStep toChangePosition();
    InterludeStep restore(const InterludeFeedback& feedback);
    InterludeStep fail(const char* key) const;

    ToolChangeSettings settings_;
    double plateThickness_;
    ToolChangePoint point_;
    std::shared_ptr<MeasuredTools> measured_;
    Phase phase_ = Phase::Start;
    std::optional<double> offset_;  // the offset this change put in force
};
