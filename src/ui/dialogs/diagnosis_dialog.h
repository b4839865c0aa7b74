// The serial diagnosis dialog: the progress of each step, the summary with advice, and the button that
// connects to the port and baud rate that answered.
#pragma once

// The connection card's diagnose button: starts a run and asks the dialog to open.
void startSerialDiagnosis();

// Drawn by the main layout every frame while the agreement is accepted.
void drawDiagnosisDialog();
