// The diagnosis fields of the client: starting a run, its snapshot, and the worker's two reporters.
#include "grbl/cnc_controller.h"

#include "app/i18n.h"
#include "grbl/network_diagnosis_run.h"
#include "grbl/serial_diagnosis_run.h"
#include "serial/network_address.h"

// Ignored while a run is in progress. The fields are reset under diagMutex, the titles are chosen
// by whether the target is a network address, and the worker is started with a copy of diagSetup
// taken now.
void CncController::startDiagnosis(const std::string& target) {
    std::lock_guard<std::mutex> lock(diagMutex);
    if (diagRunning) return;
    // The last run has finished its work; its thread only has to end.
    if (diagThread.joinable()) diagThread.join();
    diagFinished = false;
    diagSuccess = false;
    diagSummary.clear();
    diagPort.clear();
    diagBaud = 0;
    const bool network = serial::isNetworkAddress(target);
    diagTarget = network ? target : "";
    const char* const serialTitles[4] = {"diag.step_scan_ports", "diag.step_check_driver", "diag.step_test_port",
                                         "diag.step_handshake"};
    const char* const networkTitles[4] = {"diag.step_look_up", "diag.step_connect", "diag.step_listen",
                                          "diag.step_identify"};
    const char* const* titles = network ? networkTitles : serialTitles;
    // Uses the same four-title order as the worker's step indexes. Details start empty so no text
    // from the last run remains.
    for (std::size_t i = 0; i < diagSteps.size(); ++i) diagSteps[i] = DiagStep{DiagStepStatus::Pending, tr(titles[i]), "", ""};
    diagRunning = true;
    if (network) diagThread = std::thread(runNetworkDiagnosis, std::ref(*this), target, diagSetup);
    else diagThread = std::thread(runSerialDiagnosis, std::ref(*this), diagSetup);
}

// Taken as one copy under diagMutex, so the reader never sees a mix of two updates from the worker
// thread.
DiagnosisSnapshot CncController::diagnosisSnapshot() const {
    std::lock_guard<std::mutex> lock(diagMutex);
    DiagnosisSnapshot snapshot;
    snapshot.running = diagRunning;
    snapshot.finished = diagFinished;
    snapshot.success = diagSuccess;
    snapshot.summary = diagSummary;
    snapshot.port = diagPort;
    snapshot.baud = diagBaud;
    snapshot.target = diagTarget;
    snapshot.steps = diagSteps;
    return snapshot;
}

void CncController::setDiagnosisSetup(const DiagnosisSetup& setup) {
    std::lock_guard<std::mutex> lock(diagMutex);
    diagSetup = setup;
}

// An index outside diagSteps is ignored. The detail is always replaced, but an empty extra keeps
// the previous second line.
void CncController::setStep(int index, DiagStepStatus status, const std::string& detail, const std::string& extra) {
    std::lock_guard<std::mutex> lock(diagMutex);
    if (index < 0 || index >= static_cast<int>(diagSteps.size())) return;
    DiagStep& step = diagSteps[static_cast<std::size_t>(index)];
    step.status = status;
    step.detail = detail;
    if (!extra.empty()) step.extra = extra;
}

// Port and baud are passed as "" and 0 on failure. They name the answering port only when success
// is true.
void CncController::finishDiagnosis(bool success, const std::string& summary, const std::string& port, int baud) {
    std::lock_guard<std::mutex> lock(diagMutex);
    diagRunning = false;
    diagFinished = true;
    diagSuccess = success;
    diagSummary = summary;
    diagPort = port;
    diagBaud = baud;
}
