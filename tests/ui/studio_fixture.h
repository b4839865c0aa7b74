// A Studio screen under test: the agreement accepted, per-user files in a fresh folder, a virtual
// controller registered in the port list, and the bench drawing the program's main layout.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/application_controller.h"
#include "app/i18n.h"
#include "app/main_layout_gui.h"
#include "consent/privacy_state.h"
#include "grbl/program_document.h"
#include "machine/mdi_input.h"
#include "machine/send_stages_setup.h"
#include "serial/port_selection.h"
#include "support/scoped_env.h"
#include "support/wait_until.h"
#include "ui/studio/studio_state.h"
#include "ui_bench.h"
#include "virtual_grbl/port_registration.h"
#include "virtual_grbl/virtual_grbl.h"

namespace uitest {

inline vgrbl::Options studioMachine(double timeScale = 50.0) {
    vgrbl::Options options;
    options.profile = vgrbl::Profile::Router;  // a router's quick acceleration keeps the jobs short
    options.timeScale = timeScale;
    options.bootDelay = std::chrono::milliseconds(5);
    return options;
}

inline std::filesystem::path madeFolder(const std::filesystem::path& path) {
    std::filesystem::create_directories(path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

class StudioTest : public ::testing::Test {
protected:
    explicit StudioTest(vgrbl::Options options = studioMachine()) : grbl(std::move(options)) {
        registration = std::make_unique<vgrbl::PortRegistration>((runtime / "brovane-control" / "ports").string(),
                                                                  grbl.devicePath());
        setLanguage(1);
        privacyState() = PrivacyState{};
        privacyState().accepted = true;
        privacyState().agreementVersion = CURRENT_AGREEMENT_VERSION;
        studioState() = StudioState{};
        mdiLine() = MdiLine{};
        recentFiles() = RecentFiles();
        currentProgramPath.clear();
        programLineCount = 0;
        programSizeText.clear();
        installSendStages(controller);
        refreshPortList(false);
        selectedPort = portIndex(grbl.devicePath());
        selectedBaud = 0;  // 115200, the virtual controller's: a diagnosis before may have chosen another
        bench.frames(2);
    }

    ~StudioTest() override {
        // A job that ended leaves its completion dialog open over the next test's screen.
        if (bench.framesUntil([&] { return bench.has("job_completion_close"); }, 0.05)) bench.click("job_completion_close");
        controller.disconnect();
        controller.clearConsole();
        setLanguage(1);
        privacyState() = PrivacyState{};
    }

    static int portIndex(const std::string& path) {
        for (std::size_t i = 0; i < portNames.size(); ++i) {
            if (portNames[i] == path) return static_cast<int>(i);
        }
        return -1;
    }

    // Connects through the Connect button and waits until the controller has greeted, reports Idle and
    // has answered the client's own quiet settings read; then clears the controller's record.
    bool connectThroughScreen() {
        bench.click("studio_connect");
        const bool ready = bench.framesUntil([&] {
            const std::vector<std::string> lines = grbl.receivedLines();
            return controller.isReadyIdle() && controller.getFirmwareInfo().optionsSeen && grbl.clientConnected() &&
                   std::find(lines.begin(), lines.end(), "$$") != lines.end();
        });
        grbl.clearRecord();
        return ready;
    }

    std::string writeProgram(const std::string& name, const std::string& text) const {
        const std::filesystem::path path = temp.path() / "jobs" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
        return path.string();
    }

    // A 400-line panel program (a 40 x 10 grid of moves) written and opened as the user would.
    bool openPanelProgram() {
        std::string program;
        for (int i = 0; i < 400; ++i)
            program += "G1 X" + std::to_string(i % 40) + " Y" + std::to_string(i / 40) + " F1200\n";
        return openProgramFile(controller, writeProgram("panel.nc", program), recentFiles());
    }

    // The visible label of a recorded item, or a marker naming the missing id.
    std::string label(const std::string& id) const {
        const RecordedItem* item = bench.find(id);
        return item != nullptr ? item->label : "<" + id + " not shown>";
    }
    bool enabled(const std::string& id) const {
        const RecordedItem* item = bench.find(id);
        return item != nullptr && item->enabled;
    }
    // Clicks once the item is enabled (an answer in flight disables the machine's buttons for a moment).
    void clickEnabled(const std::string& id) {
        ASSERT_TRUE(bench.framesUntil([&] { return enabled(id); })) << id << " never became enabled";
        bench.click(id);
    }

    std::vector<std::string> receivedLines() const {
        std::vector<std::string> lines = grbl.receivedLines();
        lines.erase(std::remove(lines.begin(), lines.end(), "$I"), lines.end());
        return lines;
    }

    testsupport::TempDir temp;
    std::filesystem::path runtime = madeFolder(temp.path() / "run");
    std::filesystem::path work = madeFolder(temp.path() / "work");
    testsupport::ScopedEnv appData{"APPDATA", (temp.path() / "appdata").string()};
    testsupport::ScopedEnv runtimeDir{"XDG_RUNTIME_DIR", runtime.string()};
    testsupport::ScopedWorkingDirectory cwd{work};
    // No desktop portal answers, so the file chooser is the in-app browser.
    testsupport::ScopedEnv noBus{"DBUS_SESSION_BUS_ADDRESS", std::string("unix:path=/nonexistent/brovane-bus")};
    vgrbl::VirtualGrbl grbl;
    std::unique_ptr<vgrbl::PortRegistration> registration;
    UiBench bench{MainLayout};
};

}  // namespace uitest
