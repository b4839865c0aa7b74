// Conversions at send time end to end: short CAM-style files, one kind each, streamed to the virtual
// GRBL 1.1 controller through the conversion stage; what it received is checked move by move, and the
// lines that cannot be converted are refused before the start or halt the job safely.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "connected_machine.h"
#include "machine/conversion_stage.h"

namespace {

using testsupport::ConnectedMachine;
using testsupport::machineOptions;
using testsupport::waitUntil;

using Lines = std::vector<std::string>;

class Conversions : public ::testing::Test {
protected:
    void SetUp() override {
        machine = std::make_unique<ConnectedMachine>(machineOptions(200));
        ASSERT_TRUE(machine->ready);
        machine->client.setSendStages({stage});
        ASSERT_TRUE(machine->settle());
    }

    bool halted() {
        std::lock_guard<std::mutex> lock(machine->client.stateMutex);
        return machine->client.jobHalted;
    }

    // Loads the program, starts it and waits until it completes or halts; true when it completed.
    bool run(const std::string& program) {
        EXPECT_TRUE(machine->load(program));
        EXPECT_TRUE(machine->settle());
        machine->grbl.clearRecord();
        machine->client.startJob();
        double seconds = 0;
        bool completed = false;
        EXPECT_TRUE(waitUntil([&] { return (completed = machine->client.consumeJobCompletion(seconds)) || halted(); },
                              std::chrono::seconds(30)));
        return completed;
    }

    // The received lines from the first one equal to `from`, `count` of them.
    Lines receivedFrom(const std::string& from, std::size_t count) {
        const Lines lines = machine->lines();
        const auto at = std::find(lines.begin(), lines.end(), from);
        if (at == lines.end()) return {};
        return Lines(at, at + std::min<std::ptrdiff_t>(count, lines.end() - at));
    }

    std::shared_ptr<ConversionStage> stage = std::make_shared<ConversionStage>();
    std::unique_ptr<ConnectedMachine> machine;
};

// pcb2gcode drill file: CRLF, G00 with leading zeros, a message comment, G98 G81 and modal repeats.
TEST_F(Conversions, Pcb2gcodeDrillingReachesTheDepthAndReturnsToTheStartHeight) {
    ASSERT_TRUE(run("( pcb2gcode 2.1.0 )\r\nG94\r\nG21\r\nG90\r\nG00 Z2.00000 ( Retract )\r\n"
                    "(MSG, Change tool bit to drill size 0.8mm)\r\nM3 S10000\r\nG04 P1.0\r\n"
                    "G98 G81 X10.16 Y5.08 Z-1.7 R0.5 F180\r\nX12.7\r\nX15.24 Y7.62\r\nG80\r\nG00 Z20\r\nM5\r\nM30\r\n"));
    EXPECT_EQ(receivedFrom("F180", 16),
              (Lines{"F180", "G0 X10.16 Y5.08", "G0 Z0.5", "G1 Z-1.7", "G0 Z2",  // back to the height before
                     "G0 X12.7", "G0 Z0.5", "G1 Z-1.7", "G0 Z2",
                     "G0 X15.24 Y7.62", "G0 Z0.5", "G1 Z-1.7", "G0 Z2", "G80", "G00 Z20", "M5"}));
    for (const std::string& line : machine->lines()) {
        EXPECT_EQ(line.find("G81"), std::string::npos) << line;
        EXPECT_EQ(line.find("G98"), std::string::npos) << line;
    }
}

// FreeCAD peck drilling: lowercase, G99 to the R plane, Q steps, and a G82 dwell in a second job.
TEST_F(Conversions, PeckStepsAndDwellReachTheController) {
    ASSERT_TRUE(run("G90 G21\ng0 z5.000\ng99\ng83 x1 y1 z-3 r1 q1.5 f100.0\ng80\nG0 Z5\nM2\n"));
    EXPECT_EQ(receivedFrom("F100.0", 10),
              (Lines{"F100.0", "G0 X1 Y1", "G0 Z1", "G1 Z-0.5", "G0 Z1", "G0 Z-0.246", "G1 Z-2", "G0 Z1",
                     "G0 Z-1.746", "G1 Z-3"}));
    EXPECT_TRUE(machine->received("g80"));

    ASSERT_TRUE(run("G21 G90\nG0 Z3\nG82 X2 Y2 Z-1 R.5 P.25 F60.\nG80\nM2\n"));
    EXPECT_EQ(receivedFrom("F60.", 6), (Lines{"F60.", "G0 X2 Y2", "G0 Z0.5", "G1 Z-1", "G4 P0.25", "G0 Z3"}));
}

// Isolation routing with path blending, a full circle without end point, and outputs the controller
// does not have: each left out or completed, and the rest sent as written.
TEST_F(Conversions, PathControlCirclesAndOutputsAreSentAsGrblTakesThem) {
    ASSERT_TRUE(run("G90 G21 G17\nG64 P0.01000 ( set maximum deviation )\nG0 X20 Y10 Z1\nG1 Z-0.1 F200\n"
                    "M62 P1\nG3 I-5 J0 F300\nM63 P1\nM3 S1000 M7\nM101 P1 Q2\nG0 Z5\nM5 M9\nM30\n"));
    const Lines lines = machine->lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), ""), 4) << "the left-out lines go as empty lines";
    EXPECT_TRUE(machine->received("G3 I-5 J0 F300 X20 Y10"));
    EXPECT_TRUE(machine->received("M3 S1000"));
    for (const std::string& line : lines) {
        for (const char* word : {"G64", "M62", "M63", "M7", "M101"}) EXPECT_EQ(line.find(word), std::string::npos) << line;
    }
    EXPECT_TRUE(machine->logged("<< File line 2 (G64): " + findingText(Finding::PathControl) + "."));
    EXPECT_TRUE(machine->logged("<< File line 5 (M62): " + findingText(Finding::OutputMCode) + "."));
    EXPECT_EQ(machine->grbl.stateText(), "Idle");
}

// A LinuxCNC post: G43 H after the change. No length was measured (no tool change stage), so the word
// is left out with a warning and the job runs; M7 may be mapped to flood coolant.
TEST_F(Conversions, ToolTableLengthWithoutAMeasureIsLeftOutAndMistCanBeFlood) {
    ConversionOptions options;
    options.mistAsFlood = true;
    stage->setOptions(options);
    ASSERT_TRUE(run("G21 G90\nT1\nG43 H1 Z15.\nM3 S8000\nM7\nG0 X1 Y1\nM5 M9\nM30\n"));
    EXPECT_TRUE(machine->received("Z15."));
    EXPECT_TRUE(machine->received("M8"));
    EXPECT_FALSE(machine->received("M7"));
    EXPECT_TRUE(machine->logged("<< File line 3 (G43): " + findingText(Finding::ToolLengthTable) + "."));
}

TEST_F(Conversions, LinesThatCannotBeConvertedRefuseTheStartWithTheirFileLine) {
    const struct {
        const char* program;
        const char* reason;
    } cases[] = {
        {"G21\n(contour)\nG41 D1\nG1 X5 F100\nG40\n", "the first at file line 3 (G41)"},
        {"G21\no100 sub\nG0 X1\no100 endsub\n", "the first at file line 2 (O100)"},
        {"#1=2.5\nG0 X#1\n", "2 program lines would be refused by the controller, the first at file line 1 (#)"},
        {"G0 X0\nG1 X[1+2] F100\n", "the first at file line 2 ([ ])"},
        {"G0 X0 Y0\nG5 I1 J1 P1 Q1 X5 Y5\n", "(G5)"},
        {"G90.1\nG0 X1\n", "(G90.1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        ASSERT_TRUE(machine->load(c.program));
        ASSERT_TRUE(machine->settle());
        machine->grbl.clearRecord();
        machine->client.startJob();
        const std::vector<std::string> messages = testsupport::consoleMessages(machine->client);
        ASSERT_FALSE(messages.empty());
        EXPECT_NE(messages.back().find(c.reason), std::string::npos) << messages.back();
        EXPECT_NE(messages.back().find("Cannot start:"), std::string::npos) << messages.back();
        EXPECT_TRUE(machine->lines().empty());
    }
}

TEST_F(Conversions, StartedAnywayTheJobHaltsBeforeTheFirstRefusedLineWithTheSpindleOff) {
    stage->startAnyway(true);
    EXPECT_FALSE(run("G21 G90\nG0 Z5\nM3 S9000\nG0 X1 Y1\nG41 D1\nG1 X5 F100\nM5\n"));
    EXPECT_TRUE(halted());
    const Lines lines = machine->lines();
    EXPECT_EQ(lines, (Lines{"G21 G90", "G0 Z5", "M3 S9000", "G0 X1 Y1", "M5", "M9"}));
    EXPECT_NE(machine->grbl.modes().find(" M5 "), std::string::npos);
    const std::vector<std::string> halt = testsupport::consoleMessages(machine->client);
    EXPECT_TRUE(std::any_of(halt.begin(), halt.end(), [](const std::string& message) {
        return message.rfind("<< File line 5 was not sent: the controller would refuse it (G41). Spindle and coolant "
                             "were switched off. The job is halted before line 5;", 0) == 0;
    }));
    // The choice counts for one start only.
    machine->client.stopJob();
    ASSERT_TRUE(machine->settle());
    machine->client.startJob();
    const std::vector<std::string> messages = testsupport::consoleMessages(machine->client);
    EXPECT_NE(messages.back().find("Cannot start:"), std::string::npos);
}

}  // namespace
