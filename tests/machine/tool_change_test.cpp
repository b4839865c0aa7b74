// Tool changes end to end against the virtual controller: each strategy on a three-tool program, the
// fixed sensor's lengths, the refusals before a start, a probe that misses, and the dry run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "connected_machine.h"
#include "machine/tool_change_stage.h"

namespace {

using testsupport::ConnectedMachine;
using testsupport::machineOptions;
using testsupport::waitUntil;

// Untidy CAM output: lowercase, glued words, M06, a comment on the change line, G55 and a spindle
// speed the changes must put back.
const char* const kThreeTools =
    "%\n"
    "(T1 D=3.175 CR=0. - flat end mill)\n"
    "(T2 D=0.8 CR=0. - drill)\n"
    "G90 G21 G55\n"
    "T1 M6\n"
    "S12000 M3\n"
    "M8\n"
    "G0 X10 Y10\n"
    "G0 Z2\n"
    "G1 Z-1 F300\n"
    "G1 X20\n"
    "G0 Z5\n"
    "t2m6 (T2 D=0.8 CR=0. - drill)\n"
    "G0 X30 Y10\n"
    "G1 Z-1 F300\n"
    "G0 Z5\n"
    "T3\n"
    "M06\n"
    "G0X40Y10\n"
    "G1Z-1.F300\n"
    "G0 Z5\n"
    "M5 M9\n"
    "M30\n";

// Work zero of G55 at machine X-100 Y-100 Z-40; the sensor's top is 10 mm below that.
const std::vector<std::string> kSetUp = {"G10 L2 P2 X-100 Y-100 Z-40"};

ToolChangeSettings sensorSettings() {
    ToolChangeSettings settings;
    settings.strategy = ToolChangeStrategy::FixedSensor;
    settings.changePosition = MachineXY{-10, -10};
    settings.sensorPosition = MachineXY{-5, -20};
    settings.safeZ = -5;
    settings.probeFeed = 600;
    settings.probeDepth = 70;
    return settings;
}

vgrbl::Options sensorMachine() {
    vgrbl::Options options = machineOptions(200);
    options.plateTopZ.reset();
    options.toolSensor = vgrbl::ToolSensor{-5, -20, -50, 5};
    options.toolLengths = {{0, 0}, {1, 5}, {2, 12.5}, {3, -3}};
    return options;
}

class ToolChange : public ::testing::Test {
protected:
    void connect(vgrbl::Options options, const ToolChangeSettings& settings) {
        machine = std::make_unique<ConnectedMachine>(std::move(options));
        ASSERT_TRUE(machine->ready);
        stage->setSettings(settings);
        stage->setPlateThickness(10);
        machine->client.setSendStages({stage});
        for (const std::string& line : kSetUp) machine->client.sendMdi(line);
        ASSERT_TRUE(machine->settle());
        ASSERT_TRUE(machine->load(kThreeTools));
        machine->grbl.clearRecord();
    }

    bool halted() {
        std::lock_guard<std::mutex> lock(machine->client.stateMutex);
        return machine->client.jobHalted;
    }

    // Runs the job until it completes or halts, continuing at each operator prompt (after noting the
    // controller's modes there); returns the prompts seen.
    std::vector<OperatorPrompt> runToEnd() {
        std::vector<OperatorPrompt> prompts;
        CncController& client = machine->client;
        double seconds = 0;
        const bool ended = waitUntil(
            [&] {
                if (client.consumeJobCompletion(seconds) || halted()) return true;
                if (auto prompt = client.operatorPrompt()) {
                    if (prompts.empty() || prompts.back().lineIndex != prompt->lineIndex) {
                        prompts.push_back(*prompt);
                        stoppedModes.push_back(machine->grbl.modes());
                    }
                    client.continueInterlude();
                }
                return false;
            },
            std::chrono::seconds(30));
        EXPECT_TRUE(ended);
        return prompts;
    }

    std::shared_ptr<ToolChangeStage> stage = std::make_shared<ToolChangeStage>();
    std::unique_ptr<ConnectedMachine> machine;
    std::vector<std::string> stoppedModes;
};

TEST_F(ToolChange, FixedSensorMakesEveryToolCutWhereTheFirstOneWould) {
    connect(sensorMachine(), sensorSettings());
    machine->client.startJob();
    const std::vector<OperatorPrompt> prompts = runToEnd();
    ASSERT_FALSE(halted());

    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_EQ(prompts[0].tool, 1);
    EXPECT_EQ(prompts[0].toolComment, "T1 D=3.175 CR=0. - flat end mill");
    EXPECT_EQ(prompts[1].tool, 2);
    EXPECT_EQ(prompts[1].toolComment, "T2 D=0.8 CR=0. - drill");
    EXPECT_EQ(prompts[2].tool, 3);
    EXPECT_EQ(prompts[2].lineText, "M06");
    for (const std::string& modes : stoppedModes) {
        EXPECT_NE(modes.find(" M5 "), std::string::npos) << modes;
        EXPECT_NE(modes.find(" M9 "), std::string::npos) << modes;
    }

    // Work Z -1 is machine Z -41 for the tool the work zero was set with (length 0); each tool's tip
    // reaches exactly there.
    for (int tool : {1, 2, 3}) {
        const std::optional<double> tip = machine->grbl.lowestTipZ(tool);
        ASSERT_TRUE(tip) << tool;
        EXPECT_NEAR(*tip, -41.0, 0.001) << "tool " << tool;
    }
}

TEST_F(ToolChange, FixedSensorRecordIsTheProgramWithoutM6PlusTheChangeInOrder) {
    connect(sensorMachine(), sensorSettings());
    machine->client.startJob();
    runToEnd();
    const std::vector<std::string> lines = machine->lines();
    const std::vector<std::string> firstChange = {
        "G90 G21 G55",
        "M5", "M9", "G21 G90",                                       // stop; Z is above the safe Z
        "G53 G0 X-5 Y-20", "G91 G38.2 Z-70 F600", "G90", "G53 G0 Z-5",  // the reference tool
        "G53 G0 X-10 Y-10",                                          // to the change position
        "T1", "G21 G90", "G53 G0 X-5 Y-20", "G91 G38.2 Z-70 F600", "G90", "G53 G0 Z-5",
        "G21", "G43.1 Z5",                                           // T1 is 5 mm longer
    };
    ASSERT_GE(lines.size(), firstChange.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + firstChange.size()), firstChange);
    // No M6 ever reaches the controller; the lines around them do, as written.
    for (const std::string& line : lines) EXPECT_EQ(line.find("M6"), std::string::npos) << line;
    for (const char* kept : {"T1", "t2 (T2 D=0.8 CR=0. - drill)", "G0X40Y10", "G1Z-1.F300", "M30"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), kept), lines.end()) << kept;
    }
    // After each change: spindle, coolant, units and coordinate system as at the line (the first
    // change comes before the program starts the spindle).
    int restores = 0;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].rfind("G43.1 Z", 0) != 0 || lines[i - 1] != "G21") continue;
        const auto end = std::find_if(lines.begin() + i, lines.end(), [](const std::string& l) {
            return l == "T1" || l.rfind("t2", 0) == 0 || l == "" || l == "T3";
        });
        const std::vector<std::string> restore(lines.begin() + i, end);
        for (const char* word : {"G21", "G55", "M3 S12000", "M8"}) {
            if (restores == 0 && (word[0] == 'M')) continue;
            EXPECT_NE(std::find(restore.begin(), restore.end(), word), restore.end()) << word << " after line " << i;
        }
        ++restores;
    }
    EXPECT_EQ(restores, 3);
}
}  // namespace
