// The machine configuration dialog's state and the rules that change it, apart from its drawing:
// the table rows, the transfer results, and import and export.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/settings_text.h"

class CncController;

// The value cell's buffer, its terminating NUL included: at most 95 bytes of text.
constexpr std::size_t kConfigValueBytes = 96;

struct ConfigRow {
    std::int32_t id = 0;
    std::string readValue;  // as last read from the controller; empty for a row an import added
    char editBuffer[kConfigValueBytes] = {};

    std::string edit() const { return editBuffer; }
    void setEdit(const std::string& value);  // cut to 95 bytes
};

// The row's edit passes the value check; `message` (if given) gets the check's message.
bool rowValid(const ConfigRow& row, std::string* message = nullptr);
// The edit differs byte for byte from the value as read.
bool rowChanged(const ConfigRow& row);

struct ConfigDialog {
    bool openRequested = false;
    std::vector<ConfigRow> rows;  // ascending by id; kept when the dialog closes
    std::string message;          // the status under the table; empty for none
    bool messageIsError = false;
    bool verifyPending = false;  // a write ended and the read that checks it has not completed yet
    std::vector<SettingValue> pendingWrites;  // the changes captured when Write was pressed
    bool closeAfterDiscard = false;           // the discard question was confirmed: close at the end of the frame
};

// The one dialog of the run (UI thread).
ConfigDialog& configDialog();

// The edits of every changed row, in row order.
std::vector<SettingValue> changedValues(const std::vector<ConfigRow>& rows);
// Write is offered when something changed and every changed row is valid.
bool canWriteChanges(const std::vector<ConfigRow>& rows);
bool anyRowChanged(const std::vector<ConfigRow>& rows);

// The dialog was asked to open: clears the message; starts a read when the machine is ready, else
// shows the idle hint while the table is empty.
void beginConfigDialog(ConfigDialog& dialog, CncController& client);

// Takes a finished transfer from the client (every frame, open or not): a read fills the table, a
// write leads to the read that checks it while the dialog is open. Running or no transfer: nothing.
void takeTransferResult(ConfigDialog& dialog, CncController& client, bool dialogOpen);

// Reads a configuration file into the edits (new ids become rows); a file that does not open or
// parse changes no row and says why in the message.
void importConfigFile(ConfigDialog& dialog, const std::string& path);
// Writes the values as last read (not the edits, not imported rows) to the file.
void exportConfigFile(ConfigDialog& dialog, const std::string& path);
