/*
 * Finds program stop words in a G-code line and, as a send stage, rewrites an M1 word to M0 when
 * the optional stop is on. programStopWordOf parses the line into words and reports the first M0
 * or M1. atLine uses it to decide whether to rewrite, then scans the raw text itself, so
 * everything else on the line, comments included, is kept byte for byte. prepare adds nothing, and
 * forCheck passes the text through unchanged.
 */
#include "machine/program_stop_stage.h"

#include <vector>

#include "grbl/gcode_words.h"

ProgramStopWord programStopWordOf(std::string_view line) {
    // A line without any M cannot hold a stop, so parsing is skipped.
    if (line.find_first_of("Mm") == std::string_view::npos) return ProgramStopWord::None;
    std::vector<GcodeWord> words;
    if (!readGcodeWords(line, words)) return ProgramStopWord::None;
    for (const GcodeWord& word : words) {
        // The first of these words wins, so "M1 M0" reports OptionalStop.
        if (word.letter == 'M' && word.value == 0) return ProgramStopWord::Stop;
        if (word.letter == 'M' && word.value == 1) return ProgramStopWord::OptionalStop;
    }
    return ProgramStopWord::None;
}

StageDecision ProgramStopStage::atLine(const std::vector<ProgramLine>&, int, const std::string& text) {
    StageDecision decision;
    decision.text = text;
    if (!optionalStop_ || programStopWordOf(text) != ProgramStopWord::OptionalStop) return decision;
    // The M1 word becomes M0; comments and the rest of the line stay as written.
    std::string rewritten;
    bool comment = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Letters inside "(...)" or after ";" are copied unchanged, so "(M1 here)" stays.
        if (c == '(') comment = true;
        if (c == ')') comment = false;
        if (c == ';') comment = true;
        if (!comment && (c == 'M' || c == 'm')) {
            std::size_t j = i + 1;
            while (j < text.size() && (text[j] == ' ' || text[j] == '0')) ++j;
            if (j < text.size() && text[j] == '1' && (j + 1 >= text.size() || !(text[j + 1] >= '0' && text[j + 1] <= '9') ) &&
                !(j + 1 < text.size() && text[j + 1] == '.')) {
                rewritten += "M0";
                // The loop's increment then moves past the "1".
                i = j;
                continue;
            }
        }
        rewritten += c;
    }
    decision.text = rewritten;
    return decision;
}
