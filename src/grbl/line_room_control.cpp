// The room a line has on the connected controller: lines compacted as they are sent, lines that cannot
// fit refused before anything goes out, and the file line that names them.
#include "grbl/cnc_controller.h"

#include "app/i18n.h"
#include "grbl/controller_line.h"

// Derived from the firmware family and the receive window each time it is called.
ControllerLineRoom CncController::lineRoomUnlocked() const {
    return controllerLineRoom(firmwareInfo.family, receiveWindowBytes());
}

// Prefers the file's own line number; an index out of range or a line numbered 0 or less falls
// back to index + 1, so index 4 is named "5".
std::string CncController::fileLineName(int index) const {
    const bool known = index >= 0 && index < static_cast<int>(programLines.size()) && programLines[index].number > 0;
    return std::to_string(known ? programLines[index].number : index + 1);
}

// Compacts each "\n"-separated piece on its own and keeps the separators, so "G0 X1\nG1 Y2" comes
// back as two compacted lines joined by one "\n"; a trailing "\n" leaves an empty last piece.
std::string CncController::forController(const std::string& text) const {
    const ControllerLineRoom room = lineRoomUnlocked();
    std::string sent;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        sent += lineForController(std::string_view(text).substr(start, end == std::string::npos ? end : end - start), room);
        if (end == std::string::npos) break;
        sent += '\n';
        start = end + 1;
    }
    return sent;
}

// Empty when every line from firstLine fits; an empty problem means the line was cut, otherwise
// the problem text follows the message.
std::string CncController::programLinesRefusal(int firstLine) const {
    std::string problem;
    const int index = firstLineThatDoesNotFit(programLines, firstLine, lineRoomUnlocked(), problem);
    if (index < 0) return {};
    if (problem.empty()) return formatMessage("log.start_line_cut", fileLineName(index));
    return formatMessage("log.start_line_does_not_fit", fileLineName(index)) + " " + problem;
}

// A line already cut at load is reported as such before the sent text is checked against the room.
std::string CncController::unsendableLineProblem(int index, const std::string& sentText) const {
    if (index >= 0 && index < static_cast<int>(programLines.size()) && programLines[index].cutAtLoad) {
        return formatMessage("log.line_cut_at_load", fileLineName(index));
    }
    return lineRoomProblem(sentText, lineRoomUnlocked());
}

// Strips one trailing "\n", then compacts and checks the line before queueing, so a refused line
// is only logged and never queued; the queued text gets its "\n" back.
bool CncController::queueExclusive(const std::string& line) {
    if (!linkOpen()) return false;
    const std::string body = !line.empty() && line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
    const ControllerLineRoom room = lineRoomUnlocked();
    const std::string sent = lineForController(body, room);
    const std::string problem = lineRoomProblem(sent, room);
    if (!problem.empty()) {
        logError(formatMessage("log.line_not_sent", problem));
        return false;
    }
    exclusiveQueue.push_back(sent + "\n");
    wakeWorker();
    return true;
}
