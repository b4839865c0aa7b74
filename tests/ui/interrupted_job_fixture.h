// A Studio screen whose controller sits behind a link relay registered with a USB identity, so that the
// link can be cut mid-job and the controller brought back under another device name.
#pragma once

#include <memory>
#include <string>

#include "app/ui_preferences.h"
#include "serial/virtual_port_registry.h"
#include "studio_fixture.h"
#include "virtual_grbl/link_relay.h"

namespace uitest {

class InterruptedJobScreen : public StudioTest {
protected:
    static constexpr const char* kIdentity = "1A86:7523:VG29";

    explicit InterruptedJobScreen(vgrbl::Options options = studioMachine(20.0)) : StudioTest(std::move(options)) {
        uiPreferences().preflightWarning = false;
        relay = std::make_unique<vgrbl::LinkRelay>(grbl.devicePath());
        registerDevice(relay->devicePath());
        refreshPortList(false);
        selectedPort = portIndex(relay->devicePath());
    }
    ~InterruptedJobScreen() override { uiPreferences().preflightWarning = true; }

    // The controller's registration names `path` with the same announced USB identity.
    void registerDevice(const std::string& path) {
        registration.reset();
        registration = std::make_unique<vgrbl::PortRegistration>((runtime / "brovane-control" / "ports").string(),
                                                                  path, kIdentity);
    }

    // A job of short moves long enough to be cut in the middle.
    bool startJob(int moves) {
        std::string text = "G90 G21\nM3 S10000\n";
        for (int i = 0; i < moves; ++i) text += "G1 X" + std::to_string(i % 20) + " Y" + std::to_string(i % 13) + " F1200\n";
        text += "M5\nM30\n";
        if (!openProgramFile(controller, writeProgram("cut.nc", text), recentFiles())) return false;
        bench.frames(2);
        bench.click("StudioStart");
        return bench.framesUntil([&] { return controller.getLinesAcked() > 60; }, 10.0);
    }

    // Cuts the link the way a pulled cable does; the controller's next device is made first, so that it
    // gets another name.
    void pullTheCable() {
        comeback = std::make_unique<vgrbl::LinkRelay>(grbl.devicePath());
        relay->hangUp();
    }
    // The controller is back under the other device name, with the same identity.
    void plugBackIn() { registerDevice(comeback->devicePath()); }

    // The label-fit check over the screen with the dialog open, in all five languages.
    void expectLayoutFitsInEveryLanguage() { expectLayoutFitsInEachLanguage(bench, "interrupted job dialog"); }

    std::unique_ptr<vgrbl::LinkRelay> relay;
    std::unique_ptr<vgrbl::LinkRelay> comeback;
};

}  // namespace uitest
