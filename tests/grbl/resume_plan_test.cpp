// Resuming from a line, checked against the virtual controller's own parser: for every line of every
// program in the table, running the lines before it, resetting, then the preamble gives the state
// and position an uninterrupted run has there, and the rest of the program ends where it would.
#include "grbl/resume_plan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

#include "app/i18n.h"
#include "client_test_support.h"
#include "model_machine.h"
#include "resume_programs.h"

namespace {

// Wraps the table's text lines as the ProgramLine list that planResume and scanProgramTo take, so
// the plan is built from the same lines the model machine runs.
std::vector<ProgramLine> programOf(const testsupport::ResumeProgram& program) { return testsupport::makeProgram(program.lines); }

// "$G" without the motion word when the plan cannot restore a modal arc (the next line names its own).
std::string comparableModes(const std::string& modes, const ModalSnapshot& state) {
    // Motion 0, 1 and 80 are kept in the comparison. For any other motion, such as 2 for an arc,
    // everything before the first space (the leading word) is dropped from both strings before
    // they are compared.
    if (state.motion == 0 || state.motion == 1 || state.motion == 80) return modes;
    return modes.substr(modes.find(' '));
}

// Each of X, Y and Z must agree to within a little more than one step.
void expectSamePosition(const vgrbl::Vec3& actual, const vgrbl::Vec3& expected, const std::string& where) {
    // The controller moves in whole steps: 250 steps/mm at GRBL's defaults, one step is 0.004 mm.
    constexpr double kOneStep = 0.0041;
    // The bound is 0.0041 rather than 0.004, so a position exactly one step off still passes
    // despite floating-point rounding.
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(actual[axis], expected[axis], kOneStep) << where << " axis " << axis;
}

}  // namespace

// For each program, a full uninterrupted run gives the reference end state. Then each line from
// index 1 on is tried as the resume point. k is 0-based and is reported to the reader as k + 1.
TEST(ResumePlanTable, EveryLineResumesWithTheStateAndPositionOfAnUninterruptedRun) {
    for (const testsupport::ResumeProgram& program : testsupport::kResumePrograms) {
        const std::vector<ProgramLine> lines = programOf(program);
        testsupport::ModelMachine whole(program.laserMode);
        for (const std::string& line : program.lines) ASSERT_TRUE(whole.send(line)) << program.name << ": " << line;
        const std::string finalModes = whole.modes();
        const vgrbl::Vec3 finalPosition = whole.workPosition();

        for (int k = 1; k < static_cast<int>(lines.size()); ++k) {
            const std::string where = std::string(program.name) + ", resumed at line " + std::to_string(k + 1);
            testsupport::ModelMachine machine(program.laserMode);
            // Running the lines before k gives the modes and position the preamble must reproduce.
            for (int i = 0; i < k; ++i) ASSERT_TRUE(machine.send(program.lines[i])) << where;
            const std::string modesThere = machine.modes();
            const vgrbl::Vec3 positionThere = machine.workPosition();

            const ResumePlan plan = planResume(lines, k, ResumeOptions());
            ASSERT_TRUE(plan.valid);
            machine.reset();  // a stop, a halt or a new connection: the controller starts from its defaults
            for (const std::string& line : plan.preamble) ASSERT_TRUE(machine.send(line)) << where << ": " << line;
            // Both sides go through comparableModes with the plan's scanned state, so a modal arc
            // left in force is not required to match.
            EXPECT_EQ(comparableModes(machine.modes(), plan.scan.state), comparableModes(modesThere, plan.scan.state))
                << where;
            // Position is checked only when the scan knows all three axes. An axis it could not
            // follow gives the preamble nothing to move to.
            if (plan.scan.position[0] && plan.scan.position[1] && plan.scan.position[2]) {
                expectSamePosition(machine.workPosition(), positionThere, where);
            }

            // The rest of the program must end exactly where the whole run did, with the modes
            // compared unfiltered this time.
            for (int i = k; i < static_cast<int>(lines.size()); ++i) ASSERT_TRUE(machine.send(program.lines[i])) << where;
            EXPECT_EQ(machine.modes(), finalModes) << where;
            expectSamePosition(machine.workPosition(), finalPosition, where);
        }
    }
}

// Program 5 opens with inches, incremental, G55, flood and M3, and later lines undo all of them. A
// scan that looked only at the first line would get every field wrong.
TEST(ResumePlanTable, TheScanIsExactNotAGuessFromTheFirstLines) {
    const std::vector<ProgramLine> lines = programOf(testsupport::kResumePrograms[5]);
    // Index 8 is "G1 X10", so the scan covers the eight lines up to "G1 Z-1 F300".
    const ResumeScan scan = scanProgramTo(lines, 8);
    EXPECT_FALSE(scan.state.inches);
    EXPECT_FALSE(scan.state.incremental);
    EXPECT_EQ(scan.state.coordinateSystem, 54);
    EXPECT_FALSE(scan.state.flood);
    EXPECT_EQ(scan.state.spindle, 5);
    // M5 turns the spindle off but the S5000 word stays in force.
    EXPECT_DOUBLE_EQ(scan.state.spindleSpeed, 5000);
    EXPECT_DOUBLE_EQ(scan.state.feed, 300);
    ASSERT_TRUE(scan.position[0] && scan.position[1] && scan.position[2]);
    // X5 comes from "G0 X5 Y5 Z2", and Z-1 from the last plunge.
    EXPECT_DOUBLE_EQ(*scan.position[0], 5);
    EXPECT_DOUBLE_EQ(*scan.position[2], -1);
    EXPECT_DOUBLE_EQ(*scan.highestZ, 12.7) << "the highest of any frame: 0.5 inch in G55";
}

// Program 3 is resumed at index 5 ("M9"), after the cut has reached X20 Y0 Z-1 with spindle, flood
// and F800 in force. The order is frame, lift, XY, spindle, coolant, dwell, plunge at the
// program's F200, then the cutting modes. The second warning carries "6", the 1-based number of
// the resume line.
TEST(ResumePlan, PreambleRestoresTheFrameThenApproachesThenTheModes) {
    const ResumePlan plan = planResume(programOf(testsupport::kResumePrograms[3]), 5, ResumeOptions());
    const std::vector<std::string> expected = {"G17",   "G21",         "G54",   "G90 G94",    "G0 Z5",
                                               "G0 X20 Y0", "M3 S10000", "M8", "G4 P4", "G1 Z-1 F200",
                                               "G91.1", "G94 G1 F800"};
    EXPECT_EQ(plan.preamble, expected);
    ASSERT_TRUE(plan.liftZ);
    EXPECT_DOUBLE_EQ(*plan.liftZ, 5);
    EXPECT_EQ(plan.warnings,
              (std::vector<std::string>{tr("resume.warn_work_zero"), formatMessage("resume.warn_planned_not_cut", "6")}));

    ResumeOptions higher;
    higher.safeZ = 25.4;
    // Program 0 is resumed at index 3, with the position at X1 Y0.5 Z-0.05 in inches after one
    // incremental block.
    const ResumePlan inches = planResume(programOf(testsupport::kResumePrograms[0]), 3, higher);
    EXPECT_EQ(inches.preamble[1], "G20");
    // A safeZ of 25.4 mm is written as 1 because the program works in inches.
    EXPECT_EQ(inches.preamble[4], "G0 Z1") << "the operator's height, in the program's units";
    // The approach is absolute. The program's G91 comes back only afterwards, at index 10, so
    // these coordinates are the absolute position.
    EXPECT_EQ(inches.preamble[5], "G0 X1 Y0.5");
    EXPECT_EQ(inches.preamble[8], "G1 Z-0.05 F20");
    EXPECT_EQ(inches.preamble[10], "G91");
    EXPECT_EQ(inches.preamble.back(), "G94 G1 F20");
}

// The descent to the line: at the feed the program last went down at (never the cutting feed in force),
// else the configured plunge feed with a warning; after a spin-up wait when a spindle was started, none
// for a laser.
TEST(ResumePlan, DescendsAtThePlungeFeedAfterTheSpinUpWait) {
    // The first plunge is at F300 and the cutting moves that follow are at F3000. The second
    // plunge ("G1 Z-.5") has no F word, so it goes down at the modal F3000.
    const std::vector<std::string> plungeThenCut = {"G21 G90 G0 X0 Y0 Z5", "M3 S10000", "G1 Z-0.5 F300",
                                                    "G1 X10 F3000", "G1 Y10", "G0 Z5", "X20", "G1 Z-.5", "X30"};
    // Z-0.5 is reached by a rapid move, so no G1 descent exists for the plan to copy.
    const std::vector<std::string> neverDown = {"G21 G90 G0 X0 Y0 Z-0.5", "M3 S10000", "G1 X10 F3000", "G1 Y10"};
    struct Case {
        const char* name;
        const std::vector<std::string>* lines;
        int lineIndex;
        ResumeOptions options;
        // The approach always includes an explicit "M9", because these programs never turn coolant
        // on.
        std::vector<std::string> approach;  // from the spindle line to the descent
        bool plungeWarning;
    };
    ResumeOptions laser;
    laser.laserMode = true;
    ResumeOptions shortWait;
    shortWait.spinUpSeconds = 2.5;
    ResumeOptions configured;
    configured.plungeFeed = 250;
    const Case cases[] = {
        {"the program's plunge", &plungeThenCut, 4, {}, {"M3 S10000", "M9", "G4 P4", "G1 Z-0.5 F300"}, false},
        {"a later plunge at the modal feed", &plungeThenCut, 8, {}, {"M3 S10000", "M9", "G4 P4", "G1 Z-0.5 F3000"}, false},
        {"laser mode: no wait", &plungeThenCut, 4, laser, {"M3 S10000", "M9", "G1 Z-0.5 F300"}, false},
        {"a shorter wait", &plungeThenCut, 4, shortWait, {"M3 S10000", "M9", "G4 P2.5", "G1 Z-0.5 F300"}, false},
        {"no plunge in the program: configured", &neverDown, 3, configured, {"M3 S10000", "M9", "G4 P4", "G1 Z-0.5 F250"}, true},
    };
    for (const Case& c : cases) {
        const ResumePlan plan = planResume(testsupport::makeProgram(*c.lines), c.lineIndex, c.options);
        // The slice compared starts at the spindle line and runs for as many entries as the case
        // lists.
        const auto spindle = std::find(plan.preamble.begin(), plan.preamble.end(), "M3 S10000");
        ASSERT_NE(spindle, plan.preamble.end()) << c.name;
        EXPECT_EQ(std::vector<std::string>(spindle, spindle + static_cast<long>(c.approach.size())), c.approach) << c.name;
        // Only the configured-feed case expects this warning, with the 250 from its options
        // written as "250 mm/min".
        const bool warned = std::find(plan.warnings.begin(), plan.warnings.end(),
                                      formatMessage("resume.warn_plunge_feed", "250 mm/min")) != plan.warnings.end();
        EXPECT_EQ(warned, c.plungeWarning) << c.name;
    }
}

TEST(ResumePlan, WarningsNameWhatThePreambleCannotDo) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int lineIndex;
        const char* key;  // the warning expected beside the two always given
        std::string argument;
    };
    const Case cases[] = {
        {"no absolute Z anywhere", {"G21 G91 G1 X1 F100", "X1", "X1"}, 2, "resume.warn_no_safe_height", "3"},
        {"incremental from an unknown start", {"G21 G0 Z5", "G91 G1 X1 F100", "X1"}, 2, "resume.warn_xy_unknown", "3"},
        {"Z after a probe", {"G21 G0 X1 Y1 Z5", "G38.2 Z-10 F50", "G1 X2"}, 2, "resume.warn_z_unknown", "3"},
        {"inverse time, no feed per minute", {"G21 G0 X0 Y0 Z2", "G93 G1 Z-1 F10", "G1 X5 F20"}, 2,
         "resume.warn_plunge_feed", "100 mm/min"},
        {"a modal arc continued", {"G21 G0 X0 Y0 Z1", "G1 Z0 F50", "G2 X2 Y0 I1 J0 F100", "X4 Y0 I1 J0"}, 3,
         "resume.warn_modal_motion", "4"},
        {"a program offset", {"G21 G1 X5 Y5 Z5 F100", "G1 Z4", "G92 X0 Y0", "G1 X1"}, 3, "resume.warn_coordinate_offset", ""},
    };
    for (const Case& c : cases) {
        const ResumePlan plan = planResume(testsupport::makeProgram(c.lines), c.lineIndex, ResumeOptions());
        ASSERT_EQ(plan.warnings.size(), 3u) << c.name << ": " << plan.warnings[2] << " / " << plan.warnings.back();
        // Keys without an argument are compared against the plain translation. The others are
        // compared against the formatted message.
        EXPECT_EQ(plan.warnings[2], c.argument.empty() ? std::string(tr(c.key)) : formatMessage(c.key, c.argument))
            << c.name;
    }
    // Without a known safe height, the preamble emits neither a lift nor a rapid approach.
    const ResumePlan noHeight = planResume(testsupport::makeProgram(cases[0].lines), 2, ResumeOptions());
    for (const std::string& line : noHeight.preamble) EXPECT_EQ(line.find("G0"), std::string::npos) << "nothing moves";
    // Index 3 is past the last of the three lines, so no plan can be made.
    EXPECT_FALSE(planResume(testsupport::makeProgram(cases[0].lines), 3, ResumeOptions()).valid);
}

TEST(ResumePlan, LinesGrblRefusesChangeNothing) {
    // The refused lines would have halted the job: the scan must not take their state.
    const ResumeScan scan = scanProgramTo(
        testsupport::makeProgram({"G21 G90", "G20 G5", "G91 G0 G1 X1", "M3 M4", "G55 X1 Q1", "G1 X1", "G93 G1 X1",
                                  "F200 S300 T3", "G0 X1"}),
        8);
    EXPECT_FALSE(scan.state.inches);
    EXPECT_FALSE(scan.state.incremental);
    EXPECT_EQ(scan.state.spindle, 5);
    EXPECT_EQ(scan.state.coordinateSystem, 54);
    EXPECT_FALSE(scan.state.inverseTime);
    EXPECT_DOUBLE_EQ(scan.state.feed, 200);
    EXPECT_DOUBLE_EQ(scan.state.spindleSpeed, 300);
    EXPECT_EQ(scan.state.tool, 3);
    EXPECT_FALSE(scan.position[0]) << "no move was accepted";
}

// In inch mode the value is divided by 25.4 first, so 600 becomes 23.622. Results are rounded to
// at most four decimals (-1.23456 gives -1.2346), trailing zeros are dropped, and a value that
// rounds to zero is written "0", never "-0".
TEST(ResumePlan, NumbersAreShortGcode) {
    EXPECT_EQ(gcodeNumber(12.5, false), "12.5");
    EXPECT_EQ(gcodeNumber(-0.00001, false), "0");
    EXPECT_EQ(gcodeNumber(25.4, true), "1");
    EXPECT_EQ(gcodeNumber(600, true), "23.622");
    EXPECT_EQ(gcodeNumber(-1.23456, false), "-1.2346");
}
