// White-space trimming shared by the settings value check and the settings text parser.
#pragma once

#include <string_view>

// Space, tab, CR, LF, vertical tab and form feed.
inline bool isSettingWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

inline std::string_view trimSettingText(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSettingWhiteSpace(text[begin])) ++begin;
    while (end > begin && isSettingWhiteSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}
