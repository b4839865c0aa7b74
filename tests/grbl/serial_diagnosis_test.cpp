// The diagnosis worker of the client on its own thread, against virtual controllers: a run read while it
// progresses, a second start during a run, runs one after another, the client's own port, and a run
// still going when the client is destroyed.
#include "grbl/cnc_controller.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "app/i18n.h"
#include "client_test_support.h"
#include "serial/fake_sysfs.h"
#include "support/scoped_env.h"
#include "support/wait_until.h"
#include "virtual_grbl/port_registration.h"
#include "virtual_grbl/virtual_grbl.h"

using namespace std::chrono_literals;
using testsupport::waitUntil;

namespace {

// A folder the port registry accepts: the user's own, private.
std::filesystem::path privateFolder(const std::filesystem::path& path) {
    // Both calls run even when the folder already exists, so it always ends with owner-only rights
    // (owner_all replaces any group or other bits), which the existing comment above says the port
    // registry requires.
    std::filesystem::create_directories(path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

// Members are built in the order they are declared. The fake sysfs needs the temp folder,
// XDG_RUNTIME_DIR points at the private run folder before the registration is made under it, and
// the client comes last. The client is therefore destroyed first, before the virtual controller
// and its registration go away.
class Diagnosis : public ::testing::Test {
protected:
    Diagnosis() {
        setLanguage(1);
        // This runs in the constructor body, so the sysfs and dev roots it reads are already
        // built; every start in these tests uses this setup.
        client.setDiagnosisSetup(setup());
    }

    DiagnosisSetup setup() const {
        DiagnosisSetup setup;
        setup.sysRoot = sysfs.sysRoot();  // no hardware ports
        setup.devRoot = sysfs.devRoot();
        // Millisecond timings let an unresponsive controller fail the handshake step well inside
        // the tests' ten-second waits.
        setup.timing.stepStartPause = 1ms;
        setup.timing.stepDonePause = 1ms;
        setup.timing.answerWindow = 500ms;
        setup.timing.pollTick = 10ms;
        setup.timing.statusQueryWait = 300ms;
        return setup;
    }

    static vgrbl::Options quick() {
        vgrbl::Options options;
        // A short boot delay lets the virtual controller greet almost at once, keeping each
        // handshake quick.
        options.bootDelay = 5ms;
        return options;
    }

    // Polls the snapshot for up to ten seconds and returns false on timeout, so an ASSERT on it
    // fails instead of hanging.
    bool finished(const CncController& c) const { return waitUntil([&] { return c.diagnosisSnapshot().finished; }, 10s); }

    testsupport::TempDir temp;
    testsupport::FakeSysfs sysfs{temp.path()};
    std::filesystem::path runtime = privateFolder(temp.path() / "run");
    testsupport::ScopedEnv runtimeDir{"XDG_RUNTIME_DIR", runtime.string()};
    vgrbl::VirtualGrbl grbl{quick()};
    vgrbl::PortRegistration registration{(runtime / "brovane-control" / "ports").string(), grbl.devicePath()};
    CncController client{testsupport::fastTiming()};
};

TEST_F(Diagnosis, ARunIsReadWhileItProgressesAndEndsWithThePortThatAnswered) {
    // The call returns at once; the steps then advance on the worker's thread.
    client.startDiagnosis();
    // Read the fields from this thread while the worker writes them.
    int snapshots = 0;
    DiagnosisSnapshot result;
    // Each poll takes a whole snapshot, so the result is checked only from a copy that reports
    // itself finished.
    ASSERT_TRUE(waitUntil([&] {
        result = client.diagnosisSnapshot();
        ++snapshots;
        return result.finished;
    }, 10s));
    EXPECT_FALSE(result.running);
    EXPECT_TRUE(result.success) << result.summary;
    // The fake sysfs lists no hardware ports, so the only candidate found is the registered
    // virtual device.
    EXPECT_EQ(result.port, grbl.devicePath());
    EXPECT_EQ(result.baud, 115200);
    EXPECT_EQ(result.summary, tr("diag.summary_success"));
    const char* const titles[4] = {"Scan serial devices", "Check driver", "Test port availability", "Communication handshake"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(result.steps[i].title, titles[i]);
        EXPECT_EQ(result.steps[i].status, DiagStepStatus::Done) << i;
    }
    EXPECT_EQ(result.steps[0].detail, "Found 1 devices");
    EXPECT_EQ(result.steps[0].extra, grbl.devicePath());
    // The registered virtual port is shown with the unknown-chip text in the driver step.
    EXPECT_EQ(result.steps[1].detail, tr("diag.unknown_chip"));
    EXPECT_EQ(result.steps[3].detail, "Grbl 1.1h  115200");
    // More than one snapshot means at least one was read before the run finished.
    EXPECT_GT(snapshots, 1);
    EXPECT_FALSE(client.isConnected()) << "the diagnosis never touches the client's port";
    EXPECT_TRUE(waitUntil([&] { return !grbl.clientConnected(); })) << "its own port is closed again";
}

TEST_F(Diagnosis, AStartDuringARunIsIgnoredAndRunsFollowOneAnother) {
    // While unresponsive, the handshake step stays Running until its answer window ends, which
    // leaves time to start again during a run.
    grbl.setUnresponsive(true);
    client.startDiagnosis();
    ASSERT_TRUE(waitUntil([&] { return client.diagnosisSnapshot().steps[3].status == DiagStepStatus::Running; }));
    // This start is ignored: a reset would put step 0 back from Done.
    client.startDiagnosis();
    EXPECT_EQ(client.diagnosisSnapshot().steps[0].status, DiagStepStatus::Done) << "the running run was not reset";
    ASSERT_TRUE(finished(client));
    DiagnosisSnapshot first = client.diagnosisSnapshot();
    EXPECT_FALSE(first.success);
    EXPECT_EQ(first.steps[3].detail, tr("diag.device_not_responding"));
    EXPECT_EQ(first.summary, tr("diag.summary_only_system_ports"));

    // The run before has finished, so this start is accepted. The snapshot read right after it is
    // already unfinished with an empty summary, which shows that the reset happens before
    // startDiagnosis returns.
    grbl.setUnresponsive(false);
    client.startDiagnosis();
    const DiagnosisSnapshot restarted = client.diagnosisSnapshot();
    EXPECT_FALSE(restarted.finished);
    EXPECT_TRUE(restarted.summary.empty());
    ASSERT_TRUE(finished(client));
    EXPECT_TRUE(client.diagnosisSnapshot().success);
}

TEST_F(Diagnosis, ThePortTheClientHoldsIsInUseAndNamesThisProgram) {
    // While the client holds the port, the diagnosis's own attempt to open it must fail at the
    // availability step.
    ASSERT_TRUE(client.connect(grbl.devicePath(), 115200));
    client.startDiagnosis();
    ASSERT_TRUE(finished(client));
    const DiagnosisSnapshot result = client.diagnosisSnapshot();
    EXPECT_EQ(result.steps[2].status, DiagStepStatus::Failed);
    EXPECT_EQ(result.steps[2].detail, grbl.devicePath() + " is in use");
    // /proc/self/comm holds this process's name, which the summary must give as the port's holder.
    std::ifstream comm("/proc/self/comm");
    std::string ownName;
    std::getline(comm, ownName);
    EXPECT_EQ(result.summary,
              formatMessage("diag.summary_port_in_use", grbl.devicePath()) + "\n" + formatMessage("diag.port_holder", ownName));
    EXPECT_TRUE(client.isConnected()) << "the client keeps its connection";
}

TEST_F(Diagnosis, AClientDestroyedDuringARunWaitsForIt) {
    grbl.setUnresponsive(true);
    // A second client with the same setup, so that destroying it does not touch the fixture's
    // client.
    auto other = std::make_unique<CncController>(testsupport::fastTiming());
    other->setDiagnosisSetup(setup());
    other->startDiagnosis();
    ASSERT_TRUE(waitUntil([&] { return other->diagnosisSnapshot().steps[3].status == DiagStepStatus::Running; }));
    // The test passes only if the destructor returns once the unanswered handshake runs out,
    // without crashing while the worker still writes.
    other.reset();  // joins the run's thread; the run ends on its own
}

}  // namespace
