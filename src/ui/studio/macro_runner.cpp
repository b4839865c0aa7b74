/*
 * Runs a macro as a queue of MDI lines kept in the shared hands-on state. runMacro fills the macro
 * from a snapshot of the machine state, records the controller's lines-sent count, and sends the
 * first line. Each later call to advanceMacroRun sends one more line once the controller is ready
 * for typed commands. A run stops if the connection drops, if the lines-sent count moves, or if an
 * error, alarm reply or alarm state follows a line it sent. stopRun empties the queue and leaves a
 * message naming the macro.
 */
#include "ui/studio/macro_runner.h"

#include <string>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "ui/studio/hands_on_state.h"

namespace {

// Positions, offset, feed and spindle come from the status snapshot; probe and tool come from the
// machine feedback.
MacroMachineState machineState() {
    const StatusReport status = controller.statusSnapshot();
    const MachineFeedback feedback = controller.getMachineFeedback();
    MacroMachineState state;
    state.workPos = status.workPos;
    state.machinePos = status.machinePos;
    state.workOffset = status.workOffset;
    state.feed = status.feedRate;
    state.spindle = status.spindleSpeed;
    state.probe = feedback.probe;
    state.tool = feedback.tool;
    return state;
}

void stopRun(HandsOnState& state, const char* key) {
    state.pendingMacroLines.clear();
    // The message is built with the macro's name before that name is cleared.
    state.macroMessage = formatMessage(key, state.runningMacro);
    state.runningMacro.clear();
}

// An error or alarm among the console entries since the last line went out.
bool answeredWithError(int since) {
    // `since` is the console size taken just before the last line was sent. Only entries after it
    // are scanned for an error or alarm reply.
    const int size = controller.consoleSize();
    if (size <= since) return false;
    for (const std::string& entry : controller.copyConsole(since, size - since)) {
        if (entry.find("<< error:") != std::string::npos || entry.find("<< ALARM:") != std::string::npos) return true;
    }
    return false;
}

}  // namespace

bool canRunMacro() {
    return controller.isReadyForMdi() && !controller.isRunning() && handsOnState().pendingMacroLines.empty();
}

void runMacro(int index) {
    HandsOnState& state = handsOnState();
    // An index out of range, or a state that does not allow a run, leaves everything unchanged.
    if (index < 0 || index >= static_cast<int>(state.macros.size()) || !canRunMacro()) return;
    const Macro& macro = state.macros[static_cast<std::size_t>(index)];
    const MacroFill fill = fillMacro(macro, machineState());
    // On a refusal nothing is queued. The message joins the refusal with the problem's own
    // translated text.
    if (fill.problem) {
        state.macroMessage = formatMessage("macro.refused", macro.name) + " " +
                             formatMessage(fill.problem.key.c_str(), fill.problem.detail);
        return;
    }
    state.macroMessage.clear();
    state.runningMacro = macro.name;
    state.pendingMacroLines = fill.lines;
    // -1 marks that no line has gone out yet, so the error and alarm checks are skipped before the
    // first send.
    state.macroConsoleMark = -1;
    state.macroJobMark = controller.getLinesSent();
    advanceMacroRun();
}

void advanceMacroRun() {
    HandsOnState& state = handsOnState();
    if (state.pendingMacroLines.empty()) return;
    // A job started between two lines (its sent count moves): the rest of the macro is dropped.
    if (!controller.isConnected() || controller.getLinesSent() != state.macroJobMark) return stopRun(state, "macro.stopped");
    // This runs before the readiness check, so an error answer stops the run even while the
    // controller is not ready.
    if (state.macroConsoleMark >= 0 && answeredWithError(state.macroConsoleMark)) return stopRun(state, "macro.stopped");
    if (!controller.isReadyForMdi()) return;
    if (state.macroConsoleMark >= 0 && controller.getStateText().rfind("Alarm", 0) == 0)
        return stopRun(state, "macro.stopped");
    // The mark is taken before sending, so this line's own answers fall after it.
    state.macroConsoleMark = controller.consoleSize();
    controller.sendMdi(state.pendingMacroLines.front());
    state.pendingMacroLines.erase(state.pendingMacroLines.begin());
    // The running name is cleared as soon as the last line is sent, without waiting for its
    // answer.
    if (state.pendingMacroLines.empty()) state.runningMacro.clear();
}
