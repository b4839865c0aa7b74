/*
 * Lists a program's tool changes in a single pass over its lines, tracking the T number last
 * selected. Each M6 line becomes an entry. Only when the program has no M6 are the T words that
 * change the selected number returned instead. A tool is described by the comment on its own line,
 * or else by the program's description for that number.
 */
#include "grbl/program_tools.h"

#include <optional>

#include "grbl/tool_change_words.h"

namespace {

// Reading every line for words is slow on a million lines: only lines with an M or T are read.
bool mayNameTool(const std::string& text) { return text.find_first_of("MmTt") != std::string::npos; }

std::string describe(int tool, const std::string& ownComment, const std::map<int, std::string>& descriptions) {
    // A comment on the line itself wins over the description list; a tool with neither gets an
    // empty text.
    if (!ownComment.empty()) return ownComment;
    const auto found = descriptions.find(tool);
    return found == descriptions.end() ? std::string() : found->second;
}

}  // namespace

std::vector<ProgramTool> programTools(const std::vector<ProgramLine>& lines,
                                      const std::map<int, std::string>& descriptions) {
    std::vector<ProgramTool> changes;
    std::vector<ProgramTool> toolWords;  // every line with a T word that changes the number
    std::optional<int> selected;
    std::string selectedComment;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& text = lines[i].text;
        if (!mayNameTool(text)) continue;
        const std::optional<int> tool = toolWordOf(text);
        if (tool) {
            // A T word repeating the tool already selected adds nothing: T1, T1, T2 gives two
            // entries.
            if (!selected || *selected != *tool) {
                toolWords.push_back({*tool, describe(*tool, commentOf(text), descriptions), static_cast<int>(i),
                                     lines[i].number});
            }
            selected = tool;
            selectedComment = commentOf(text);
        }
        if (hasToolChangeWord(text)) {
            // An M6 before any T word is recorded with tool -1.
            const int number = selected ? *selected : -1;
            // On an M6 line that also names a T, that line's comment is used; otherwise the
            // comment of the line that selected the tool.
            changes.push_back({number, describe(number, tool ? commentOf(text) : selectedComment, descriptions),
                               static_cast<int>(i), lines[i].number});
        }
    }
    return changes.empty() ? toolWords : changes;
}
