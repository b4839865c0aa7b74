// Macros: placeholders filled from the machine state, the lines the editor refuses, and the macros file.
#include <gtest/gtest.h>

#include <fstream>

#include "machine/macro.h"
#include "support/scoped_env.h"

namespace {

// The work position is the machine position minus the work offset on each axis, for example 12.5 =
// -187.5 - (-200).
MacroMachineState probedMachine() {
    MacroMachineState state;
    state.workPos = {12.5f, -3.25f, 0.1f};
    state.machinePos = {-187.5f, -103.25f, -20.0f};
    state.workOffset = {-200.0f, -100.0f, -20.1f};
    state.probe = std::array<float, 3>{-187.5f, -103.25f, -41.378f};
    state.tool = 3;
    state.feed = 600;
    state.spindle = 12000;
    return state;
}

// Positions are filled with three decimals. Tool, feed and spindle are filled as plain integers.
// Brackets, comments and spaces around a placeholder are left as written.
TEST(Macro, PlaceholdersAreFilledFromTheMachineState) {
    const Macro macro{"Probe corner",
                      {"G53 G0 Z{mpos.z}", "", "G10 L20 P0 X{wpos.x}Y{wpos.y}", "(T{tool} at {feed} {spindle})",
                       "G0 Z[{probe.z}+5]  ; wco {wco.z}"},
                      {}};
    const MacroFill fill = fillMacro(macro, probedMachine());
    // The message prints the problem's key and detail if filling fails.
    ASSERT_FALSE(fill.problem) << fill.problem.key << " " << fill.problem.detail;
    EXPECT_EQ(fill.lines, (std::vector<std::string>{"G53 G0 Z-20.000", "G10 L20 P0 X12.500Y-3.250", "(T3 at 600 12000)",
                                                     "G0 Z[-41.378+5]  ; wco -20.100"}))
        << "blank lines are left out";
}

// A bad placeholder refuses the whole macro, and nothing is sent. The reported line is a
// zero-based index into the lines as given.
TEST(Macro, RefusesUnknownPlaceholdersAndValuesNotKnownYetAsAWhole) {
    struct Case {
        std::vector<std::string> lines;
        bool probed;
        const char* key;
        const char* detail;
        int line;
    };
    // Names are case-sensitive, an unclosed brace counts as unknown, and a probe or tool not yet
    // known counts as value_unknown.
    const Case cases[] = {
        {{"G0 X1", "G0 X{wpos.w}"}, true, "macro.unknown_placeholder", "{wpos.w}", 1},
        {{"G0 X{pos.x}"}, true, "macro.unknown_placeholder", "{pos.x}", 0},
        {{"G0 X{WPOS.X}"}, true, "macro.unknown_placeholder", "{WPOS.X}", 0},
        {{"G0 X{wpos.x"}, true, "macro.unknown_placeholder", "{wpos.x", 0},
        {{"G0 X1", "G0 Z{probe.z}"}, false, "macro.value_unknown", "{probe.z}", 1},
        {{"T{tool}"}, false, "macro.value_unknown", "{tool}", 0},
    };
    for (const Case& c : cases) {
        MacroMachineState state = probedMachine();
        // Resetting probe and tool models a machine that has not probed and has no tool number
        // reported.
        if (!c.probed) {
            state.probe.reset();
            state.tool.reset();
        }
        const MacroFill fill = fillMacro(Macro{"m", c.lines, {}}, state);
        EXPECT_TRUE(fill.lines.empty()) << c.detail << ": nothing is sent";
        EXPECT_EQ(fill.problem.key, c.key) << c.detail;
        EXPECT_EQ(fill.problem.detail, c.detail);
        EXPECT_EQ(fill.problem.line, c.line) << c.detail;
    }
}

// A line of exactly kControllerLineLimit characters passes, and one more character fails.
TEST(Macro, EditorRefusesResetsLongLinesAndRealtimeBytes) {
    const std::string longest(kControllerLineLimit, 'X');
    struct Case {
        Macro macro;
        const char* key;  // "" for accepted
    };
    // $RST in any case and with leading spaces is refused, and so is the text "0x18". The raw 0x18
    // byte, a tab and non-ASCII bytes are refused as bad characters. A blank name and only blank
    // lines are refused too.
    const Case cases[] = {
        {{"Park", {"G53 G0 Z-1", "G53 G0 X-5 Y-5"}, {}}, ""},
        {{"Long", {"G0 X1", longest}, {}}, ""},
        {{"Long", {"G0 X1", longest + "0"}, {}}, "macro.line_too_long"},
        {{"Reset", {"$RST=*"}, {}}, "macro.line_resets"},
        {{"Reset", {"  $rst=$"}, {}}, "macro.line_resets"},
        {{"Reset", {"0x18"}, {}}, "macro.line_resets"},
        {{"Reset", {"G0 X1\x18"}, {}}, "macro.line_bad_character"},
        {{"Cancel", {"(jog \xC2\x85)"}, {}}, "macro.line_bad_character"},
        {{"Tab", {"G0\tX1"}, {}}, "macro.line_bad_character"},
        {{"  ", {"G0 X1"}, {}}, "macro.name_missing"},
        {{"Empty", {"", "  "}, {}}, "macro.no_lines"},
        {{"Typo", {"G0 X{wpos.q}"}, {}}, "macro.unknown_placeholder"},
    };
    for (const Case& c : cases) EXPECT_EQ(checkMacro(c.macro).key, c.key) << c.macro.name << ": " << c.macro.lines.back();

    // A line that fits as written but not once filled is refused when it runs.
    const std::string nearlyFull(kControllerLineLimit - 7, 'X');
    const MacroFill fill = fillMacro(Macro{"m", {nearlyFull + "{wco.x}"}, {}}, probedMachine());
    EXPECT_EQ(fill.problem.key, "macro.line_too_long");
    EXPECT_TRUE(fill.lines.empty());
}

TEST(Macro, FileKeepsNamesLinesAndShortcuts) {
    testsupport::TempDir dir;
    const std::string path = dir.file("macros.ini");
    // A macros file that does not exist loads as an empty list.
    EXPECT_TRUE(loadMacros(path).empty());
    const std::vector<Macro> macros = {
        {"Park", {"G53 G0 Z-1", "G53 G0 X-5 Y-5"}, {keycode::A + 15, keymod::Ctrl}},
        {"Laser focus = low", {"M3 S10", "G1 F100", "", "M5"}, {}},
    };
    ASSERT_TRUE(saveMacros(path, macros));
    // The round trip keeps the blank line and the shortcut.
    EXPECT_EQ(loadMacros(path), macros);

    // The "name=" line before any [macro] is ignored, and CRLF endings are stripped. A key that
    // cannot be read leaves no shortcut, and a section without a name is dropped.
    std::ofstream(path) << "name=stray\n[macro]\r\nname=CRLF\r\nline=G0 X1\r\nkey=Nonsense\r\n[macro]\nline=G0 Y1\n";
    const std::vector<Macro> loaded = loadMacros(path);
    ASSERT_EQ(loaded.size(), 1u) << "the nameless macro is dropped";
    EXPECT_EQ(loaded[0], (Macro{"CRLF", {"G0 X1"}, {}}));
}

}  // namespace
