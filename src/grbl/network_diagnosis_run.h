// The worker of one diagnosis run for a network address: name lookup, connect, listen, identify.
#pragma once

#include <string>

#include "grbl/serial_diagnosis_state.h"

class CncController;

// Runs the four steps on the calling thread, reporting through the client's setStep and ending with
// its finishDiagnosis. Uses its own connection; never the client's link or state lock.
void runNetworkDiagnosis(CncController& client, const std::string& address, DiagnosisSetup setup);
