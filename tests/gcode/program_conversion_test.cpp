// The program converter on short, untidy CAM-style programs: what each line becomes for a GRBL 1.1
// controller, and what it refuses.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "gcode/compatibility_report.h"
#include "gcode/program_conversion.h"

namespace {

struct Converted {
    std::vector<std::string> sent;      // what goes out, line by line, in order
    std::vector<std::string> refused;   // "line: detail" of every refused line
    std::vector<std::string> leftOut;   // 1-based line numbers with words left out
};

Converted convert(const std::string& program, const ConversionOptions& options = ConversionOptions(),
                  ToolOffsetLookup offsets = nullptr, const ControllerDialect& dialect = grbl11Dialect()) {
    ProgramConverter converter(dialect, options);
    converter.setToolOffsets(std::move(offsets));
    Converted result;
    std::istringstream in(program);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const LineVerdict verdict = converter.next(line);
        if (verdict.refused) {
            result.refused.push_back(std::to_string(number) + ": " + verdict.detail);
            continue;
        }
        if (verdict.leftOut) result.leftOut.push_back(std::to_string(number));
        const std::string text = verdict.rewritten ? verdict.text : line;
        std::istringstream pieces(text);
        std::string piece;
        while (std::getline(pieces, piece)) {
            if (!piece.empty()) result.sent.push_back(piece);
        }
    }
    return result;
}

using Lines = std::vector<std::string>;

TEST(ProgramConverter, DrillingCyclesBecomeTheMovesTheyStandFor) {
    // pcb2gcode style: G81 with G98, modal repeats on X/Y lines, then G80.
    const Converted g81 = convert(
        "G90 G21\r\nG0 Z5.\r\nG98 G81 X10 Y10 Z-1.5 R1. F100\r\nX20\r\ny30\r\nG80\r\nG0 Z20\r\n");
    EXPECT_TRUE(g81.refused.empty());
    EXPECT_EQ(g81.sent, (Lines{"G90 G21", "G0 Z5.", "F100", "G0 X10 Y10", "G0 Z1", "G1 Z-1.5", "G0 Z5",
                               "G0 X20", "G0 Z1", "G1 Z-1.5", "G0 Z5", "G0 Y30", "G0 Z1", "G1 Z-1.5", "G0 Z5",
                               "G80", "G0 Z20"}));

    // G99 retracts to R; G82 dwells P seconds at the bottom.
    const Converted g82 = convert("G0 Z10\nG99 G82 X1 Y2 Z-2 R2 P0.5 F60\nX3\n");
    EXPECT_EQ(g82.sent, (Lines{"G0 Z10", "F60", "G0 X1 Y2", "G0 Z2", "G1 Z-2", "G4 P0.5", "G0 Z2", "G0 X3",
                               "G1 Z-2", "G4 P0.5", "G0 Z2"}));

    // G83 pecks back to R between pecks and rapids down to 0.254 above the last depth; the R above the
    // start height is where G98 returns to.
    const Converted g83 = convert("G0Z1\ng83 x5 y5 z-2.5 r3 q1 f50\n");
    EXPECT_EQ(g83.sent, (Lines{"G0Z1", "F50", "G0 Z3", "G0 X5 Y5", "G1 Z2", "G0 Z3", "G0 Z2.254", "G1 Z1",
                               "G0 Z3", "G0 Z1.254", "G1 Z0", "G0 Z3", "G0 Z0.254", "G1 Z-1", "G0 Z3",
                               "G0 Z-0.746", "G1 Z-2", "G0 Z3", "G0 Z-1.746", "G1 Z-2.5", "G0 Z3"}));

    // G73 breaks the chip with a short back-off only.
    const Converted g73 = convert("G0 Z5\nG73 X1 Y1 Z-1 R1 Q.8 F40\n");
    EXPECT_EQ(g73.sent, (Lines{"G0 Z5", "F40", "G0 X1 Y1", "G0 Z1", "G1 Z0.2", "G0 Z0.454", "G1 Z-0.6",
                               "G0 Z-0.346", "G1 Z-1", "G0 Z5"}));
}

TEST(ProgramConverter, DrillingCyclesThatCannotBeSentAsMovesAreRefused) {
    const struct {
        const char* program;
        const char* refused;
    } cases[] = {
        {"G81 X1 Y1 Z-1 R1 F100\n", "1: Z?"},                   // the height before the cycle is not known
        {"G0 Z5\nG83 X1 Y1 Z-1 R1 F100\n", "2: Q"},            // a peck without its step
        {"G0 Z5\nG81 X1 Y1 R1 F100\n", "2: Z"},                // no depth
        {"G0 Z5\nG91 G81 X1 Y1 Z-1 R1 F100\n", "2: G91"},      // incremental cycles are not converted
        {"G0 Z5\nG18 G81 X1 Z1 Y-1 R1 F100\n", "2: G18"},
        {"G0 Z5\nG81 X1 Y1 Z2 R1 F100\n", "2: Z > R"},
        {"G0 Z5\nG85 X1 Y1 Z-1 R1 F100\n", "2: G85"},          // boring: no conversion
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const Converted result = convert(c.program);
        EXPECT_EQ(result.refused, Lines{c.refused});
    }
}

TEST(ProgramConverter, ToolLengthPathControlArcsAndMCodes) {
    const auto offsets = [](int tool) -> std::optional<double> {
        if (tool == 2) return 12.5;
        return std::nullopt;
    };
    const Converted result = convert(
        "G64 P0.01\n"        // pcb2gcode's path blending: left out
        "g61.1\n"
        "G61\n"              // GRBL's own mode: sent
        "T2 M6\n"
        "G43 H2\n"           // measured: G43.1 with the offset
        "G43 H3 Z10\n"       // not measured: the word left out, the move kept
        "G49\n"
        "G0 X10 Y0\n"
        "G3 I-10\n"          // a full circle: the start point's words added
        "G91\nG2 J5\nG90\n"  // incremental: no distance
        "M62 P1\n"           // an output: left out with its P
        "M3 S1000 M7\n"      // mist on a build without it: left out
        "M101\n"
        "M5 M9\n",
        ConversionOptions(), offsets);
    EXPECT_TRUE(result.refused.empty());
    EXPECT_EQ(result.sent, (Lines{"G61", "T2 M6", "G43.1 Z12.5", "Z10", "G49", "G0 X10 Y0", "G3 I-10 X10 Y0",
                                  "G91", "G2 J5 X0 Y0", "G90", "M3 S1000", "M5 M9"}));
    EXPECT_EQ(result.leftOut, (Lines{"1", "2", "6", "13", "14", "15"}));

    ConversionOptions flood;
    flood.mistAsFlood = true;
    EXPECT_EQ(convert("M7\n", flood).sent, Lines{"M8"});
    // A full circle from a position not known: no distance in incremental mode, then back.
    EXPECT_EQ(convert("G17 G90\nG2 I5 F100\n").sent, (Lines{"G17 G90", "G91 G2 I5 F100 X0 Y0", "G90"}));
}

TEST(ProgramConverter, WhatCannotBeConvertedIsRefusedWithItsReason) {
    const Converted result = convert(
        "G0 X0 Y0\n"
        "G41 D1\n"
        "o100 sub\n"
        "#1 = 5\n"
        "G1 X[#1*2] F100\n"
        "G5 I1 J1 P1 Q1 X5 Y5\n"
        "G90.1\n"
        "M48\n"
        "G1 X5 F100 G64\n");  // a convertible word on a line sent as it is
    EXPECT_EQ(result.refused,
              (Lines{"2: G41", "3: O100", "4: #", "5: #", "6: G5", "7: G90.1", "8: M48"}));
    EXPECT_EQ(result.sent, (Lines{"G0 X0 Y0", "G1 X5 F100"}));

    // A conversion switched off leaves its lines to be refused.
    ConversionOptions noCycles;
    noCycles.cannedCycles = false;
    EXPECT_EQ(convert("G0 Z5\nG81 X1 Y1 Z-1 R1 F9\nX2\n", noCycles).refused, (Lines{"2: G81", "3: G81"}));
}

TEST(ProgramConverter, AControllerThatHasTheWordsGetsThemAsWritten) {
    ControllerDialect hal;
    hal.name = "grblHAL";
    hal.cannedCycles = hal.toolTable = hal.digitalOutputs = hal.mistCoolant = hal.splines = true;
    const std::string program = "G0 Z5\nG98 G81 X1 Y1 Z-1 R1 F100\nX2\nG80\nG43 H1\nM62 P1\nM7\n";
    const Converted result = convert(program, ConversionOptions(), nullptr, hal);
    EXPECT_TRUE(result.refused.empty());
    EXPECT_TRUE(result.leftOut.empty());
    EXPECT_EQ(result.sent.size(), 7u);
}

TEST(CompatibilityReport, ListsEachKindWithFileLinesAndFindsTheFirstRefusedLine) {
    std::vector<ProgramLine> lines;
    const char* texts[] = {"G64 P0.01", "G0 Z5", "G81 X1 Y1 Z-1 R1 F100", "X2", "G80", "G41", "M62 P1", "G5 X1"};
    int number = 3;
    for (const char* text : texts) {
        ProgramLine line;
        line.number = number;
        number += 2;  // blank and comment lines between
        line.text = text;
        lines.push_back(line);
    }
    const CompatibilityReport report = checkCompatibility(lines, grbl11Dialect());
    ASSERT_TRUE(report.checked);
    const auto& cycles = report.findings[int(Finding::CannedCycle)];
    ASSERT_EQ(cycles.size(), 2u);
    EXPECT_EQ(cycles[0].fileLine, 7);
    EXPECT_EQ(cycles[1].fileLine, 9);
    EXPECT_EQ(report.findings[int(Finding::PathControl)].size(), 1u);
    EXPECT_EQ(report.refusedLineCount(ConversionOptions()), 2);
    ASSERT_NE(report.firstRefused(ConversionOptions()), nullptr);
    EXPECT_EQ(report.firstRefused(ConversionOptions())->fileLine, 13);
    EXPECT_EQ(report.firstRefused(ConversionOptions(), 6)->fileLine, 17);
    ConversionOptions noCycles;
    noCycles.cannedCycles = false;
    EXPECT_EQ(report.refusedLineCount(noCycles), 4);
    EXPECT_EQ(report.conversionsInForce(ConversionOptions()),
              (std::vector<Finding>{Finding::CannedCycle, Finding::PathControl, Finding::OutputMCode}));
}

}  // namespace
