// Reading tool changes from untidy CAM lines: M6 found and taken out, T words, comments, and the
// program's tool list from its change lines or its T words.
#include <gtest/gtest.h>

#include "gcode/tool_descriptions.h"
#include "grbl/client_test_support.h"
#include "grbl/program_tools.h"
#include "grbl/tool_change_words.h"

namespace {

TEST(ToolChangeWords, M6IsFoundAndTakenOutWithEverythingElseKept) {
    struct Case {
        const char* line;
        bool change;
        const char* without;
    };
    const Case cases[] = {
        {"T2 M6", true, "T2"},
        {"M06 T3", true, "T3"},
        {"t4m6", true, "t4"},
        {"M6", true, ""},
        {"M 6 T5 (T5 D=6 - flat)", true, "T5 (T5 D=6 - flat)"},
        {"N10 M6T1;change", true, "N10 T1;change"},
        {"M6.0 T1", true, "T1"},
        {"(M6 in a comment) G0 X1", false, "(M6 in a comment) G0 X1"},
        {"M61 G0 X6", false, "M61 G0 X6"},
        {"M60", false, "M60"},
        {"G0 X6 M3 S6000", false, "G0 X6 M3 S6000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hasToolChangeWord(c.line), c.change) << c.line;
        EXPECT_EQ(withoutToolChangeWord(c.line), c.without) << c.line;
    }
    EXPECT_EQ(toolWordOf("t02 M6"), 2);
    EXPECT_EQ(toolWordOf("M6"), std::nullopt);
    EXPECT_EQ(commentOf("T2 M6 ( T2 D=0.8 CR=0. - drill )"), "T2 D=0.8 CR=0. - drill");
    EXPECT_EQ(commentOf("M0;change to the V-bit"), "change to the V-bit");
}

TEST(ProgramTools, ToolDescriptionsInTheFormsCamProgramsWrite) {
    // FreeCAD: the tool controller's own line, and "(TC: ...)" before the change it names.
    const auto freecad = toolDescriptionsIn("(ToolController T1 D3 Spot Drill)\r\n(Begin operation: Drilling)\r\n"
                                            "(TC: 3-16_Endmill)\r\nM6 T3\r\nG0 X1\r\n");
    EXPECT_EQ(freecad.at(1), "T1 D3 Spot Drill");
    EXPECT_EQ(freecad.at(3), "3-16_Endmill");
    EXPECT_EQ(freecad.size(), 2u) << "the operation's name describes no tool";
    // pcb2gcode: the message after its T word; a T inside a comment is not a T word.
    const auto pcb = toolDescriptionsIn("T1\nM5 (Spindle stop. T9)\n(MSG, Change tool bit to drill size 0.32mm)\nM6\n"
                                        "t2\n(MSG, Change tool bit to drill size 0.8mm)\nM6\n");
    EXPECT_EQ(pcb.at(1), "Change tool bit to drill size 0.32mm");
    EXPECT_EQ(pcb.at(2), "Change tool bit to drill size 0.8mm");
    EXPECT_EQ(pcb.count(9), 0u);
}

TEST(ProgramTools, ListsEachChangeWithItsToolCommentAndLine) {
    const std::map<int, std::string> descriptions =
        toolDescriptionsIn("%\r\n(T1 D=3.175 CR=0. - flat end mill)\r\n  (t2 D=0.8 - drill)\nG0 X1\n(T3)\n");
    EXPECT_EQ(descriptions.at(1), "T1 D=3.175 CR=0. - flat end mill");
    EXPECT_EQ(descriptions.at(2), "t2 D=0.8 - drill");

    const auto lines = testsupport::makeProgram({"G90", "T1 M6", "G0 X1", "T2", "M6 (drill)", "M6", "T1M06"});
    const std::vector<ProgramTool> tools = programTools(lines, descriptions);
    ASSERT_EQ(tools.size(), 4u);
    EXPECT_EQ(tools[0].tool, 1);
    EXPECT_EQ(tools[0].comment, "T1 D=3.175 CR=0. - flat end mill");
    EXPECT_EQ(tools[0].firstLine, 1);
    EXPECT_EQ(tools[1].tool, 2);
    EXPECT_EQ(tools[1].firstLine, 4);
    EXPECT_EQ(tools[2].tool, 2);  // a second M6 keeps the tool selected before it
    EXPECT_EQ(tools[3].tool, 1);

    // M6 before any T: the tool is unknown. No M6 at all: the T words mark the tools.
    EXPECT_EQ(programTools(testsupport::makeProgram({"M6", "G0 X1"}))[0].tool, -1);
    const std::vector<ProgramTool> byT =
        programTools(testsupport::makeProgram({"T1 (end mill)", "G0 X1", "T1", "M0", "T5", "G0 X2"}));
    ASSERT_EQ(byT.size(), 2u);
    EXPECT_EQ(byT[0].comment, "end mill");
    EXPECT_EQ(byT[1].tool, 5);
    EXPECT_EQ(byT[1].firstLine, 4);
}

}  // namespace
