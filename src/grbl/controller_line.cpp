/*
 * Turns a program line into the text sent to the controller and checks whether that text fits the
 * controller's room. controllerLineRoom picks the line-buffer size from the firmware family and
 * caps it by the receive window. lineForController compacts the line with compact, and drops every
 * blank only when the compacted line with its line feed would still reach the window.
 * lineRoomProblem measures the result, and firstLineThatDoesNotFit runs both over the program to
 * find the first line that cannot be sent.
 */
#include "grbl/controller_line.h"

#include <algorithm>

#include "app/i18n.h"

namespace {

// grblHAL's and FluidNC's line buffers hold 256 bytes, their last kept for the terminator.
constexpr std::size_t kLargeLineBufferChars = 255;

// Space, every control byte below it and DEL count as blanks, both when compacting and when
// counting the line buffer.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; }

// "(MSG, text)", "( msg,text)": the comment grblHAL shows as "[MSG:text]".
bool isMessageComment(std::string_view comment) {
    // Index 0 is the "(" itself; spaces after it are skipped before looking for "MSG,".
    std::size_t at = 1;
    while (at < comment.size() && comment[at] == ' ') at++;
    // The comment needs room for the three letters and the comma after the skipped spaces.
    if (comment.size() < at + 4) return false;
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    return upper(comment[at]) == 'M' && upper(comment[at + 1]) == 'S' && upper(comment[at + 2]) == 'G' &&
           comment[at + 3] == ',';
}

// Comments dropped (messages kept when asked), blanks collapsed or, with `dropBlanks`, all gone.
std::string compact(std::string_view text, bool keepMessages, bool dropBlanks) {
    std::string out;
    out.reserve(text.size());
    // A blank is only remembered, not written: a single space goes in before the next kept part,
    // and only when something is already out, so "  G1   X1 (c) Y2 " becomes "G1 X1 Y2".
    bool blank = false;
    const auto append = [&](std::string_view part) {
        if (blank && !out.empty() && !dropBlanks) out += ' ';
        blank = false;
        out.append(part.data(), part.size());
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A ";" ends the line: everything after it is comment.
        if (c == ';') break;
        if (c == '(') {
            const std::size_t close = text.find(')', i + 1);
            const std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
            const std::string_view comment = text.substr(i, end - i);
            // An unclosed "(" is never kept as a message, even with keepMessages, and swallows the
            // rest of the line.
            if (keepMessages && close != std::string_view::npos && isMessageComment(comment)) append(comment);
            else blank = true;  // a comment parts words as a blank does
            if (close == std::string_view::npos) break;
            i = close;
            continue;
        }
        if (isBlank(c)) {
            blank = true;
            continue;
        }
        append(std::string_view(&text[i], 1));
    }
    return out;
}

}  // namespace

ControllerLineRoom controllerLineRoom(FirmwareFamily family, int receiveWindow) {
    ControllerLineRoom room;
    room.receiveWindow = receiveWindow;
    room.keepsMessages = family == FirmwareFamily::GrblHal;
    if (family == FirmwareFamily::GrblHal || family == FirmwareFamily::FluidNC) room.lineBufferChars = kLargeLineBufferChars;
    // The buffer is capped at the window less two, so with a 64-byte window even grblHAL's 255
    // becomes 62; a window below 2 leaves the family's size.
    if (receiveWindow >= 2) room.lineBufferChars = std::min(room.lineBufferChars, std::size_t(receiveWindow - 2));
    return room;
}

std::string lineForController(std::string_view text, const ControllerLineRoom& room) {
    // Lines starting with "$" bypass compacting entirely, blanks and parentheses included.
    if (!text.empty() && text.front() == '$') return std::string(text);
    std::string line = compact(text, room.keepsMessages, false);
    // The fallback runs when the compacted line plus its line feed reaches the window: with a
    // 128-byte window a 127-character line gives 128, so every blank is dropped.
    if (static_cast<long>(line.size()) + 1 >= room.receiveWindow) line = compact(text, room.keepsMessages, true);
    return line;
}

std::size_t lineBufferLength(std::string_view sentText) {
    return static_cast<std::size_t>(std::count_if(sentText.begin(), sentText.end(), [](char c) { return !isBlank(c); }));
}

std::string lineRoomProblem(std::string_view sentText, const ControllerLineRoom& room) {
    const std::size_t kept = lineBufferLength(sentText);
    // The line-buffer check comes first, so a line too long for both reports only the line-buffer
    // count.
    if (kept > room.lineBufferChars) {
        return formatMessage("log.line_too_long", std::to_string(kept)) + " " +
               formatMessage("log.line_buffer_takes", std::to_string(room.lineBufferChars));
    }
    if (static_cast<long>(sentText.size()) + 1 >= room.receiveWindow) {
        return formatMessage("log.line_too_long_bytes", std::to_string(sentText.size() + 1)) + " " +
               formatMessage("log.receive_buffer_takes", std::to_string(room.receiveWindow - 1));
    }
    return {};
}

int firstLineThatDoesNotFit(const std::vector<ProgramLine>& lines, int first, const ControllerLineRoom& room,
                            std::string& problem) {
    // A negative first is treated as 0.
    for (std::size_t i = static_cast<std::size_t>(std::max(first, 0)); i < lines.size(); ++i) {
        const ProgramLine& line = lines[i];
        // A line cut at load stops the scan with an empty problem, which tells it apart from a
        // line that is too long.
        if (line.cutAtLoad) {
            problem.clear();
            return static_cast<int>(i);
        }
        const std::string& text = line.text;
        // Without comments compacting only takes blanks away: the file's line fits when it fits as it is.
        const bool comment = text.find_first_of("(;") != std::string::npos;
        // Without "(" or ";" compacting can only shorten the line, so a line that fits as it
        // stands is skipped without building its sent form.
        if (!comment && static_cast<long>(text.size()) + 1 < room.receiveWindow &&
            lineBufferLength(text) <= room.lineBufferChars)
            continue;
        // Lines with comments, or too long as they stand, are judged by their compacted form,
        // since that is what would be sent.
        problem = lineRoomProblem(lineForController(text, room), room);
        if (!problem.empty()) return static_cast<int>(i);
    }
    return -1;
}
