// Program lines as they are compacted for the controller: never longer, no comment left but a kept
// "(MSG, ...)", compacting twice changes nothing, and a line said to fit does fit.
#include "grbl/controller_line.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    ControllerLineRoom room = controllerLineRoom(static_cast<FirmwareFamily>(data[0] % 4), 64 + data[1] * 4);
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string sent = lineForController(text, room);
    if (sent.size() > text.size()) std::abort();
    if (text.empty() || text.front() != '$') {
        if (sent.find(';') != std::string::npos && !room.keepsMessages) std::abort();
        if (!room.keepsMessages && sent.find('(') != std::string::npos) std::abort();
        if (lineForController(sent, room) != sent) std::abort();
    }
    if (lineRoomProblem(sent, room).empty() &&
        (lineBufferLength(sent) > room.lineBufferChars || static_cast<int>(sent.size()) + 1 >= room.receiveWindow))
        std::abort();
    return 0;
}
