/*
 * Checks, fills and stores user macros. checkMacro refuses a macro for its name, for having no
 * content, and then line by line for bytes, reset words, length and placeholders, which it tries
 * with no state so every known one reads "0". fillMacro repeats that check, fills each non-blank
 * line from a MacroMachineState and tests the filled length again. It returns either every line or
 * none, together with the problem. loadMacros and saveMacros read and write the "[macro]" text
 * format, and each problem carries a translation key, the text at fault and a 0-based line index.
 */
#include "machine/macro.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/data_directory.h"

namespace {

// The cast to unsigned char keeps bytes above 0x7F from reaching toupper as negative values.
std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string formatPosition(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
    return text;
}

// The value of a placeholder name ("wpos.x"); nullopt for an unknown name, an empty string for a value
// not known yet.
std::optional<std::string> placeholderValue(const std::string& name, const MacroMachineState* state) {
    static const char* const groups[] = {"wpos", "mpos", "wco", "probe"};
    for (const char* group : groups) {
        const std::string prefix = std::string(group) + ".";
        // Only a name exactly one character longer than the prefix matches, so "wpos.x" is taken
        // while "wpos" and "wpos.xx" fall through and end as unknown.
        if (name.size() != prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0) continue;
        const char axisLetter = name.back();
        // 'x', 'y' and 'z' become the indices 0, 1 and 2; "wpos.a" is unknown.
        if (axisLetter < 'x' || axisLetter > 'z') return std::nullopt;
        const std::size_t axis = static_cast<std::size_t>(axisLetter - 'x');
        // With no state (the editor's check), every known name reads "0", so only the name itself
        // is tested.
        if (state == nullptr) return std::string("0");
        if (prefix == "wpos.") return formatPosition(state->workPos[axis]);
        if (prefix == "mpos.") return formatPosition(state->machinePos[axis]);
        if (prefix == "wco.") return formatPosition(state->workOffset[axis]);
        // No probe result yet gives the empty string, which fillLine reports as
        // "macro.value_unknown" rather than as an unknown name.
        return state->probe ? formatPosition((*state->probe)[axis]) : std::string();
    }
    if (name == "tool") return state == nullptr ? "0" : state->tool ? std::to_string(*state->tool) : std::string();
    if (name == "feed") return state == nullptr ? "0" : std::to_string(state->feed);
    if (name == "spindle") return state == nullptr ? "0" : std::to_string(state->spindle);
    return std::nullopt;
}

// Replaces every {name}; a problem names the first placeholder that cannot be filled.
MacroProblem fillLine(const std::string& line, const MacroMachineState* state, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < line.size();) {
        if (line[i] != '{') {
            out += line[i++];
            continue;
        }
        const std::size_t close = line.find('}', i);
        // The detail runs from "{" through "}", or to the end of the line when unclosed, so "G0
        // X{wpos.x" reports "{wpos.x".
        const std::string placeholder = line.substr(i, close == std::string::npos ? std::string::npos : close - i + 1);
        if (close == std::string::npos) return {"macro.unknown_placeholder", placeholder};
        // The name is not trimmed, so "{ wpos.x }" is unknown.
        const std::optional<std::string> value = placeholderValue(line.substr(i + 1, close - i - 1), state);
        if (!value) return {"macro.unknown_placeholder", placeholder};
        if (value->empty()) return {"macro.value_unknown", placeholder};
        out += *value;
        i = close + 1;
    }
    return {};
}

MacroProblem lineProblem(const std::string& line, std::size_t lineLimit) {
    for (unsigned char c : line) {
        if (c < 0x20 || c >= 0x7F) return {"macro.line_bad_character", line};
    }
    const std::string text = upper(line);
    // Matched case-insensitively anywhere in the line, so "(0x18)" inside a comment also refuses
    // it.
    if (text.find("$RST") != std::string::npos || text.find("0X18") != std::string::npos)
        return {"macro.line_resets", line};
    // This checks the unfilled text; fillMacro checks again after filling, because "{wpos.x}" (8
    // characters) can become "-1234.500" (9).
    if (line.size() > lineLimit) return {"macro.line_too_long", line};
    std::string filled;
    return fillLine(line, nullptr, filled);
}

bool isBlank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

MacroProblem checkMacro(const Macro& macro, std::size_t lineLimit) {
    if (isBlank(macro.name)) return {"macro.name_missing", ""};
    // all_of is true for an empty vector, so a macro without lines is refused as well.
    if (std::all_of(macro.lines.begin(), macro.lines.end(), isBlank)) return {"macro.no_lines", ""};
    for (std::size_t i = 0; i < macro.lines.size(); ++i) {
        MacroProblem problem = lineProblem(macro.lines[i], lineLimit);
        if (problem) {
            // lineProblem does not know the index, so it is set here.
            problem.line = static_cast<int>(i);
            return problem;
        }
    }
    return {};
}

MacroFill fillMacro(const Macro& macro, const MacroMachineState& state, std::size_t lineLimit) {
    MacroFill result;
    // Filling only runs on a macro that the editor's check accepts.
    result.problem = checkMacro(macro, lineLimit);
    if (result.problem) return result;
    for (std::size_t i = 0; i < macro.lines.size(); ++i) {
        if (isBlank(macro.lines[i])) continue;
        std::string filled;
        MacroProblem problem = fillLine(macro.lines[i], &state, filled);
        if (!problem && filled.size() > lineLimit) problem = {"macro.line_too_long", filled};
        if (problem) {
            problem.line = static_cast<int>(i);
            result.problem = problem;
            // Cleared so that a refused macro sends nothing, not even the lines before the fault.
            result.lines.clear();
            return result;
        }
        result.lines.push_back(filled);
    }
    return result;
}

std::string macrosPath() { return dataDirectoryOrWorking() + "/macros.ini"; }

std::vector<Macro> loadMacros(const std::string& path) {
    std::vector<Macro> macros;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Drops the CR left by CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "[macro]") {
            macros.emplace_back();
            continue;
        }
        const std::size_t equals = line.find('=');
        // Lines before the first "[macro]" and lines without "=" are skipped. The key is
        // everything before the first "=" and is not trimmed, so "name = x" has the key "name "
        // and is ignored.
        if (macros.empty() || equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        Macro& macro = macros.back();
        if (key == "name") macro.name = value;
        else if (key == "line") macro.lines.push_back(value);
        else if (key == "key") macro.shortcut = parseKeyChord(value).value_or(KeyChord{});
    }
    macros.erase(std::remove_if(macros.begin(), macros.end(), [](const Macro& m) { return isBlank(m.name); }),
                 macros.end());
    return macros;
}

bool saveMacros(const std::string& path, const std::vector<Macro>& macros) {
    std::error_code ignored;
    // A failure to create the folder is ignored; opening the file below reports it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream out(path, std::ios::trunc);
    if (!out) return false;
    for (const Macro& macro : macros) {
        out << "[macro]\nname=" << macro.name << "\nkey=" << keyChordText(macro.shortcut) << "\n";
        for (const std::string& line : macro.lines) out << "line=" << line << "\n";
    }
    // False when any write failed.
    return static_cast<bool>(out);
}
