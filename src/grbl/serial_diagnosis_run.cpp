/*
 * Runs one serial diagnosis on the calling thread: it lists the ports, puts known USB-serial
 * adapters ahead of the others, then opens each candidate in turn and tries a handshake at 115200
 * and then 9600. Every step reports its progress through the client's setStep. Each way out of run
 * ends with exactly one finishDiagnosis: a success from testPort, or a failure through fail. A
 * port that opens but stays silent passes on to the next candidate, while a port that cannot be
 * opened ends the whole run. The pauses between steps come from the setup's timing.
 */
#include "grbl/serial_diagnosis_run.h"

#include <thread>
#include <vector>

#include "app/i18n.h"
#include "grbl/cnc_controller.h"
#include "serial/diagnosis_findings.h"
#include "serial/missing_driver.h"
#include "serial/port_classification.h"
#include "serial/port_holders.h"
#include "serial/port_list.h"
#include "serial/serial.h"

namespace {

using Clock = std::chrono::steady_clock;

// These values are positions in the client's four steps and match the order of the serial step
// titles.
enum Step { kScan = 0, kDriver = 1, kPortTest = 2, kHandshake = 3 };
// Tried in this order, and the first rate that gets an answer is reported.
constexpr int kHandshakeRates[2] = {115200, 9600};

// What a controller sent while we tried one rate, and whether it counts as an answer.
struct Handshake {
    bool answered = false;
    std::string received;
};

// Silent lets run try the next candidate; Answered and Failed end the run, since both have already
// called finishDiagnosis.
enum class PortOutcome { Answered, Silent, Failed };

class DiagnosisRun {
public:
    DiagnosisRun(CncController& client, DiagnosisSetup setup) : client_(client), setup_(std::move(setup)) {}

    void run() {
        std::vector<PortInfo> ports;
        if (!scan(ports)) return;
        bool anyKnown = false;
        const std::vector<PortInfo> candidates = checkDriver(ports, anyKnown);
        for (const PortInfo& candidate : candidates) {
            // Any non-silent outcome stops the loop. A port that fails to open ends the run even
            // if a later candidate might have answered.
            if (testPort(candidate.port) != PortOutcome::Silent) return;
        }
        client_.setStep(kHandshake, DiagStepStatus::Failed, tr("diag.device_not_responding"));
        fail(tr(anyKnown ? "diag.summary_connected_no_response" : "diag.summary_only_system_ports"));
    }

private:
    void pause(std::chrono::milliseconds duration) const { std::this_thread::sleep_for(duration); }

    void fail(const std::string& summary) { client_.finishDiagnosis(false, summary, "", 0); }

    bool scan(std::vector<PortInfo>& ports) {
        client_.setStep(kScan, DiagStepStatus::Running, tr("diag.scanning"));
        pause(setup_.timing.stepStartPause);
        ports = listPorts(setup_.sysRoot, setup_.devRoot);
        // When no ports are listed, the USB devices under sysRoot are searched for hardware
        // without a driver. A non-empty result becomes the summary itself.
        if (ports.empty()) {
            const std::string missingDriver = findMissingDriver(setup_.sysRoot + "/bus/usb/devices");
            if (missingDriver.empty()) {
                client_.setStep(kScan, DiagStepStatus::Failed, tr("diag.no_board_detected"));
                fail(tr("diag.summary_no_usb"));
            } else {
                client_.setStep(kScan, DiagStepStatus::Failed, tr("diag.hardware_found_no_driver"));
                fail(missingDriver);
            }
            return false;
        }
        std::string names;
        for (const PortInfo& port : ports) names += (names.empty() ? "" : ", ") + port.port;
        client_.setStep(kScan, DiagStepStatus::Done, formatNumberMessage("diag.found_devices", static_cast<long>(ports.size())), names);
        pause(setup_.timing.stepDonePause);
        return true;
    }

    // The ports to test: known USB-serial adapters first, then the others, each in listing order.
    std::vector<PortInfo> checkDriver(const std::vector<PortInfo>& ports, bool& anyKnown) {
        client_.setStep(kDriver, DiagStepStatus::Running, tr("diag.checking"));
        pause(setup_.timing.stepStartPause);
        std::vector<PortInfo> candidates;
        std::vector<PortInfo> others;
        // The partition keeps listing order within each group, and the others are appended after
        // the known adapters.
        for (const PortInfo& port : ports) (isKnownUsbSerial(port.hardwareId) ? candidates : others).push_back(port);
        anyKnown = !candidates.empty();
        if (anyKnown) {
            // Only the first known adapter's chip is named in the step, even when several are
            // present.
            const std::string chip = chipName(candidates.front().hardwareId);
            client_.setStep(kDriver, DiagStepStatus::Done, formatMessage("diag.driver_ok", chip),
                            candidates.front().port + " - " + chip);
        } else {
            client_.setStep(kDriver, DiagStepStatus::Done, tr("diag.unknown_chip"));
        }
        candidates.insert(candidates.end(), others.begin(), others.end());
        pause(setup_.timing.stepDonePause);
        return candidates;
    }

    PortOutcome testPort(const std::string& name) {
        client_.setStep(kPortTest, DiagStepStatus::Running, formatMessage("diag.testing_port", name));
        serial::Serial port;
        try {
            port.setPort(name);
            port.setBaudrate(115200);
            port.setTimeout(serial::Timeout(serial::Timeout::max(), 100, 0, 100, 0));
            port.open();
        } catch (const serial::SerialException& error) {
            // The error number decides the problem class, and any other exception is treated as
            // the port being in use.
            return openFailed(name, classifyPortOpenError(error.errorNumber()));
        } catch (...) {
            return openFailed(name, PortOpenProblem::InUse);
        }
        // An open that threw nothing but left the port closed counts as CannotOpen.
        if (!port.isOpen()) return openFailed(name, PortOpenProblem::CannotOpen);
        client_.setStep(kPortTest, DiagStepStatus::Done, tr("diag.port_free"));
        pause(setup_.timing.stepDonePause);

        for (const int baud : kHandshakeRates) {
            client_.setStep(kHandshake, DiagStepStatus::Running, formatNumberMessage("diag.baud_waiting", baud));
            const Handshake handshake = tryRate(port, baud);
            if (!handshake.answered) continue;
            // The port is closed before success is reported.
            port.close();
            client_.setStep(kHandshake, DiagStepStatus::Done, controllerIdentity(handshake.received) + "  " + std::to_string(baud));
            client_.finishDiagnosis(true, tr("diag.summary_success"), name, baud);
            return PortOutcome::Answered;
        }
        port.close();
        return PortOutcome::Silent;
    }

    PortOutcome openFailed(const std::string& name, PortOpenProblem problem) {
        const std::vector<std::string> holders =
            problem == PortOpenProblem::InUse ? findPortHolders(name, setup_.procRoot) : std::vector<std::string>();
        const PortOpenVerdict verdict = portOpenVerdict(problem, name, holders, accessRuleInstalled(setup_.systemRoot));
        client_.setStep(kPortTest, DiagStepStatus::Failed, verdict.stepDetail);
        fail(verdict.summary);
        return PortOutcome::Failed;
    }

    // Wakes the controller at `baud` and listens for its banner; when only silence came back, asks for
    // a status report. Noise (the wrong rate) goes straight on to the next rate.
    Handshake tryRate(serial::Serial& port, int baud) {
        Handshake handshake;
        try {
            port.setBaudrate(static_cast<std::uint32_t>(baud));
            // Flushing drops bytes left over from an earlier rate, so the answer is judged only on
            // what this rate brings.
            port.flushInput();
            port.flushOutput();
            port.write("\r\n\r\n");
        } catch (...) {
            return handshake;  // the port went away or refused the rate: no answer at this rate
        }
        // Polls every pollTick until the window closes. With the default timing that is at most
        // 1500 / 50 = 30 polls.
        const Clock::time_point end = Clock::now() + setup_.timing.answerWindow;
        try {
            while (Clock::now() < end) {
                pause(setup_.timing.pollTick);
                const std::size_t waiting = port.available();
                if (waiting > 0) handshake.received += port.read(waiting);
                if (bannerReceived(handshake.received)) {
                    handshake.answered = true;
                    return handshake;
                }
            }
        } catch (...) {
            // A read error ends the listening early.
        }
        // Garbled bytes point to the wrong rate, so the "?" query is skipped and the handshake
        // stays unanswered.
        if (!handshake.received.empty() && looksGarbled(handshake.received)) return handshake;
        try {
            port.write("?");
            pause(setup_.timing.statusQueryWait);
            const std::size_t waiting = port.available();
            if (waiting > 0) handshake.received += port.read(waiting);
        } catch (...) {
            // Whatever arrived before the error still counts.
        }
        // Decided on everything gathered, including text from before a read error.
        handshake.answered = answerReceived(handshake.received);
        return handshake;
    }

    CncController& client_;
    const DiagnosisSetup setup_;
};

}  // namespace

// Runs on the calling thread. The run holds a reference to the client and its own copy of the
// setup.
void runSerialDiagnosis(CncController& client, DiagnosisSetup setup) {
    DiagnosisRun(client, std::move(setup)).run();
}
