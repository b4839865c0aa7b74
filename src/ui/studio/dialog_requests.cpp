// Requests for the dialogs of the machine configuration and the serial diagnosis.
void openConfigDialog() {}

void startSerialDiagnosis() {}
