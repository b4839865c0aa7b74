// Running a macro: its lines filled from the machine state, then sent one at a time through the MDI
// path of the client (the console shows each), stopping at an error, an alarm or a job.
#pragma once

// Fills and starts the macro; a refusal (unknown placeholder, a value not known yet) sends nothing and
// is kept as the message the macro card shows.
void runMacro(int index);
// Every frame: sends the next line once the controller is ready for it.
void advanceMacroRun();
// Whether a macro may start now: connected, ready for a typed command, no job, no macro running.
bool canRunMacro();
