// The tool change window, the program stop window, the tool change settings and the tool list on the
// Studio screen, against the virtual controller; labels checked in all five languages.
#include <gtest/gtest.h>

#include "app/data_directory.h"
#include "app/key_value_file.h"
#include "app/ui_preferences.h"
#include "machine/send_stages_setup.h"
#include "studio_fixture.h"

namespace {

const char* const kTwoTools =
    "(T1 D=3.175 CR=0. - flat end mill)\n"
    "G90 G21\n"
    "T1 M6\n"
    "G0 X5 Y5\n"
    "T2 M6 (T2 D=0.8 CR=0. - drill)\n"
    "G0 X10 Y5\n"
    "M30\n";

// Every test here starts with manual tool changes, the optional stop off and the preflight
// reminder off, so Start sends at once. Only the reminder is restored on teardown; tests that
// change the tool change settings reset them themselves.
class StudioToolChange : public uitest::StudioTest {
protected:
    // The machine options default to the standard Studio machine, so a derived fixture can pass a
    // controller configured differently.
    explicit StudioToolChange(vgrbl::Options options = uitest::studioMachine()) : StudioTest(std::move(options)) {
        ToolChangeSettings settings;
        settings.strategy = ToolChangeStrategy::Manual;
        toolChangeStage().setSettings(settings);
        programStopStage().setOptionalStop(false);
        uiPreferences().preflightWarning = false;
    }
    ~StudioToolChange() override { uiPreferences().preflightWarning = true; }

    // Writes the program into the test's folder and loads it through openProgramFile with the
    // recent files list. It returns whether the load succeeded.
    bool open(const std::string& name, const std::string& text) {
        return openProgramFile(controller, writeProgram(name, text), recentFiles());
    }

};

TEST_F(StudioToolChange, TheWindowNamesEachToolLetsTheMachineBeUsedAndContinues) {
    ASSERT_TRUE(connectThroughScreen());
    ASSERT_TRUE(open("tools.nc", kTwoTools));
    bench.frames(2);
    EXPECT_EQ(label("studio_tool_list"), "Tools (2)");
    bench.click("studio_tool_list");
    bench.frames(2);
    // Each row shows as much of its comment as fits; the rest is in its tooltip.
    EXPECT_EQ(label("StudioToolRow0").rfind("T1 · line 3 · T1 D=3.175", 0), 0u) << label("StudioToolRow0");
    EXPECT_EQ(label("StudioToolRow1").rfind("T2 · line 5 · T2 D=0.8", 0), 0u) << label("StudioToolRow1");
    bench.key(ImGuiKey_Escape);
    bench.frames(2);

    bench.click("StudioStart");
    // Continue must be both present and enabled before the window's labels are read.
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("tool_change_continue") && enabled("tool_change_continue"); }));
    EXPECT_EQ(label("ToolChangeTool"), "Put in tool T1");
    EXPECT_EQ(label("ToolChangeComment"), "T1 D=3.175 CR=0. - flat end mill");
    EXPECT_EQ(label("ToolChangeLine"), "Line 3  T1 M6");
    EXPECT_FALSE(bench.has("ToolChangeUnknown"));
    // The machine is the operator's while the window is open.
    EXPECT_TRUE(enabled("studio_mdi_send") || controller.isReadyForMdi());
    EXPECT_TRUE(controller.isReadyForJog());
    uitest::expectLayoutFitsInEachLanguage(bench, "tool change window");

    bench.click("tool_change_continue");
    // Continue moves the job on to the second change; the window's tool line then names T2.
    ASSERT_TRUE(bench.framesUntil([&] { return label("ToolChangeTool") == "Put in tool T2"; }, 10.0));
    EXPECT_EQ(label("ToolChangeComment"), "T2 D=0.8 CR=0. - drill");
    clickEnabled("tool_change_continue");
    // After the second Continue the job runs to M30, the completion window opens, and no tool
    // change window is left behind.
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("job_completion_close"); }, 10.0));
    EXPECT_FALSE(bench.has("tool_change_continue"));
}

// With ManualRezero and a plate at machine (-20, -20), Z counts as unprepared at the first change
// and as prepared once that change's re-zero has run.
TEST_F(StudioToolChange, ARezeroOnThePlateCountsAsZProbing) {
    ToolChangeSettings settings;
    settings.strategy = ToolChangeStrategy::ManualRezero;
    settings.platePosition = MachineXY{-20, -20};
    toolChangeStage().setSettings(settings);
    ASSERT_TRUE(connectThroughScreen());
    ASSERT_TRUE(open("tools.nc", kTwoTools));
    bench.click("StudioStart");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("tool_change_continue") && enabled("tool_change_continue"); }));
    EXPECT_EQ(label("StudioPreparationZ"), tr("preparation.incomplete"));
    bench.click("tool_change_continue");
    // The second change's window comes once the first tool's re-zero was answered and its line confirmed.
    ASSERT_TRUE(bench.framesUntil([&] { return label("ToolChangeTool") == "Put in tool T2"; }, 20.0));
    EXPECT_EQ(label("StudioPreparationZ"), tr("preparation.complete"));
    clickEnabled("tool_change_stop");
    // The strategy set here is not undone by the fixture, so the default settings are put back
    // before the test ends.
    toolChangeStage().setSettings(ToolChangeSettings{});
}

// An M6 without a T word opens the window with an unknown tool. Continue stays disabled until the
// operator confirms the unknown tool.
TEST_F(StudioToolChange, AnUnknownToolNeedsTheOperatorsWordBeforeTheJobGoesOn) {
    ASSERT_TRUE(connectThroughScreen());
    ASSERT_TRUE(open("unknown.nc", "G90\nM6\nG0 X5\nM30\n"));
    bench.click("StudioStart");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("ToolChangeUnknown"); }));
    bench.frames(3);
    EXPECT_EQ(label("ToolChangeTool"), "Put in tool unknown tool");
    // The frames above have passed, and Continue is still disabled.
    EXPECT_FALSE(enabled("tool_change_continue"));
    bench.click("tool_change_confirm_unknown");
    clickEnabled("tool_change_continue");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("job_completion_close"); }, 10.0));
}

TEST_F(StudioToolChange, AProgramStopShowsItsLineAndCommentAndContinueStartsTheCycle) {
    ASSERT_TRUE(connectThroughScreen());
    // The optional stop is switched on through the screen's own toggle, and the stage must reflect
    // it before the program is opened.
    bench.click("studio_optional_stop");
    bench.frames(2);
    ASSERT_TRUE(programStopStage().optionalStop());
    ASSERT_TRUE(open("stops.nc", "G0 X2\nM1 (T3 D=2 - drill)\nG0 X4\nM30\n"));
    bench.click("StudioStart");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("program_stop_continue"); }, 10.0));
    EXPECT_EQ(label("ProgramStopLineNumber"), "The program holds at line 2.");
    EXPECT_EQ(label("ProgramStopComment"), "T3 D=2 - drill");
    const std::vector<std::string> sent = receivedLines();
    // The controller must have received a bare "M0" line: the M1 is sent as M0, and its comment is
    // shown in the window instead of being sent.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "M0"), sent.end()) << "M1 went out as M0, its comment dropped";
    uitest::expectLayoutFitsInEachLanguage(bench, "program stop window");
    bench.click("program_stop_continue");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("job_completion_close"); }, 10.0));
}

// Choosing the fixed tool sensor without a sensor position shows the missing-setting message. The
// settings still save, and Start is then refused by the screen.
TEST_F(StudioToolChange, SettingsAreEditedSavedAndAStartWithoutTheSensorIsRefused) {
    ASSERT_TRUE(connectThroughScreen());
    bench.click("studio_tool_list");
    bench.frames(2);
    bench.click("studio_tool_change_settings");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("tool_change_settings_save"); }));
    bench.pickCombo("##ToolChangeStrategy", "Fixed tool sensor");
    bench.frames(2);
    EXPECT_EQ(label("ToolChangeSettingsMissing"),
              "Cannot start: set the tool sensor position in the tool change settings.");
    uitest::expectLayoutFitsInEachLanguage(bench, "tool change settings");
    bench.click("tool_change_settings_save");
    bench.frames(2);
    EXPECT_EQ(readKeyValueFile(toolChangeSettingsPath()).at("strategy"), "fixed_sensor");

    ASSERT_TRUE(open("tools.nc", kTwoTools));
    // Clearing the record means receivedLines only holds what the refused Start might send.
    grbl.clearRecord();
    bench.click("StudioStart");
    bench.frames(10);
    EXPECT_TRUE(receivedLines().empty());
    // The controller itself would accept a job; the refusal comes from the screen's tool change
    // check.
    EXPECT_TRUE(controller.canStartJob());

    // The sensor at the machine's position makes the settings complete.
    bench.click("studio_tool_list");
    bench.frames(2);
    bench.click("studio_tool_change_settings");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("tool_change_settings_save"); }));
    // Here copies the machine's current position into the sensor position, which completes the
    // settings.
    bench.click("tool_change_sensor_position");
    bench.click("tool_change_sensor_position_here");
    bench.frames(2);
    EXPECT_FALSE(bench.has("ToolChangeSettingsMissing"));
    bench.click("tool_change_settings_save");
    bench.frames(2);
    EXPECT_TRUE(toolChangeStage().settings().sensorPosition.has_value());
    // The saved file now has a sensor_x key.
    EXPECT_EQ(readKeyValueFile(toolChangeSettingsPath()).count("sensor_x"), 1u);
}

// A controller that reports in inches ($13=1): "Here" still takes the machine position in millimetres.
class StudioToolChangeInches : public StudioToolChange {
protected:
    // Setting $13 to 1 makes the virtual controller report positions in inches.
    StudioToolChangeInches() : StudioToolChange(inchMachine()) {}
    static vgrbl::Options inchMachine() {
        vgrbl::Options options = uitest::studioMachine();
        options.settings = {{13, 1}};
        return options;
    }
};

TEST_F(StudioToolChangeInches, HereTakesTheMachinePositionInMillimetres) {
    ASSERT_TRUE(connectThroughScreen());
    // Waits until the controller has read $13 as inch reports before moving.
    ASSERT_TRUE(bench.framesUntil([&] { return controller.getMotionSettings().reportsInches && controller.isReadyIdle(); }, 10.0));
    // The move is given in millimetres: -50.8 and -25.4 mm are exactly -2 and -1 inch.
    controller.sendMdi("G53 G0 X-50.8 Y-25.4");
    ASSERT_TRUE(bench.framesUntil([&] {
        // Reported in inches, Y ends at -1.000, so a value below -0.9 means the move has arrived.
        return grbl.stateText() == "Idle" && controller.isReadyIdle() && controller.statusSnapshot().machinePos[1] < -0.9f;
    }, 10.0));
    bench.click("studio_tool_list");
    bench.frames(2);
    bench.click("studio_tool_change_settings");
    ASSERT_TRUE(bench.framesUntil([&] { return bench.has("tool_change_settings_save"); }));
    bench.pickCombo("##ToolChangeStrategy", "Fixed tool sensor");
    bench.click("tool_change_sensor_position");
    bench.click("tool_change_sensor_position_here");
    bench.frames(2);
    bench.click("tool_change_settings_save");
    bench.frames(2);
    const std::optional<MachineXY> sensor = toolChangeStage().settings().sensorPosition;
    ASSERT_TRUE(sensor.has_value());
    // The tolerance of 0.003 mm rejects a value left in inches, such as -2.0 in place of -50.8.
    EXPECT_NEAR(sensor->x, -50.8, 0.003);
    EXPECT_NEAR(sensor->y, -25.4, 0.003);
}

// The clock in the 3D view leaves the operator's tool changes out and says how many there are.
TEST_F(StudioToolChange, TheEstimateNamesTheToolChangesItLeavesOut) {
    // Each case pairs a program with the text expected to end the clock label.
    const struct {
        const char* program;
        const char* suffix;  // nullptr: nothing after the clock
    } cases[] = {
        {kTwoTools, " + 2 tool changes"},
        {"G21\nT1\nG0 X1\nM0 (T2 - drill)\nT2\nG0 X2\nM30\n", " + 2 tool changes"},  // tools named without M6
        {"G21 G90\nG0 X1\nM30\n", nullptr},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(open("estimate.nc", c.program));
        bench.frames(2);
        ASSERT_TRUE(bench.has("StudioPreviewClock"));
        const std::string clock = label("StudioPreviewClock");
        if (c.suffix) {
            const std::string suffix = c.suffix;
            // This is an ends-with test; the clock must also be longer than the suffix itself.
            EXPECT_TRUE(clock.size() > suffix.size() && clock.compare(clock.size() - suffix.size(), suffix.size(), suffix) == 0)
                << clock;
        } else {
            // With no tool changes the clock has no "+" at all.
            EXPECT_EQ(clock.find('+'), std::string::npos) << clock;
        }
    }
}

// Checks the layout in every language across four states: no program, the empty tool list, a
// program with tools, and its tool list.
TEST_F(StudioToolChange, TheToolListFitsInEveryLanguage) {
    ASSERT_TRUE(connectThroughScreen());
    uitest::expectLayoutFitsInEachLanguage(bench, "no program");
    bench.click("studio_tool_list");
    uitest::expectLayoutFitsInEachLanguage(bench, "empty tool list");
    bench.key(ImGuiKey_Escape);
    bench.frames(2);
    ASSERT_TRUE(open("tools.nc", kTwoTools));
    uitest::expectLayoutFitsInEachLanguage(bench, "program with tools");
    bench.click("studio_tool_list");
    uitest::expectLayoutFitsInEachLanguage(bench, "tool list");
}

}  // namespace
