// A machine routine: steps of command lines run outside a job while the machine is otherwise idle
// (probing a height map, a corner, a hole centre), each step deciding the next from where the machine
// stopped and what the probe reported.
#pragma once

#include <string>

#include "grbl/send_stage.h"

class MachineRoutine {
public:
    virtual ~MachineRoutine() = default;
    // The next step. Asked once at the start and then whenever every line of the last step was
    // answered "ok" and a status report after the last answer shows the machine Idle. Send: lines to
    // send; AwaitOperator: nothing now (paused), ask again later; Done: finished; Fail: finished with
    // the console line in `failure`.
    virtual InterludeStep next(const InterludeFeedback& feedback) = 0;
    // The client ended the routine (an error answer, an alarm, a reset, Stop, a lost connection);
    // `reason` is what the console says. Not called after Done or Fail.
    virtual void ended(const std::string& reason) = 0;
};
