// The client's side of the send-time stages: asking them about each job line, and running an
// interlude between two lines (drain, steps, operator, back to the stream).
#include "grbl/cnc_controller.h"

#include "app/i18n.h"
#include "grbl/grbl_protocol.h"

// Replaces the whole list under stateMutex. The vector's order is the order in which the stages
// see each line in prepare, forCheck and atLine.
void CncController::setSendStages(std::vector<std::shared_ptr<SendStage>> stages) {
    std::lock_guard<std::mutex> lock(stateMutex);
    sendStages = std::move(stages);
}

// Asks for a fresh estimate only while a program is loaded, so the estimate follows what the
// stages now do to its lines.
void CncController::sendStagesChanged() {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!programLines.empty()) estimateRefresher.request();
}

// Does not take stateMutex itself. Returns true as soon as any one stage reports plannedRewriting;
// an empty list gives false.
bool CncController::stagesRewriteUnlocked() const {
    for (const auto& stage : sendStages) {
        if (stage->plannedRewriting()) return true;
    }
    return false;
}

// A prompt is shown only while an interlude exists and is waiting. interludePrompt is not cleared
// when an interlude ends, so this check keeps a stale prompt from showing.
std::optional<OperatorPrompt> CncController::operatorPrompt() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!interlude || !interludeWaitsForOperator) return std::nullopt;
    return interludePrompt;
}

std::map<int, std::string> CncController::getToolDescriptions() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return programToolDescriptions;
}

bool CncController::interludeActive() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return interlude != nullptr;
}

// Refuses unless the operator wait is pending, the port is open, nothing is in flight and the
// controller is Idle. The status mark is set to the current count, so the next step needs a report
// newer than this call. jobRunning, which AwaitOperator cleared, is restored before the worker is
// woken.
bool CncController::continueInterlude() {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!interlude || !interludeWaitsForOperator || !isPortOpenUnlocked() || !pipelineClearUnlocked() ||
        !isIdleUnlocked())
        return false;
    interludeWaitsForOperator = false;
    interludeFeedback.operatorContinued = true;
    interludeWaitsForStatus = true;
    interludeStatusMark = statusReportsTaken;
    jobRunning = true;
    wakeWorker();
    return true;
}

// Each stage gets the current work offset before prepare. The first non-empty refusal is returned
// at once and the stages after it are not prepared. An empty string means every stage accepted.
std::string CncController::prepareSendStages(int firstLine) {
    refreshCompatibilityUnlocked();  // the stages convert for the controller connected now
    for (const auto& stage : sendStages) {
        stage->noteWorkOffset(workOffset);
        std::string refusal = stage->prepare(programLines, programToolDescriptions, firstLine);
        if (!refusal.empty()) return refusal;
    }
    return {};
}

// Setting stagedIndex to -1 makes stagedProgramLine run the stages again for whatever line comes
// next.
void CncController::resetSendStages() {
    endInterlude();
    stagedIndex = -1;
    stagedText.clear();
    stagedPieceStart = 0;
}

// interludePrompt and interludeFeedback are left as they are. operatorPrompt hides the prompt, and
// stagedProgramLine resets the feedback when the next interlude begins.
void CncController::endInterlude() {
    interlude.reset();
    interludeLines.clear();
    interludeLinesOpen = 0;
    interludeWaitsForStatus = false;
    interludeWaitsForOperator = false;
}

// Each stage's forCheck receives the text the previous stage returned, so the rewrites compose in
// list order.
std::string CncController::checkedLineText(int index) {
    std::string text = programLines[index].text;
    for (const auto& stage : sendStages) text = stage->forCheck(programLines, index, text);
    return forController(text);
}

// The stages run once per line, cached by stagedIndex. While an interlude is pending they are not
// run again. Only the first interlude offered for a line is kept; later stages still rewrite the
// text, but any interlude they return is dropped.
const std::string* CncController::stagedProgramLine() {
    if (!interlude && stagedIndex != nextLine) {
        std::string staged = programLines[nextLine].text;
        for (const auto& stage : sendStages) {
            StageDecision decision = stage->atLine(programLines, nextLine, staged);
            staged = std::move(decision.text);
            if (!decision.note.empty()) logReceived(decision.note);
            if (decision.interlude && !interlude) interlude = std::move(decision.interlude);
        }
        stagedIndex = nextLine;
        stagedText = forController(staged);
        stagedPieceStart = 0;
        if (interlude) {
            // The first step waits for every line before to be answered and a fresh Idle report.
            interludeFeedback = InterludeFeedback();
            interludeWaitsForStatus = true;
            // The maximum value is a sentinel. runInterlude swaps it for the current report count
            // only once nothing is in flight, so the Idle report that is awaited is newer than the
            // last answer.
            interludeStatusMark = ~std::uint64_t(0);
        }
    }
    // Returns nullptr while the interlude is still running. streamLines then returns and tries
    // again on the next step, with the staged line held back.
    if (interlude) {
        runInterlude();
        // A failed interlude has halted the job: the line it stood before is not sent.
        if (interlude || !jobRunning || jobHalted) return nullptr;
    }
    return &stagedText;
}

// Writes queued interlude lines for as long as they fit the receive buffer, stopping at the first
// that does not so the order is kept. It then waits for every answer, for the operator, for an
// empty pipeline and for a fresh Idle report. Only then does it pass the positions in millimetres
// to the interlude and act on the step it returns.
void CncController::runInterlude() {
    while (!interludeLines.empty()) {
        const std::string line = interludeLines.front();
        if (!fitsReceiveBuffer(rxBytesInFlight, line.size(), receiveWindowBytes())) return;
        PendingCommand command;
        command.isInterlude = true;
        writeLine(line, command);
        interludeLines.pop_front();
        // Drops the trailing newline that takeInterludeStep appended.
        logSent(line.substr(0, line.size() - 1));
    }
    if (interludeLinesOpen > 0 || interludeWaitsForOperator) return;
    if (!inFlight.empty() || rxBytesInFlight != 0) {
        interludeStatusMark = ~std::uint64_t(0);  // the report must come after the last answer
        return;
    }
    // Example: if 40 reports have been taken when the pipeline empties, the mark becomes 40 and
    // the step waits for report 41 with the state Idle.
    if (interludeStatusMark == ~std::uint64_t(0)) interludeStatusMark = statusReportsTaken;
    if (interludeWaitsForStatus && (statusReportsTaken <= interludeStatusMark || !isIdleUnlocked())) return;
    interludeWaitsForStatus = false;
    // Interludes work in millimetres; a controller set to report in inches ($13=1) is converted.
    for (std::size_t axis = 0; axis < 3; ++axis) {
        interludeFeedback.machinePos[axis] = float(motionSettings.reportedMm(machinePos[axis]));
        interludeFeedback.workOffset[axis] = float(motionSettings.reportedMm(workOffset[axis]));
        // The probe contact came from parseProbeReport in the controller's units, so it is
        // converted like the positions.
        if (interludeFeedback.probe) {
            double& contact = interludeFeedback.probe->machine[axis];
            contact = motionSettings.reportedMm(contact);
        }
    }
    interludeFeedback.lines = &programLines;
    InterludeStep step = interlude->next(interludeFeedback);
    // Cleared after the call, so the next step sees only a probe result or an operator continue
    // that is newer than this one.
    interludeFeedback.probe.reset();
    interludeFeedback.operatorContinued = false;
    takeInterludeStep(std::move(step));
}

void CncController::takeInterludeStep(InterludeStep step) {
    switch (step.kind) {
    case InterludeStep::Kind::Send:
        for (const std::string& line : step.lines) interludeLines.push_back(line + "\n");
        // handleInterludeAnswer counts this down once for each non-error answer. runInterlude does
        // not ask for the next step until it reaches zero.
        interludeLinesOpen = static_cast<int>(step.lines.size());
        interludeWaitsForStatus = true;
        interludeStatusMark = ~std::uint64_t(0);
        return;
    case InterludeStep::Kind::AwaitOperator:
        interludePrompt = step.prompt;
        interludeWaitsForOperator = true;
        jobRunning = false;  // jog, zero, probe and MDI are free until the operator continues
        return;
    case InterludeStep::Kind::Done: endInterlude(); return;
    case InterludeStep::Kind::Fail:
        abandonInterlude(step.failure);
        endJob(true);
        return;
    }
}

// Any response line carrying a probe report replaces the stored contact, so the last one wins. A
// non-error answer only lowers the open count; an error abandons the interlude and halts the job.
void CncController::handleInterludeAnswer(const PendingCommand& entry, const std::string& answer) {
    if (!interlude) return;  // an answer still due from an interlude that has ended
    for (const std::string& line : entry.responseLines) {
        if (auto contact = parseProbeReport(line)) interludeFeedback.probe = contact;
    }
    if (!isErrorAnswer(answer)) {
        if (interludeLinesOpen > 0) interludeLinesOpen--;
        return;
    }
    abandonInterlude(answer);
    haltJobOnError();
}

// Logs the reason together with the program line number of the staged line. If stagedIndex is out
// of range, stagedIndex + 1 is shown instead.
void CncController::abandonInterlude(const std::string& reason) {
    if (!interlude) return;
    const bool known = stagedIndex >= 0 && stagedIndex < static_cast<int>(programLines.size());
    const std::string line = std::to_string(known ? programLines[stagedIndex].number : stagedIndex + 1);
    logReceived(reason + " " + formatMessage("tool_change.halted_before", line));
    endInterlude();
}
