/*
 * Diagnoses a network address in four reported steps on the calling thread: runNetworkDiagnosis
 * builds a NetworkDiagnosisRun whose run parses the address, resolves the host, connects its own
 * TcpLink, listens to the peer and names the firmware from what came back. Steps are reported
 * through the client's setStep as Running and then Done or Failed. The first failure ends the run
 * with finishDiagnosis(false, ...), and success ends it with finishDiagnosis(true, ...) and the
 * formatted address.
 */
#include "grbl/network_diagnosis_run.h"

#include <netdb.h>
#include <sys/socket.h>

#include <memory>
#include <thread>

#include "app/i18n.h"
#include "grbl/cnc_controller.h"
#include "grbl/firmware_info.h"
#include "serial/diagnosis_findings.h"
#include "serial/network_findings.h"
#include "serial/tcp_link.h"

namespace {

using Clock = std::chrono::steady_clock;

// The step indices passed to setStep, in the order run takes them.
enum Step { kLookup = 0, kConnect = 1, kListen = 2, kIdentify = 3 };

// What the answer says about the controller: "grblHAL 1.1", "GRBL 1.1", or "" when it is not GRBL.
std::string identify(const std::string& received) {
    // Each received line goes through updateFirmwareInfo; a major or minor version below 0 counts
    // as not reported.
    FirmwareInfo info;
    std::size_t start = 0;
    while (start < received.size()) {
        std::size_t end = received.find('\n', start);
        if (end == std::string::npos) end = received.size();
        updateFirmwareInfo(received.substr(start, end - start), info);
        start = end + 1;
    }
    const bool versionKnown = info.versionMajor >= 0 && info.versionMinor >= 0;
    // Without a version, a banner or an answer still counts as GRBL, and the name then carries no
    // numbers.
    if (!versionKnown && !bannerReceived(received) && !answerReceived(received)) return "";
    const char* family = firmwareFamilyName(info.family);
    // An empty family name falls back to "GRBL".
    std::string name = *family != '\0' ? family : "GRBL";
    if (versionKnown) name += " " + std::to_string(info.versionMajor) + "." + std::to_string(info.versionMinor);
    return name;
}

class NetworkDiagnosisRun {
public:
    NetworkDiagnosisRun(CncController& client, std::string address, DiagnosisSetup setup)
        : client_(client), text_(std::move(address)), setup_(std::move(setup)) {}

    void run() {
        const std::optional<serial::NetworkAddress> address = serial::parseNetworkAddress(text_);
        if (!address) {
            client_.setStep(kLookup, DiagStepStatus::Failed, formatMessage("diag.net_bad_address", text_));
            fail(tr("diag.summary_net_bad_address"));
            return;
        }
        // lookUp and connect report their own failure and finish the diagnosis, so run only
        // returns.
        if (!lookUp(*address)) return;
        serial::TcpLink link(*address);
        if (!connect(link, *address)) return;
        // The link is closed before identifying, which works only on the text already collected.
        const std::string received = listen(link);
        link.close();
        const std::string identity = identify(received);
        if (identity.empty()) {
            // The verdict supplies both the step detail and the summary from the address and
            // whatever did arrive.
            const NetworkVerdict verdict = notAControllerVerdict(*address, received);
            client_.setStep(kIdentify, DiagStepStatus::Failed, verdict.stepDetail);
            fail(verdict.summary);
            return;
        }
        client_.setStep(kIdentify, DiagStepStatus::Done, identity);
        client_.finishDiagnosis(true, tr("diag.summary_success"), serial::formatNetworkAddress(*address), 0);
    }

private:
    void fail(const std::string& summary) { client_.finishDiagnosis(false, summary, "", 0); }

    bool lookUp(const serial::NetworkAddress& address) {
        client_.setStep(kLookup, DiagStepStatus::Running, formatMessage("diag.net_looking_up", address.host));
        // Only stream sockets are asked for; no service is given because only the host is
        // resolved.
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        // A failed lookup and an empty result are both reported as a name not found.
        if (::getaddrinfo(address.host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
            const NetworkVerdict verdict = connectVerdict(serial::ConnectFailure::NameNotFound, address, "");
            client_.setStep(kLookup, DiagStepStatus::Failed, verdict.stepDetail);
            fail(verdict.summary);
            return false;
        }
        // From here the lookup results are freed on every return.
        std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> results(found, &::freeaddrinfo);
        char numeric[NI_MAXHOST] = "";
        ::getnameinfo(found->ai_addr, found->ai_addrlen, numeric, sizeof numeric, nullptr, 0, NI_NUMERICHOST);
        // The first result's address, in numeric form, becomes the step's detail.
        client_.setStep(kLookup, DiagStepStatus::Done, numeric);
        return true;
    }

    bool connect(serial::TcpLink& link, const serial::NetworkAddress& address) {
        client_.setStep(kConnect, DiagStepStatus::Running, formatMessage("diag.net_connecting", formatNetworkAddress(address)));
        try {
            // With a null cancel check, nothing here cuts the connect short; a
            // NetworkConnectException carries its failure kind, and any other exception counts as
            // ConnectFailure::Other.
            link.finishOpening(nullptr);
        } catch (const serial::NetworkConnectException& error) {
            const NetworkVerdict verdict = connectVerdict(error.failure(), address, error.what());
            client_.setStep(kConnect, DiagStepStatus::Failed, verdict.stepDetail);
            fail(verdict.summary);
            return false;
        } catch (const std::exception& error) {
            const NetworkVerdict verdict = connectVerdict(serial::ConnectFailure::Other, address, error.what());
            client_.setStep(kConnect, DiagStepStatus::Failed, verdict.stepDetail);
            fail(verdict.summary);
            return false;
        }
        client_.setStep(kConnect, DiagStepStatus::Done, tr("diag.net_connected"));
        return true;
    }

    // Wakes the controller, asks for its build information and its status, and collects what comes
    // back within the answer window (a GRBL answer or a banner ends it early).
    std::string listen(serial::TcpLink& link) {
        client_.setStep(kListen, DiagStepStatus::Running, tr("diag.net_listening"));
        std::string received;
        try {
            // The line end wakes the controller, "$I" asks for build information and "?" for a
            // status report, which needs no line end.
            link.write("\n$I\n?");
            // Polls every pollTick until the answer window has passed.
            const Clock::time_point end = Clock::now() + setup_.timing.answerWindow;
            while (Clock::now() < end) {
                std::this_thread::sleep_for(setup_.timing.pollTick);
                const std::size_t waiting = link.available();
                // Reads at most 4096 bytes per tick, and only what is already waiting.
                if (waiting > 0) received += link.read(std::min<std::size_t>(waiting, 4096));
                // Waiting ends early only once both an "[OPT:" line and a '<' of a status report
                // have been seen.
                if (received.find("[OPT:") != std::string::npos && received.find('<') != std::string::npos) break;
                // Stops after 4096 bytes; the last read may take the total somewhat past that.
                if (received.size() >= 4096) break;
            }
        } catch (const std::exception&) {
            // A peer that closes (a web server after its answer) ends the listening; what came counts.
        }
        // Listening fails only when nothing at all arrived; any bytes count as Done, and identify
        // decides what they were.
        client_.setStep(kListen, received.empty() ? DiagStepStatus::Failed : DiagStepStatus::Done,
                        received.empty() ? tr("diag.net_nothing_received")
                                         : formatNumberMessage("diag.net_bytes_received", static_cast<long>(received.size())));
        return received;
    }

    // Held by reference, so the client must outlive the run.
    CncController& client_;
    const std::string text_;
    const DiagnosisSetup setup_;
};

}  // namespace

// The run object lives only for this call.
void runNetworkDiagnosis(CncController& client, const std::string& address, DiagnosisSetup setup) {
    NetworkDiagnosisRun(client, address, std::move(setup)).run();
}
