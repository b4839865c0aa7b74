#include "gcode/tool_descriptions.h"

#include <cstring>

std::map<int, std::string> toolDescriptionsIn(std::string_view text) {
    std::map<int, std::string> descriptions;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const void* newline = std::memchr(p, '\n', std::size_t(end - p));
        const char* lineEnd = newline ? static_cast<const char*>(newline) : end;
        const char* next = newline ? lineEnd + 1 : end;
        while (p < lineEnd && (*p == ' ' || *p == '\t')) ++p;
        if (lineEnd - p > 2 && p[0] == '(' && (p[1] == 'T' || p[1] == 't') && p[2] >= '0' && p[2] <= '9') {
            int tool = 0;
            const char* digit = p + 2;
            while (digit < lineEnd && *digit >= '0' && *digit <= '9' && tool < 100000) tool = tool * 10 + (*digit++ - '0');
            const char* close = static_cast<const char*>(std::memchr(p, ')', std::size_t(lineEnd - p)));
            const char* textEnd = close ? close : lineEnd;
            while (textEnd > p + 1 && (textEnd[-1] == '\r' || textEnd[-1] == ' ')) --textEnd;
            descriptions.emplace(tool, std::string(p + 1, textEnd));
        }
        p = next;
    }
    return descriptions;
}
