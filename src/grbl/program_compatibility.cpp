// The loaded program's compatibility check as the client keeps it: made by the load for the controller
// in use then, and made again when another controller is connected.
#include "grbl/cnc_controller.h"

#include <algorithm>

// Without a connection the GRBL 1.1 dialect is assumed, as in the refresh.
ControllerDialect CncController::getControllerDialect() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return connected ? dialectOf(firmwareInfo) : grbl11Dialect();
}

std::shared_ptr<const CompatibilityReport> CncController::getCompatibility() {
    std::lock_guard<std::mutex> lock(stateMutex);
    return refreshCompatibilityUnlocked();
}

// Called with stateMutex held; it checks again only when a report exists, lines are loaded, and
// the report is unchecked or was made for another dialect, and it hands any new report to every
// send stage.
std::shared_ptr<const CompatibilityReport> CncController::refreshCompatibilityUnlocked() {
    if (!programCompatibility || programLines.empty()) return programCompatibility;
    const ControllerDialect dialect = connected ? dialectOf(firmwareInfo) : grbl11Dialect();
    if (!programCompatibility->checked || programCompatibility->dialect != dialect) {
        programCompatibility = std::make_shared<const CompatibilityReport>(checkCompatibility(programLines, dialect));
        for (const auto& stage : sendStages) stage->noteCompatibility(*programCompatibility);
    }
    return programCompatibility;
}

// The binary search expects line numbers in ascending order and gives the first line numbered
// fileLine or higher, so numbers 3, 5, 8 and fileLine 6 give index 2; a number past the last gives
// the last index, and an empty program gives -1.
int CncController::programIndexOfFileLine(int fileLine) const {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (programLines.empty()) return -1;
    const auto at = std::lower_bound(programLines.begin(), programLines.end(), fileLine,
                                     [](const ProgramLine& line, int number) { return line.number < number; });
    return at == programLines.end() ? static_cast<int>(programLines.size()) - 1
                                    : static_cast<int>(at - programLines.begin());
}
