// User macros: named G-code lines with placeholders filled from the machine state when they run, the
// rules that refuse a line, and the macros file.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "machine/key_chord.h"

struct Macro {
    std::string name;
    std::vector<std::string> lines;
    KeyChord shortcut;  // optional
    bool operator==(const Macro& other) const {
        return name == other.name && lines == other.lines && shortcut == other.shortcut;
    }
};

// The machine state placeholders read: {wpos.x} {wpos.y} {wpos.z}, {mpos.*}, {wco.*} (work offset),
// {probe.*} (the last probe contact, machine coordinates), {tool}, {feed}, {spindle}.
struct MacroMachineState {
    std::array<float, 3> workPos{};
    std::array<float, 3> machinePos{};
    std::array<float, 3> workOffset{};
    std::optional<std::array<float, 3>> probe;
    std::optional<int> tool;
    int feed = 0;
    int spindle = 0;
};

// GRBL keeps 79 characters of a line (its line buffer holds 80 with the end).
constexpr std::size_t kControllerLineLimit = 79;

// Why a line cannot be part of a macro, as a translation key, with the offending text in `detail`.
struct MacroProblem {
    std::string key;     // empty: no problem
    std::string detail;  // the placeholder, or the line
    int line = -1;       // 0-based line of the macro, -1 for the macro as a whole
    explicit operator bool() const { return !key.empty(); }
};

// The editor's check of a macro: a name, at least one line, every line shorter than the limit, free of
// control and non-ASCII bytes (GRBL takes bytes above 0x7F and some characters as real-time commands
// wherever they stand), no reset ("$RST", "0x18"), and only known placeholders.
MacroProblem checkMacro(const Macro& macro, std::size_t lineLimit = kControllerLineLimit);

// The lines to send: placeholders replaced by numbers (three decimals for positions), blank lines left out.
// Refused as a whole (no lines) for an unknown placeholder, a value not known yet (no probe, no tool) or a
// filled line beyond the limit.
struct MacroFill {
    std::vector<std::string> lines;
    MacroProblem problem;
};
MacroFill fillMacro(const Macro& macro, const MacroMachineState& state, std::size_t lineLimit = kControllerLineLimit);

// macros.ini in the data folder.
std::string macrosPath();
// Macros as the file holds them: a "[macro]" line starts one, then "name=", "key=" and one "line=" per
// G-code line. Macros without a name are dropped.
std::vector<Macro> loadMacros(const std::string& path);
bool saveMacros(const std::string& path, const std::vector<Macro>& macros);
