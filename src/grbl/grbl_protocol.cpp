/*
 * Holds the stateless pieces of the GRBL line protocol; the only state is the caller's receive
 * buffer, which splitReceivedLines carries from one read to the next. Received lines are split and
 * bounded there, then sorted by classifyReceivedLine, which shares isControllerGreeting for the
 * welcome test. The remaining functions each answer one question about a line, a real-time byte,
 * or whether a line fits the receive window.
 */
#include "grbl/grbl_protocol.h"

#include "app/i18n.h"

#include <cctype>

void splitReceivedLines(std::string& buffer, const std::string& bytes, std::vector<std::string>& lines) {
    buffer += bytes;
    std::size_t start = 0;
    // Example: an empty buffer with bytes "ok\r\n<Idle>\nGr" yields "ok" and "<Idle>", and "Gr"
    // stays in the buffer.
    for (std::size_t end = buffer.find('\n'); end != std::string::npos; end = buffer.find('\n', start)) {
        std::size_t length = end - start;
        if (length > 0 && buffer[end - 1] == '\r') length--;
        // A long line that arrived with its line end in one read is cut like one still arriving.
        for (; length > kMaxReceivedLineLength; length -= kMaxReceivedLineLength) {
            lines.emplace_back(buffer, start, kMaxReceivedLineLength);
            start += kMaxReceivedLineLength;
        }
        if (length > 0) lines.emplace_back(buffer, start, length);
        start = end + 1;
    }
    // An unterminated tail of 5000 bytes hands on 4096 bytes and keeps 904.
    while (buffer.size() - start > kMaxReceivedLineLength) {
        lines.emplace_back(buffer, start, kMaxReceivedLineLength);
        start += kMaxReceivedLineLength;
    }
    // Erased once at the end, so the loop works on offsets instead of shifting the buffer for each
    // line.
    buffer.erase(0, start);
}

static bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

static bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool isErrorAnswer(const std::string& line) { return startsWith(line, "error:"); }

ReceivedLineKind classifyReceivedLine(const std::string& line) {
    if (!line.empty() && line[0] == '<') return ReceivedLineKind::Status;
    if (line == "ok" || isErrorAnswer(line)) return ReceivedLineKind::Answer;
    if (startsWith(line, "ALARM:")) return ReceivedLineKind::Alarm;
    if (isControllerGreeting(line)) return ReceivedLineKind::Welcome;
    return ReceivedLineKind::Other;
}

bool isControllerGreeting(const std::string& line) {
    for (const char* name : {"Grbl ", "GRBL ", "GrblHAL ", "grblHAL ", "FluidNC "}) {
        if (!startsWith(line, name)) continue;
        std::size_t at = std::char_traits<char>::length(name);
        // An optional "v" may sit before the digits: "FluidNC v3.7" is a greeting, "Grbl bit" is
        // not. The first matching name decides.
        if (at < line.size() && (line[at] == 'v' || line[at] == 'V')) at++;
        return at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]));
    }
    return false;
}

bool isUrgentControllerMessage(const std::string& line) {
    return contains(line, "Reset to continue") || contains(line, "'$H'|'$X' to unlock") ||
           contains(line, "ALARM: Soft limit") || contains(line, "ALARM: Hard limit") || contains(line, "Check Door");
}

bool isProgramEnd(const std::string& line) {
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = line[i];
        if (c == ';') return false;
        if (c == '(') {
            const std::size_t close = line.find(')', i + 1);
            // A "(" without a ")" ends the search with false.
            if (close == std::string::npos) return false;
            i = close + 1;
            continue;
        }
        i++;
        if (c != 'M' && c != 'm') continue;
        while (i < n && (line[i] == ' ' || line[i] == '\t')) i++;
        const std::size_t digitsStart = i;
        while (i < n && std::isdigit(static_cast<unsigned char>(line[i]))) i++;
        const std::string digits = line.substr(digitsStart, i - digitsStart);
        // "M02" has the digits "02": they are not "30", but after the leading zeros they are "2",
        // so the result is true; "M030" leaves "30", which matches neither test.
        if (digits == "30") return true;
        const std::size_t firstNonZero = digits.find_first_not_of('0');
        if (firstNonZero != std::string::npos && digits.compare(firstNonZero, std::string::npos, "2") == 0) return true;
    }
    return false;
}

std::string baseStateOf(const std::string& stateText) { return stateText.substr(0, stateText.find(':')); }

const char* realtimeByteLogText(std::uint8_t byte) {
    switch (byte) {
    case 0x7E: return "~";
    case 0x21: return "!";
    case 0x18: return "Ctrl+X";
    case 0x85: return tr("log.jog_cancel");
    case 0x9E: return tr("log.spindle_stop_override");
    default: return nullptr;
    }
}

// The test is strict: with 100 bytes in flight and a window of 128, a 27-byte line fits and a
// 28-byte one does not.
bool fitsReceiveBuffer(int bytesInFlight, std::size_t lineLength, int window) {
    return bytesInFlight + static_cast<long>(lineLength) < window;
}

std::string shortWriteReason(std::size_t written, std::size_t size) {
    return std::string(tr("log.serial_write_unknown")) + " (" + std::to_string(written) + " of " +
           std::to_string(size) + " bytes written)";
}
