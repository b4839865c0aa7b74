// The time estimate in the client: made with the connected controller's motion settings, made again
// when they change, and a remaining time that counts down to the real end of a job on the virtual
// controller.
#include "grbl/cnc_controller.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "client_test_support.h"
#include "gcode/program_file.h"
#include "gcode/time_estimate.h"
#include "support/scoped_env.h"
#include "support/wait_until.h"
#include "virtual_grbl/virtual_grbl.h"

using namespace std::chrono_literals;
using testsupport::waitUntil;

namespace {

vgrbl::Options machineAt(double timeScale, std::vector<std::pair<int, double>> settings = {}) {
    vgrbl::Options options;
    options.timeScale = timeScale;
    options.bootDelay = 10ms;
    options.settings = std::move(settings);
    return options;
}

double estimateOf(const std::string& path, const MotionSettings& settings) {
    std::vector<ProgramLine> lines = loadProgramFile(path).lines;
    return estimateProgramTime(lines, settings);
}

class ClientEstimate : public ::testing::Test {
protected:
    void connectIdle(vgrbl::VirtualGrbl& machine) {
        ASSERT_TRUE(client.connect(machine.devicePath(), 115200));
        ASSERT_TRUE(waitUntil([&] { return client.isReadyIdle() && settingsRead(); }));
    }

    bool settingsRead() {
        std::lock_guard<std::mutex> lock(client.stateMutex);
        return client.quietSettingsRead == CncController::QuietSettingsRead::Answered;
    }

    std::string writeProgram(const std::string& text) {
        const std::string path = temp.file("job.nc");
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    testsupport::TempDir temp;
    CncController client{testsupport::fastTiming()};
};

// A carving-like path of short moves at sharp angles, arcs, a dwell and a spindle change.
std::string carvingProgram() {
    std::string text = "G21 G90\nM3 S10000\nG0 Z2\nG1 Z-0.5 F200\nG1 F420\n";
    char line[96];
    for (int i = 1; i <= 40; ++i) {
        std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f\n", i * 1.2, (i % 2) * 2.5 + (i % 5) * 0.4);
        text += line;
    }
    text += "G2 X58 Y0 I5 J0\nG3 X70 Y0 I6 J0\nG4 P0.4\nS12000\n";
    for (int i = 1; i <= 30; ++i) {
        std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f\n", 70 - i * 2.0, -3.0 - (i % 3) * 1.5);
        text += line;
    }
    return text + "G0 Z5\nM5\nM30\n";
}

TEST_F(ClientEstimate, FollowsTheControllersMotionSettings) {
    const std::string path = writeProgram(carvingProgram());
    ASSERT_TRUE(client.loadProgram(path));
    const double atDefaults = estimateOf(path, MotionSettings());
    EXPECT_DOUBLE_EQ(client.remainingSeconds(), atDefaults) << "no controller yet: GRBL's defaults";

    vgrbl::VirtualGrbl machine(machineAt(50, {{110, 3000}, {111, 3000}, {120, 200}, {121, 200}}));
    connectIdle(machine);
    MotionSettings machineSettings;
    for (const auto& [id, value] : {std::pair<int, double>{110, 3000}, {111, 3000}, {120, 200}, {121, 200}}) {
        setMotionSetting(machineSettings, id, value);
    }
    EXPECT_EQ(client.getMotionSettings(), machineSettings);
    const double atMachine = estimateOf(path, machineSettings);
    ASSERT_LT(atMachine, atDefaults * 0.9);
    EXPECT_TRUE(waitUntil([&] { return client.remainingSeconds() == atMachine; })) << "estimated again";
    for (const std::string& entry : client.copyConsole()) EXPECT_EQ(entry.find("$$"), std::string::npos) << entry;

    // A write from the configuration dialog changes the estimate too.
    client.startConfigWrite({{120, "50"}, {121, "50"}});
    ASSERT_TRUE(waitUntil([&] { return client.configSnapshot().status == ConfigOpStatus::Succeeded; }));
    setMotionSetting(machineSettings, 120, 50);
    setMotionSetting(machineSettings, 121, 50);
    const double afterWrite = estimateOf(path, machineSettings);
    EXPECT_TRUE(waitUntil([&] { return client.remainingSeconds() == afterWrite; }));

    // The dialog's own read still works as before.
    client.clearConfigOperation();
    client.startConfigRead();
    ASSERT_TRUE(waitUntil([&] { return client.configSnapshot().status == ConfigOpStatus::Succeeded; }));
    EXPECT_EQ(client.configSnapshot().settings.size(), 34u);

    client.disconnect();
    EXPECT_TRUE(waitUntil([&] { return client.remainingSeconds() == atDefaults; })) << "back to the defaults";
}

// The job runs on the virtual controller at GRBL's defaults, 5 times faster than real time (faster
// would magnify the test thread's own scheduling delays on a busy machine). The remaining time, in
// machine seconds, is compared with what the job really took.
TEST_F(ClientEstimate, RemainingTimeCountsDownToTheRealEnd) {
    constexpr double kScale = 5;
    vgrbl::VirtualGrbl machine(machineAt(kScale));
    connectIdle(machine);
    ASSERT_TRUE(client.loadProgram(writeProgram(carvingProgram())));
    const double estimated = client.remainingSeconds();

    struct Sample {
        double elapsed, remaining;  // machine seconds
    };
    std::vector<Sample> samples;
    const auto start = std::chrono::steady_clock::now();
    client.startJob();
    double duration = 0;
    while (!client.consumeJobCompletion(duration)) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_LT(elapsed, 60.0) << "the job does not end";
        samples.push_back({elapsed * kScale, client.remainingSeconds()});
        std::this_thread::sleep_for(10ms);
    }
    const double measured = duration * kScale;
    EXPECT_NEAR(estimated, measured, 0.03 * measured);
    // Each time a line is answered the remaining time is right again: the time so far and the time left
    // add up to the real end. Beside busy cores an answer may be taken a little late while the sample's
    // clock runs on: a quarter of a second of real time (stretched like every deadline) is allowed for it.
    const double lateAnswer = 0.25 * testsupport::kDeadlineStretch * kScale;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i].remaining == samples[i - 1].remaining) continue;
        EXPECT_NEAR(samples[i].elapsed + samples[i].remaining, measured, 0.03 * measured + lateAnswer)
            << "at " << samples[i].elapsed;
    }
    // It reaches zero only at the end.
    for (const Sample& s : samples) {
        if (s.elapsed < 0.97 * measured) {
            EXPECT_GT(s.remaining, 0) << "at " << s.elapsed;
        }
    }
    EXPECT_EQ(client.remainingSeconds(), 0.0) << "all answered: the program end is when the machine stops";
}

// Overrides changed mid-job: the rest of the program is planned again from the first unanswered line with
// the controller's overrides, and the client's times become exactly that plan's.
TEST_F(ClientEstimate, AnOverrideChangeMidJobPlansTheRestAgainFromTheCurrentLine) {
    vgrbl::VirtualGrbl machine(machineAt(20));
    connectIdle(machine);
    ASSERT_TRUE(waitUntil([&] { return client.overrideSupport() == OverrideSupport::Supported; }));
    std::string text = "G21 G90\nG1 F600\n";
    for (int i = 0; i < 40; ++i) text += i % 2 ? "G1 X0\nG0 Y0\n" : "G1 X10\nG0 Y5\n";
    ASSERT_TRUE(client.loadProgram(writeProgram(text)));
    const double atFull = client.remainingSeconds();
    const std::vector<ProgramLine> loaded = client.copyProgramLines();
    const auto planned = [&] {
        std::lock_guard<std::mutex> lock(client.stateMutex);
        return client.estimateOverrides;
    };
    // The client's times are those of the plan it holds.
    const auto followsPlan = [&](const OverridePlan& plan) {
        std::vector<ProgramLine> expected = loaded;
        const double total = estimateProgramTime(expected, client.getMotionSettings(), plan);
        std::lock_guard<std::mutex> lock(client.stateMutex);
        if (client.estimatedTotalSeconds != total) return false;
        for (size_t i = 0; i < expected.size(); ++i) {
            if (client.programLines[i].cumulativeSeconds != expected[i].cumulativeSeconds) return false;
        }
        return true;
    };

    client.startJob();
    ASSERT_TRUE(waitUntil([&] { return client.getLinesAcked() >= 20; }, 20s));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(client.sendOverride(OverrideCommand::FeedPlus10));
    ASSERT_TRUE(waitUntil([&] { return !planned().empty() && planned().back().feedPercent == 150; }));
    const OverridePlan faster = planned();
    ASSERT_EQ(faster.size(), 1u);
    EXPECT_GE(faster[0].line, 20u) << "from the line the job has reached";
    EXPECT_EQ(faster[0].rapidPercent, 100);
    EXPECT_TRUE(waitUntil([&] { return followsPlan(faster); })) << "planned again on the estimate's thread";
    EXPECT_LT(client.remainingSeconds() + 0.5, atFull);

    ASSERT_TRUE(waitUntil([&] { return size_t(client.getLinesAcked()) > faster[0].line + 2; }, 20s));
    ASSERT_TRUE(client.sendOverride(OverrideCommand::RapidHalf));
    ASSERT_TRUE(waitUntil([&] { return planned().back().rapidPercent == 50; }));
    const OverridePlan slowerRapids = planned();
    ASSERT_EQ(slowerRapids.size(), 2u);
    EXPECT_EQ(slowerRapids[0], faster[0]) << "the earlier change stays for the lines before";
    EXPECT_GT(slowerRapids[1].line, faster[0].line);
    EXPECT_EQ(slowerRapids[1].feedPercent, 150);
    EXPECT_TRUE(waitUntil([&] { return followsPlan(slowerRapids); }));

    client.stopJob();
    ASSERT_TRUE(waitUntil([&] { return !client.isRunning() && planned().empty(); }, 10s))
        << "the reset puts the overrides back to 100 %, and the estimate with them";
    EXPECT_TRUE(waitUntil([&] { return followsPlan({}); }));
}

}  // namespace
