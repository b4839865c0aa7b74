// The worker of one serial diagnosis run: scan, driver check, port test and handshake.
#pragma once

#include "grbl/serial_diagnosis_state.h"

class CncController;

// Runs the four steps on the calling thread, reporting through the client's setStep and ending with
// its finishDiagnosis. Uses its own serial port object; never the client's port or state lock.
void runSerialDiagnosis(CncController& client, DiagnosisSetup setup);
