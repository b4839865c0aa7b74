#include "gcode/tool_descriptions.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

bool startsWith(const char* p, const char* end, const char* prefix) {
    const std::size_t length = std::strlen(prefix);
    return std::size_t(end - p) >= length && std::memcmp(p, prefix, length) == 0;
}

// The number of the first T word of a G-code line outside its comments, if any.
std::optional<int> toolWordIn(const char* p, const char* end) {
    bool comment = false;
    for (; p < end; ++p) {
        if (comment) {
            comment = *p != ')';
            continue;
        }
        if (*p == '(') comment = true;
        if (*p == ';') return std::nullopt;
        if ((*p == 'T' || *p == 't') && p + 1 < end && p[1] >= '0' && p[1] <= '9') {
            int tool = 0;
            for (const char* digit = p + 1; digit < end && *digit >= '0' && *digit <= '9' && tool < 100000; ++digit)
                tool = tool * 10 + (*digit - '0');
            return tool;
        }
    }
    return std::nullopt;
}

// The comment's text inside its parentheses, blanks and line ends trimmed.
std::string commentText(const char* open, const char* lineEnd) {
    const char* close = static_cast<const char*>(std::memchr(open, ')', std::size_t(lineEnd - open)));
    const char* textEnd = close ? close : lineEnd;
    const char* begin = open + 1;
    while (begin < textEnd && *begin == ' ') ++begin;
    while (textEnd > begin && (textEnd[-1] == '\r' || textEnd[-1] == ' ')) --textEnd;
    return std::string(begin, textEnd);
}

}  // namespace

std::map<int, std::string> toolDescriptionsIn(std::string_view text) {
    std::map<int, std::string> descriptions;
    std::optional<int> lastTool;
    std::string forNextTool;  // a FreeCAD "(TC: ...)" waits for the T word of its change
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const void* newline = std::memchr(p, '\n', std::size_t(end - p));
        const char* lineEnd = newline ? static_cast<const char*>(newline) : end;
        const char* next = newline ? lineEnd + 1 : end;
        while (p < lineEnd && (*p == ' ' || *p == '\t')) ++p;
        if (p < lineEnd && p[0] == '(') {
            if (lineEnd - p > 2 && (p[1] == 'T' || p[1] == 't') && p[2] >= '0' && p[2] <= '9') {
                // Fusion 360 and others: "(T2 D=0.8 CR=0. - drill)".
                int tool = 0;
                for (const char* digit = p + 2; digit < lineEnd && *digit >= '0' && *digit <= '9' && tool < 100000; ++digit)
                    tool = tool * 10 + (*digit - '0');
                descriptions.emplace(tool, commentText(p, lineEnd));
            } else if (startsWith(p, lineEnd, "(ToolController T") && lineEnd - p > 18 && p[17] >= '0' && p[17] <= '9') {
                // FreeCAD: "(ToolController T1 D3 Spot Drill ...)": the tool's own line, not the operation's.
                const std::string description = commentText(p + 15, lineEnd);
                descriptions.emplace(std::atoi(description.c_str() + 1), description);
            } else if (startsWith(p, lineEnd, "(TC:")) {
                forNextTool = commentText(p + 3, lineEnd);
            } else if (startsWith(p, lineEnd, "(MSG, Change tool bit to ") && lastTool) {
                // pcb2gcode names the tool after its T word: "T2 / (MSG, Change tool bit to drill size 0.8mm) / M6".
                descriptions.emplace(*lastTool, commentText(p + 4, lineEnd));
            }
        } else if (p < lineEnd && (std::memchr(p, 'T', std::size_t(lineEnd - p)) || std::memchr(p, 't', std::size_t(lineEnd - p)))) {
            if (const std::optional<int> tool = toolWordIn(p, lineEnd)) {
                lastTool = tool;
                if (!forNextTool.empty()) descriptions.emplace(*tool, std::move(forNextTool));
                forNextTool.clear();
            }
        }
        p = next;
    }
    return descriptions;
}
