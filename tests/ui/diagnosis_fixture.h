// The serial diagnosis under test: a Studio screen whose diagnosis sees no hardware ports (only the
// registered virtual controllers) and waits milliseconds instead of seconds.
#pragma once

#include <memory>

#include "serial/fake_sysfs.h"
#include "studio_fixture.h"

namespace uitest {

// Short waits: a virtual controller greets within milliseconds of being opened.
inline DiagnosisTiming quickDiagnosis() {
    using namespace std::chrono_literals;
    DiagnosisTiming timing;
    timing.stepStartPause = 1ms;
    timing.stepDonePause = 1ms;
    timing.answerWindow = 500ms;
    timing.pollTick = 10ms;
    timing.statusQueryWait = 300ms;
    return timing;
}

inline vgrbl::Options machineAt(int baudRate) {
    vgrbl::Options options = uitest::studioMachine();
    options.baudRate = baudRate;
    return options;
}

class DiagnosisScreen : public uitest::StudioTest {
protected:
    DiagnosisScreen() {
        DiagnosisSetup setup;
        setup.sysRoot = sysfs.sysRoot();  // no hardware ports: only registered virtual controllers
        setup.devRoot = sysfs.devRoot();
        setup.timing = quickDiagnosis();
        controller.setDiagnosisSetup(setup);
    }
    ~DiagnosisScreen() override {
        closeDialog();
        controller.setDiagnosisSetup(DiagnosisSetup{});
    }

    // The port list shows `path` alone, or nothing for an empty path.
    void registerOnly(const std::string& path) {
        registration.reset();
        if (!path.empty()) registration = std::make_unique<vgrbl::PortRegistration>(registryFolder(), path);
    }
    std::string registryFolder() const { return (runtime / "brovane-control" / "ports").string(); }

    // Clicks the connection card's diagnose button and waits for the summary.
    DiagnosisSnapshot diagnose() {
        bench.click("studio_diagnose");
        EXPECT_TRUE(bench.framesUntil([] { return controller.diagnosisSnapshot().finished; }, 10.0));
        bench.frames(2);
        return controller.diagnosisSnapshot();
    }

    void closeDialog() {
        if (bench.has("diagnosis_close")) bench.click("diagnosis_close");
        bench.framesUntil([] { return !controller.diagnosisSnapshot().running; }, 10.0);
    }

    testsupport::TempDir sysTree;
    testsupport::FakeSysfs sysfs{sysTree.path()};
};

}  // namespace uitest
