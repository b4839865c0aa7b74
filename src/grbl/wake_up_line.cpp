// The line end written when a link opens. A controller that resets on open (a classic USB board) loses
// it while it boots and greets instead, which clears it with the other queues; one that does not reset
// (a network board, native USB) answers it, usually "ok", or "error:N" when a partial line was left in
// its buffer. Either answer is taken here, in its place among the answers, instead of being reported as
// an answer without a command. Exactly one line end, because every firmware answers each line end once.
#include "grbl/cnc_controller.h"

#include <stdexcept>

#include "app/i18n.h"
#include "grbl/grbl_protocol.h"

// A controller that reports its status but has not answered the wake-up by then never will.
static constexpr std::chrono::milliseconds kWakeUpAnswerWait{1000};

void CncController::sendWakeUpLine() {
    const std::size_t written = link->write("\n");
    if (written != 1) throw std::runtime_error(shortWriteReason(written, 1));
    PendingCommand command;
    command.isWakeUp = true;
    command.byteCount = 1;
    command.text = "\n";
    rxBytesInFlight += command.byteCount;
    inFlight.push_back(std::move(command));
    wakeUpSent = std::chrono::steady_clock::now();
}

bool CncController::takeWakeUpAnswer(const std::string& answer) {
    if (inFlight.empty() || !inFlight.front().isWakeUp) return false;
    inFlight.pop_front();
    rxBytesInFlight = std::max(0, rxBytesInFlight - 1);
    if (isErrorAnswer(answer)) logReceived(formatMessage("log.wake_up_flushed", answer));
    return true;
}

void CncController::dropUnansweredWakeUp() {
    if (inFlight.empty() || !inFlight.front().isWakeUp) return;
    if (std::chrono::steady_clock::now() - wakeUpSent < kWakeUpAnswerWait) return;
    inFlight.pop_front();
    rxBytesInFlight = std::max(0, rxBytesInFlight - 1);
}
