// What the Studio screen says against the virtual controller: the 3D view's receive buffer figure names
// each firmware's own buffer, the progress bar counts the lines the controller has confirmed (the lines
// sent beyond them only in its tooltip), the console shows its newest line, and a start's --connect to a
// port that cannot be opened says why in the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/ui_preferences.h"
#include "machine/probe_settings.h"
#include "studio_fixture.h"
#include "ui/studio/start_request.h"
#include "ui/studio/studio_rules.h"

namespace {

std::string shortJob(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += "G1 X" + std::to_string(i % 10) + " Y" + std::to_string(i % 7) + " F6000\n";
    return text;
}

struct FirmwareCase {
    vgrbl::Firmware firmware;
    int receiveBuffer;
};

vgrbl::Options machineWith(vgrbl::Firmware firmware) {
    vgrbl::Options options = uitest::studioMachine();
    options.firmware = firmware;
    return options;
}

class StudioRxBuffer : public uitest::StudioTest, public ::testing::WithParamInterface<FirmwareCase> {
protected:
    StudioRxBuffer() : StudioTest(machineWith(GetParam().firmware)) {}
};

TEST_P(StudioRxBuffer, TheOverlayNamesTheControllersOwnReceiveBuffer) {
    ASSERT_TRUE(connectThroughScreen());
    ASSERT_TRUE(openPanelProgram());
    bench.frames(2);
    EXPECT_EQ(label("StudioPreviewRxBuffer"), "RX buffer: 0 / " + std::to_string(GetParam().receiveBuffer));
}

INSTANTIATE_TEST_SUITE_P(Firmwares, StudioRxBuffer,
                         ::testing::Values(FirmwareCase{vgrbl::Firmware::Grbl, 128}, FirmwareCase{vgrbl::Firmware::GrblHal, 1024},
                                           FirmwareCase{vgrbl::Firmware::FluidNC, 256}));

class StudioProgress : public uitest::StudioTest {
protected:
    StudioProgress() : StudioTest(uitest::studioMachine(1.0)) { uiPreferences().preflightWarning = false; }
    ~StudioProgress() override { uiPreferences().preflightWarning = true; }
};

TEST_F(StudioProgress, TheBarCountsConfirmedLinesAndItsTooltipTheLinesSent) {
    ASSERT_TRUE(connectThroughScreen());
    const int lines = 600;
    ASSERT_TRUE(openProgramFile(controller, writeProgram("job.nc", shortJob(lines)), recentFiles()));
    clickEnabled("StudioStart");
    ASSERT_TRUE(bench.framesUntil([&] { return controller.getLinesSent() > 20; }));
    bench.click("studio_pause_resume");
    // Held: the planner is full, so the lines in the controller's receive buffer stay unanswered.
    ASSERT_TRUE(bench.framesUntil([&] { return controller.getStateText() == "Hold:0"; }));
    ASSERT_TRUE(bench.framesUntil([&] {
        const int acked = controller.getLinesAcked();
        return controller.getLinesSent() > acked && label("##StudioProgress") == progressOverlay(acked, lines);
    }));
    const int confirmed = controller.getLinesAcked();
    const int sent = controller.getLinesSent();
    EXPECT_EQ(label("##StudioProgress"), progressOverlay(confirmed, lines));
    EXPECT_EQ(label("##StudioProgress").find("(" + std::to_string(sent) + " /"), std::string::npos)
        << "the lines sent are not the progress";

    bench.hover("##StudioProgress");
    bench.frames(2);
    const std::vector<std::string>& tips = bench.tooltips();
    EXPECT_NE(std::find(tips.begin(), tips.end(), progressDetail(confirmed, sent, lines)), tips.end())
        << "the tooltip names both figures";
    clickEnabled("studio_stop");
    ASSERT_TRUE(bench.framesUntil([&] { return !controller.isRunning(); }));
}

class StudioConsole : public uitest::StudioTest {
protected:
    // The last console line the clipped list drew: the newest one when the view is at its bottom.
    std::string lastShownLine() const {
        std::string last;
        for (const RecordedItem& item : bench.items()) {
            if (item.id == "StudioLogLine") last = item.label;
        }
        return last;
    }
    std::string newestLine() const {
        const std::vector<ConsoleEntry> entries = controller.copyConsoleEntries(controller.consoleSize() - 1, 1);
        return entries.empty() ? std::string() : entries.front().text;
    }
    void sendNotes(int from, int to) {
        for (int i = from; i < to; ++i) {
            ASSERT_TRUE(bench.framesUntil([&] { return controller.isReadyForMdi(); }));
            controller.sendMdi("(note " + std::to_string(i) + ")");
            bench.frame();
        }
        ASSERT_TRUE(bench.framesUntil([&] { return controller.isReadyForMdi(); }));
        bench.frames(2);
    }
};

TEST_F(StudioConsole, ShowsItsNewestLineWhenChosenAndAsLinesArrive) {
    // A laptop screen's scale: lines are not whole pixels high, and the scroll's end not a whole pixel.
    bench.setDisplay(1366, 768);
    ASSERT_TRUE(connectThroughScreen());
    sendNotes(0, 80);
    bench.click("studio_console_tab");
    bench.frames(3);
    EXPECT_EQ(lastShownLine(), newestLine()) << "chosen, the console opens at its newest line";
    sendNotes(80, 160);
    EXPECT_EQ(lastShownLine(), newestLine()) << "and follows the lines as they arrive";
}

TEST_F(StudioConsole, AStartsConnectToAPortThatCannotBeOpenedSaysWhyInTheWindow) {
    const std::string notAPort = writeProgram("not-a-port", "");  // a plain file: no serial device
    StartRequest request;
    request.port = notAPort;
    setStartRequest(request);
    bench.frames(3);
    EXPECT_FALSE(controller.isConnected());
    ASSERT_TRUE(bench.has("StudioLogLine")) << "the console is brought forward";
    EXPECT_NE(lastShownLine().find(notAPort), std::string::npos) << "naming the port: " << lastShownLine();
    EXPECT_TRUE(bench.has("studio_connect")) << "the window stays, ready for another try";
}

using StudioPlate = uitest::StudioTest;

// A plate of 0 (the tool touching a conductive work top) is kept as typed, not made 0.01.
TEST_F(StudioPlate, APlateThicknessOfZeroIsKept) {
    bench.click("##ProbePlateThickness");
    bench.type("0");
    bench.key(ImGuiKey_Enter);
    bench.frames(2);
    EXPECT_EQ(probeSettings().plateThickness, 0.0f);
    probeSettings() = ProbeSettings{};
}

}  // namespace
