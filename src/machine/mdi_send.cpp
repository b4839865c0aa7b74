// Sending one hand-typed command, with the state word it is expected to bring.
#include "grbl/cnc_controller.h"

#include "app/i18n.h"

void CncController::sendMdi(const std::string& text) {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!isReadyForMdiUnlocked()) return logReceived(tr("log.mdi_skipped"));
    // An empty line would be written as nothing and never answered, blocking every later command.
    if (text.empty()) return;
    std::string line = text;
    if (line.back() != '\n') line += "\n";
    if (!queueExclusive(line)) return;

    const std::size_t first = line.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return;
    if (line.compare(first, 2, "$H") == 0 || line.compare(first, 2, "$h") == 0) stateText = "Home";
    else if (line[first] != '$') stateText = "Run";
}
