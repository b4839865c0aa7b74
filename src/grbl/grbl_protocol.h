// The GRBL line protocol as plain functions: received bytes into lines, what a line is, where a program ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A received text longer than this without a line feed is handed on in pieces of this size, so a
// device that never ends its lines cannot make the receive buffer grow without limit.
constexpr std::size_t kMaxReceivedLineLength = 4096;

// Appends `bytes` to `buffer` and moves every complete line out of it into `lines`: the line feed and
// one trailing carriage return are removed and empty lines are dropped. What stays in `buffer` is the
// start of the next line, never longer than kMaxReceivedLineLength.
void splitReceivedLines(std::string& buffer, const std::string& bytes, std::vector<std::string>& lines);

enum class ReceivedLineKind {
    Status,   // "<...>" status report
    Answer,   // "ok" or "error:N"
    Alarm,    // "ALARM:N"
    Welcome,  // the controller's start-up line, printed after every reset
    Other,    // messages, setting lines, build information
};

ReceivedLineKind classifyReceivedLine(const std::string& line);

// The controller's greeting: a line that begins with a known firmware's name and its version ("Grbl 1.1h
// ['$' for help]", "GrblHAL 1.1f ...", "Grbl 3.7 [FluidNC v3.7.8 ...]", "GRBL 1.1"). A message that only
// mentions one ("[MSG:Switch to the Grbl bit]", "[VER:1.1h:My Grbl router]") is not a greeting.
bool isControllerGreeting(const std::string& line);
bool isErrorAnswer(const std::string& line);

// Controller messages that go to the console at once, even while a command waits for its answer.
bool isUrgentControllerMessage(const std::string& line);

// True when the line holds M2 or M30 outside comments (M2, M02, m30 and "M 30" count; M20, M030 do not).
bool isProgramEnd(const std::string& line);

// The state word before the first ":" ("Hold" for "Hold:0").
std::string baseStateOf(const std::string& stateText);

// Console text for a real-time byte that is written, or nullptr for bytes that are not recorded ("?").
const char* realtimeByteLogText(std::uint8_t byte);

// Character counting: a line fits when the bytes in flight plus its own stay below the receive window
// (the controller's receive buffer). A line as long as the whole window never fits: bytes past it would
// be lost, so such a line is refused before it is queued or its job starts.
bool fitsReceiveBuffer(int bytesInFlight, std::size_t lineLength, int window);

// Why the connection ends when the port took only part of a write within its timeout.
std::string shortWriteReason(std::size_t written, std::size_t size);
