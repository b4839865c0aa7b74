// Running a machine routine: its steps' lines sent with character counting, each next step asked for
// once the machine rests, and the routine ended by whatever stops the machine.
#include "grbl/cnc_controller.h"

#include "app/i18n.h"
#include "grbl/grbl_protocol.h"
#include "grbl/probe_report.h"

bool CncController::startRoutine(std::shared_ptr<MachineRoutine> routine) {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!routine || !isReadyIdleUnlocked() || interlude) {
        logReceived(tr("log.routine_skipped"));
        return false;
    }
    runningRoutine = std::move(routine);
    routineLines.clear();
    routineLinesOpen = 0;
    routineFeedback = InterludeFeedback();
    routineStatusMark = statusReportsTaken;  // the first step waits for a report after the start
    wakeWorker();
    return true;
}

bool CncController::routineActive() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return runningRoutine != nullptr;
}

void CncController::runRoutine() {
    while (!routineLines.empty()) {
        const std::string line = routineLines.front();
        if (!fitsReceiveBuffer(rxBytesInFlight, line.size(), receiveWindowBytes())) return;
        PendingCommand command;
        command.isRoutine = true;
        writeLine(line, command);
        routineLines.pop_front();
        logSent(line.substr(0, line.size() - 1));
    }
    if (routineLinesOpen > 0) return;
    if (!inFlight.empty() || rxBytesInFlight != 0) {
        routineStatusMark = ~std::uint64_t(0);  // the report must come after the last answer
        return;
    }
    if (routineStatusMark == ~std::uint64_t(0)) routineStatusMark = statusReportsTaken;
    if (statusReportsTaken <= routineStatusMark || !isIdleUnlocked()) return;
    // Routines work in millimetres; a controller set to report in inches ($13=1) is converted.
    for (std::size_t axis = 0; axis < 3; ++axis) {
        routineFeedback.machinePos[axis] = float(motionSettings.reportedMm(machinePos[axis]));
        routineFeedback.workOffset[axis] = float(motionSettings.reportedMm(workOffset[axis]));
        if (routineFeedback.probe) {
            double& contact = routineFeedback.probe->machine[axis];
            contact = motionSettings.reportedMm(contact);
        }
    }
    InterludeStep step = runningRoutine->next(routineFeedback);
    routineFeedback.probe.reset();
    switch (step.kind) {
    case InterludeStep::Kind::Send:
        for (const std::string& line : step.lines) routineLines.push_back(line + "\n");
        routineLinesOpen = static_cast<int>(step.lines.size());
        routineStatusMark = ~std::uint64_t(0);
        return;
    case InterludeStep::Kind::AwaitOperator: return;  // paused: asked again on a later cycle
    case InterludeStep::Kind::Done: runningRoutine.reset(); return;
    case InterludeStep::Kind::Fail:
        logError(step.failure);
        runningRoutine.reset();
        return;
    }
}

void CncController::handleRoutineAnswer(const PendingCommand& entry, const std::string& answer) {
    if (!runningRoutine) return;  // an answer still due from a routine that has ended
    for (const std::string& line : entry.responseLines) {
        if (auto contact = parseProbeReport(line)) routineFeedback.probe = contact;
    }
    if (!isErrorAnswer(answer)) {
        if (routineLinesOpen > 0) routineLinesOpen--;
        return;
    }
    // The lines after the refused one are not sent; what was planned before it runs out.
    failRoutine(formatMessage("log.routine_rejected", answer));
}

void CncController::failRoutine(const std::string& reason) {
    if (!runningRoutine) return;
    const std::shared_ptr<MachineRoutine> routine = std::move(runningRoutine);
    runningRoutine.reset();
    routineLines.clear();
    routineLinesOpen = 0;
    logError(reason);
    routine->ended(reason);
}
