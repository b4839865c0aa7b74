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

// The plate covers the table at machine Z -20 and is 10 mm thick (see connect).
ToolChangeSettings rezeroSettings() {
    ToolChangeSettings settings;
    settings.strategy = ToolChangeStrategy::ManualRezero;
    settings.platePosition = MachineXY{-15, -15};
    settings.probeDepth = 70;
    settings.probeFeed = 600;
    return settings;
}

vgrbl::Options plateMachine() {
    vgrbl::Options options = sensorMachine();
    options.plateTopZ = -20.0;
    options.toolSensor.reset();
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

TEST_F(ToolChange, ResumingAfterAChangeNamesTheToolAndPutsItsMeasuredOffsetBack) {
    connect(sensorMachine(), sensorSettings());
    machine->client.startJob();
    runToEnd();
    ASSERT_FALSE(halted());
    ASSERT_TRUE(machine->settle());

    const int afterSecondChange = 10;  // "G0 X30 Y10", cut with T2 (12.5 mm longer than the reference)
    const ResumePlan plan = machine->client.planResumeFrom(afterSecondChange, ResumeOptions());
    EXPECT_NE(std::find(plan.preamble.begin(), plan.preamble.end(), "G43.1 Z12.5"), plan.preamble.end());
    EXPECT_NE(std::find(plan.preamble.begin(), plan.preamble.end(), "T2"), plan.preamble.end());
    const auto named = std::find_if(plan.warnings.begin(), plan.warnings.end(),
                                    [](const std::string& w) { return w.find("to T2: that tool must be") != std::string::npos; });
    EXPECT_NE(named, plan.warnings.end());

    ASSERT_TRUE(machine->client.resumeFromLine(afterSecondChange, ResumeOptions()));
    EXPECT_TRUE(runToEnd().size() == 1u) << "only the third change is left";
    ASSERT_FALSE(halted());
    EXPECT_NEAR(machine->grbl.lowestTipZ(2).value_or(0), -41.0, 0.001);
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
    // No M6 ever reaches the controller; the lines around them do, as written but for their comments.
    for (const std::string& line : lines) EXPECT_EQ(line.find("M6"), std::string::npos) << line;
    for (const char* kept : {"T1", "t2", "G0X40Y10", "G1Z-1.F300", "M30"}) {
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

TEST_F(ToolChange, ManualWaitsWithTheMachineFreeAndGoesOnWhereTheProgramWas) {
    ToolChangeSettings settings;
    settings.strategy = ToolChangeStrategy::Manual;
    settings.changePosition = MachineXY{-10, -10};
    connect(sensorMachine(), settings);
    CncController& client = machine->client;
    client.startJob();

    // The first change waits at the change position; the operator may jog and send MDI meanwhile.
    ASSERT_TRUE(waitUntil([&] { return client.operatorPrompt().has_value() && client.isReadyForJog(); }));
    EXPECT_EQ(client.operatorPrompt()->tool, 1);
    EXPECT_EQ(client.operatorPrompt()->lineIndex, 1);
    EXPECT_FALSE(client.canStartJob());
    EXPECT_FALSE(client.canLoadProgram());
    EXPECT_NEAR(machine->grbl.machinePosition()[0], -10, 1e-3);
    client.sendMdi("G91 G0 Z-8");
    ASSERT_TRUE(waitUntil([&] { return client.isReadyIdle() || client.isReadyForJog(); }));
    ASSERT_TRUE(machine->settle());
    ASSERT_TRUE(waitUntil([&] { return client.continueInterlude(); }));

    const std::vector<OperatorPrompt> rest = runToEnd();
    ASSERT_FALSE(halted());
    EXPECT_EQ(rest.size(), 2u);
    const std::vector<std::string> lines = machine->lines();
    // After the jog below the safe height, the machine goes up before it goes anywhere.
    const auto jog = std::find(lines.begin(), lines.end(), "G91 G0 Z-8");
    ASSERT_NE(jog, lines.end());
    const std::vector<std::string> after(jog + 1, jog + 5);
    EXPECT_EQ(after, (std::vector<std::string>{"T1", "G21 G90", "G53 G0 Z-5", "G17"}));
    // A manual change measures nothing: the program's own offsets stay.
    for (const std::string& line : lines) EXPECT_EQ(line.find("G38"), std::string::npos) << line;
}

TEST_F(ToolChange, ManualRezeroSetsZeroOnThePlateSoEveryToolCutsAtTheSameHeight) {
    connect(plateMachine(), rezeroSettings());
    machine->client.startJob();
    const std::vector<OperatorPrompt> prompts = runToEnd();
    ASSERT_FALSE(halted());
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_TRUE(prompts[0].rezeroAfter);
    // Plate top (machine -20) plus its 10 mm is work Z 0: work Z -1 puts every tip at machine -31.
    for (int tool : {1, 2, 3}) {
        const std::optional<double> tip = machine->grbl.lowestTipZ(tool);
        ASSERT_TRUE(tip) << tool;
        EXPECT_NEAR(*tip, -31.0, 0.001) << "tool " << tool;
    }
    // The probe comes to rest past the contact: the zero names the work Z of that resting place, the
    // plate top (work Z 10) less how far past it the machine stopped.
    const std::vector<std::string> lines = machine->lines();
    const auto zero = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.rfind("G10 L20 P0 Z", 0) == 0; });
    ASSERT_NE(zero, lines.end());
    const double restingWorkZ = std::stod(zero->substr(12));
    EXPECT_LT(restingWorkZ, 10.0);
    EXPECT_GT(restingWorkZ, 8.0);
}

// A G92 offset in force (set before the job, kept through it) leaves the re-zeroed height unchanged.
TEST_F(ToolChange, ManualRezeroUnderAG92OffsetStillZeroesOnThePlate) {
    connect(plateMachine(), rezeroSettings());
    machine->client.sendMdi("G55 G92 Z7");
    ASSERT_TRUE(machine->settle());
    ASSERT_NE(machine->grbl.modes().find("G55"), std::string::npos);
    machine->client.startJob();
    ASSERT_EQ(runToEnd().size(), 3u);
    ASSERT_FALSE(halted());
    for (int tool : {1, 2, 3}) {
        EXPECT_NEAR(machine->grbl.lowestTipZ(tool).value_or(0), -31.0, 0.001) << "tool " << tool;
    }
}

// A controller that reports in inches ($13=1) gets the same lifts and moves, and every tool still cuts
// where the first would, within one step of its four-decimal inch reports (0.00254 mm).
TEST_F(ToolChange, InchReportsMakeTheSameChangesAsMillimetreReports) {
    const struct {
        const char* name;
        ToolChangeSettings settings;
        vgrbl::Options options;
        double tipZ;
    } cases[] = {
        {"fixed sensor", sensorSettings(), sensorMachine(), -41.0},
        {"manual with re-zero", rezeroSettings(), plateMachine(), -31.0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> machineMoves[2];
        for (const int inches : {0, 1}) {
            vgrbl::Options options = c.options;
            options.settings.push_back({13, inches});
            connect(options, c.settings);
            ASSERT_TRUE(waitUntil([&] {
                return machine->client.getMotionSettings().reportsInches == (inches == 1) &&
                       machine->client.isReadyIdle();
            })) << c.name;
            machine->client.startJob();
            runToEnd();
            ASSERT_FALSE(halted()) << c.name << ", $13=" << inches;
            for (int tool : {1, 2, 3}) {
                EXPECT_NEAR(machine->grbl.lowestTipZ(tool).value_or(0), c.tipZ, 0.003)
                    << c.name << ", $13=" << inches << ", tool " << tool;
            }
            for (const std::string& line : machine->lines()) {
                if (line.rfind("G53", 0) == 0) machineMoves[inches].push_back(line);
            }
        }
        EXPECT_EQ(machineMoves[1], machineMoves[0]) << c.name;
        EXPECT_GE(std::count(machineMoves[1].begin(), machineMoves[1].end(), "G53 G0 Z-5"), 3) << c.name;
    }
}

TEST_F(ToolChange, IgnoreSendsTheLinesWithoutM6AndNamesEachChange) {
    ToolChangeSettings settings;
    settings.strategy = ToolChangeStrategy::Ignore;
    connect(sensorMachine(), settings);
    machine->client.startJob();
    EXPECT_TRUE(runToEnd().empty());
    ASSERT_FALSE(halted());
    const std::vector<std::string> lines = machine->lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "M5"), 0);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "t2"), lines.end());
    EXPECT_TRUE(machine->logged("<< Tool change T1 · 5: M6 left out (strategy: Ignore)."));
    EXPECT_TRUE(machine->logged("<< Tool change T3 · 18: M6 left out (strategy: Ignore)."));
}

TEST_F(ToolChange, StartIsRefusedBeforeAnythingIsSentWhenAPositionIsMissing) {
    struct Case {
        ToolChangeStrategy strategy;
        const char* message;
    };
    for (const Case& c : {Case{ToolChangeStrategy::FixedSensor,
                               "<< Cannot start: set the tool sensor position in the tool change settings."},
                          Case{ToolChangeStrategy::ManualRezero,
                               "<< Cannot start: set the touch plate position in the tool change settings."}}) {
        ToolChangeSettings settings;
        settings.strategy = c.strategy;
        connect(sensorMachine(), settings);
        machine->client.startJob();
        EXPECT_TRUE(machine->logged(c.message)) << c.message;
        EXPECT_TRUE(machine->client.isReadyIdle());
        EXPECT_TRUE(machine->lines().empty());
    }
}

TEST_F(ToolChange, AProbeThatFindsNothingHaltsAtTheChangeAndResumingFromItWorks) {
    vgrbl::Options options = sensorMachine();
    options.toolSensor.reset();  // nothing under the sensor position: the probe runs out
    connect(options, sensorSettings());
    CncController& client = machine->client;
    client.startJob();
    ASSERT_TRUE(waitUntil([&] { return halted(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(waitUntil([&] { return machine->logged("<< ALARM:5"); }));
    EXPECT_TRUE(machine->logged("<< ALARM:5 The job is halted before line 5; resume from that line once the "
                                "machine is safe."));
    const std::size_t sent = machine->lines().size();
    EXPECT_EQ(machine->lines().back(), "G53 G0 Z-5");  // the probe's own lines, nothing of the program
    EXPECT_FALSE(client.interludeActive());

    // Stop resets the controller; with the sensor in place the job resumes from the change.
    client.stopJob();
    ASSERT_TRUE(waitUntil([&] { return testsupport::greetedSinceReset(client); }));
    EXPECT_EQ(machine->lines().size(), sent);
    if (waitUntil([&] { return client.getStateText() == "Alarm"; }, std::chrono::milliseconds(300))) client.unlock();
    ASSERT_TRUE(machine->settle());
    EXPECT_EQ(client.proposedResumeLine(), 1);
    machine->grbl.setToolSensor(vgrbl::ToolSensor{-5, -20, -50, 5});
    ASSERT_TRUE(client.resumeFromLine(1, ResumeOptions()));
    runToEnd();
    ASSERT_FALSE(halted());
    for (int tool : {1, 2, 3}) EXPECT_NEAR(machine->grbl.lowestTipZ(tool).value_or(0), -41.0, 0.001) << tool;
}

TEST_F(ToolChange, StopOrDisconnectWhileTheOperatorChangesEndsTheChangeAndNamesTheLine) {
    // The file's own line: "T1 M6" is line 5 of the file.
    const char* const halted = " The job is halted before line 5; resume from that line once the machine is safe.";
    for (const bool disconnect : {false, true}) {
        ToolChangeSettings settings;
        settings.strategy = ToolChangeStrategy::Manual;
        connect(sensorMachine(), settings);
        CncController& client = machine->client;
        client.startJob();
        ASSERT_TRUE(waitUntil([&] { return client.operatorPrompt().has_value(); }));
        EXPECT_TRUE(client.isMotionActive());  // Stop is offered
        const std::size_t sent = machine->lines().size();
        if (disconnect) {
            client.disconnect();
            EXPECT_TRUE(machine->logged(std::string("<< The connection was closed.") + halted));
        } else {
            client.stopJob();
            ASSERT_TRUE(waitUntil([&] { return testsupport::greetedSinceReset(client); }));
            EXPECT_TRUE(machine->logged(std::string("<< The controller was reset.") + halted));
            ASSERT_TRUE(machine->settle());
            EXPECT_TRUE(client.canStartJob());
        }
        EXPECT_FALSE(client.operatorPrompt().has_value());
        EXPECT_FALSE(client.interludeActive());
        EXPECT_EQ(machine->lines().size(), sent) << "nothing more is streamed";
    }
}

TEST_F(ToolChange, DryRunOfAFourToolDrillingProgramFindsNoErrors) {
    ToolChangeSettings settings;
    settings.strategy = ToolChangeStrategy::Manual;
    connect(sensorMachine(), settings);
    CncController& client = machine->client;
    ASSERT_TRUE(machine->load(
        "%\n(T1 D=0.8)\nG90 G21\n"
        "T1M06\nM3 S20000\nG0 X1 Y1\nG81 R1 Z-1.6 F100\nG0 Z2\n"  // G81 is refused: one error expected
        "T02 M6 (drill 1.0)\nG0 X2 Y2\nG1 Z-1.6 F100\nG0 Z2\n"
        "T3\nM6\nG0 X3 Y3\nG1 Z-1.6 F100\nG0 Z2\n"
        "m6t4\nG0 X4 Y4\nG1 Z-1.6 F100\nG0 Z2\nM30\n"));
    ASSERT_TRUE(client.startDryRun());
    ASSERT_TRUE(waitUntil([&] { return !client.isDryRunActive(); }, std::chrono::seconds(30)));
    const DryRunRecord result = client.dryRunSnapshot();
    EXPECT_EQ(result.status, DryRunStatus::Completed);
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0].lineIndex, 4);  // the G81, and no M6 line
}

}  // namespace
