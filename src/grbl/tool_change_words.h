// Tool change words in a program line: whether it changes the tool (M6), which tool it names (T), the
// line without its M6, and the comment that describes the tool.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The line holds an M6 word (M6, M06, m6, M 6 as GRBL would read it).
bool hasToolChangeWord(std::string_view line);
// The tool number of its T word, if it has a readable one.
std::optional<int> toolWordOf(std::string_view line);
// The line with every M6 word taken out and everything else (comments included) kept as written.
std::string withoutToolChangeWord(std::string_view line);
// The text of its first comment, "(...)" or ";...", trimmed; empty when it has none.
std::string commentOf(std::string_view line);
