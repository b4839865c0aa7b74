/*
 * Keeps the configuration dialog's table and status message in step with the controller's
 * transfers and with settings files. A read result replaces the rows and sorts them by id. A write
 * result sets verifyPending and, while the dialog is open and the machine is ready and idle,
 * starts a read that refreshes the table; when that read succeeds, the write's message stays in
 * place of the read message. takeTransferResult runs every frame, so each finished transfer is
 * taken and cleared from the client once. Imports only change edits and add rows, exports use the
 * values as read, and all of it acts on the single ConfigDialog that configDialog returns.
 */
#include "ui/dialogs/config_dialog_state.h"

#include <algorithm>
#include <cstring>

#include "app/i18n.h"
#include "config/setting_value_check.h"
#include "config/settings_file.h"
#include "grbl/cnc_controller.h"

namespace {

// Ascending id order is the table's rule. stable_sort leaves rows with equal ids, such as two read
// entries for one id, in the order they arrived.
void sortRows(std::vector<ConfigRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const ConfigRow& a, const ConfigRow& b) { return a.id < b.id; });
}

void setMessage(ConfigDialog& dialog, const std::string& text, bool isError) {
    dialog.message = text;
    dialog.messageIsError = isError;
}

// A successful read rebuilds every row from the controller's list, so edits and import-added rows
// are dropped. Each new row starts with its edit set from the value read.
void takeReadResult(ConfigDialog& dialog, CncController& client, const ConfigOperation& read, bool dialogOpen) {
    if (read.status == ConfigOpStatus::Succeeded) {
        dialog.rows.clear();
        for (const SettingValue& setting : read.settings) {
            ConfigRow row;
            row.id = setting.id;
            row.readValue = setting.value;
            row.setEdit(setting.value);
            dialog.rows.push_back(row);
        }
        sortRows(dialog.rows);
        // After a write, the message already holds the write's outcome, a failure text included.
        // It is kept, and only filled with the completion text when it was cleared in the
        // meantime.
        if (dialog.verifyPending) {
            if (dialog.message.empty()) dialog.message = tr("config.write_complete");
            dialog.verifyPending = false;
        } else {
            setMessage(dialog, tr("config.read_complete"), false);
        }
        client.clearConfigOperation();
        return;
    }
    // The controller's own error text is shown when it gave one, otherwise the generic failure
    // text. The rows are left as they were.
    setMessage(dialog, read.error.empty() ? tr("config.read_failed") : read.error, true);
    client.clearConfigOperation();
    // The read that checks a write is tried again while the dialog is open.
    if (dialogOpen && dialog.verifyPending && client.isReadyIdle()) client.startConfigRead();
}

// Both a failed and a successful write set verifyPending, so the next successful read keeps this
// message instead of showing the read-complete text. On failure, the controller's error follows
// the failure text on a new line, and the message is marked as an error.
void takeWriteResult(ConfigDialog& dialog, CncController& client, const ConfigOperation& write, bool dialogOpen) {
    const bool failed = write.status == ConfigOpStatus::Failed;
    std::string text = tr(failed ? "config.write_failed" : "config.write_complete");
    if (failed && !write.error.empty()) text += "\n" + write.error;
    setMessage(dialog, text, failed);
    dialog.verifyPending = true;
    client.clearConfigOperation();
    // When the dialog is closed or the machine is not ready and idle, no read starts here.
    // verifyPending then stays set until some later read completes.
    if (dialogOpen && client.isReadyIdle()) client.startConfigRead();
}

}  // namespace

// Copies at most 95 bytes and always ends the buffer with a NUL, so a 200-byte value keeps only
// its first 95 bytes.
void ConfigRow::setEdit(const std::string& value) {
    const std::size_t length = std::min(value.size(), kConfigValueBytes - 1);
    std::memcpy(editBuffer, value.data(), length);
    editBuffer[length] = '\0';
}

// `message` is overwritten with the check's error text whether or not the value passed.
bool rowValid(const ConfigRow& row, std::string* message) {
    std::string error;
    const bool valid = validateSettingValue(row.id, row.edit(), error);
    if (message != nullptr) *message = error;
    return valid;
}

// A row added by an import has an empty readValue, so any non-empty edit counts as a change and is
// offered for writing.
bool rowChanged(const ConfigRow& row) { return row.edit() != row.readValue; }

// The function-local static is built on the first call and lives until the program ends.
ConfigDialog& configDialog() {
    static ConfigDialog dialog;
    return dialog;
}

std::vector<SettingValue> changedValues(const std::vector<ConfigRow>& rows) {
    std::vector<SettingValue> changes;
    for (const ConfigRow& row : rows) {
        if (rowChanged(row)) changes.push_back(SettingValue{row.id, row.edit()});
    }
    return changes;
}

// Returns false at the first changed row that fails the check, and also when nothing changed.
// Unchanged rows are never checked, so an invalid value as read does not block writing other rows.
bool canWriteChanges(const std::vector<ConfigRow>& rows) {
    bool any = false;
    for (const ConfigRow& row : rows) {
        if (!rowChanged(row)) continue;
        if (!rowValid(row)) return false;
        any = true;
    }
    return any;
}

bool anyRowChanged(const std::vector<ConfigRow>& rows) {
    return std::any_of(rows.begin(), rows.end(), [](const ConfigRow& row) { return rowChanged(row); });
}

// Clearing openRequested first makes each request take effect once. When the machine is not ready
// but rows from an earlier read exist, those rows stay on show and no message is set.
void beginConfigDialog(ConfigDialog& dialog, CncController& client) {
    dialog.openRequested = false;
    setMessage(dialog, "", false);
    if (client.isReadyIdle()) {
        client.startConfigRead();
    } else if (dialog.rows.empty()) {
        setMessage(dialog, tr("config.connect_idle_hint"), true);
    }
}

// The snapshot is taken by value, and both handlers call clearConfigOperation, so a finished
// transfer is handled in one frame only.
void takeTransferResult(ConfigDialog& dialog, CncController& client, bool dialogOpen) {
    const ConfigOperation transfer = client.configSnapshot();
    if (transfer.status == ConfigOpStatus::None || transfer.status == ConfigOpStatus::Running) return;
    // Any kind other than Read is handled as a write.
    if (transfer.kind == ConfigOpKind::Read) {
        takeReadResult(dialog, client, transfer, dialogOpen);
    } else {
        takeWriteResult(dialog, client, transfer, dialogOpen);
    }
}

// Both failure cases return before any row is touched.
void importConfigFile(ConfigDialog& dialog, const std::string& path) {
    std::vector<SettingValue> settings;
    std::string error;
    switch (importSettingsFile(path, settings, error)) {
        case SettingsImportResult::OpenFailed: setMessage(dialog, tr("config.import_failed"), true); return;
        case SettingsImportResult::ParseFailed:
            setMessage(dialog, std::string(tr("config.import_failed")) + "\n" + error, true);
            return;
        case SettingsImportResult::Imported: break;
    }
    // An imported id that matches a row overwrites only its edit and keeps readValue, so the row
    // shows as changed when the two differ. An unknown id becomes a new row with an empty
    // readValue.
    for (const SettingValue& setting : settings) {
        const auto row = std::find_if(dialog.rows.begin(), dialog.rows.end(),
                                      [&](const ConfigRow& r) { return r.id == setting.id; });
        if (row != dialog.rows.end()) {
            row->setEdit(setting.value);
        } else {
            ConfigRow added;
            added.id = setting.id;
            added.setEdit(setting.value);
            dialog.rows.push_back(added);
        }
    }
    sortRows(dialog.rows);
    setMessage(dialog, tr("config.import_ready"), false);
}

// Rows with an empty readValue are skipped, which covers import-added rows and settings read with
// an empty value.
void exportConfigFile(ConfigDialog& dialog, const std::string& path) {
    std::vector<SettingValue> values;
    for (const ConfigRow& row : dialog.rows) {
        if (!row.readValue.empty()) values.push_back(SettingValue{row.id, row.readValue});
    }
    const bool written = exportSettingsFile(path, values);
    setMessage(dialog, tr(written ? "config.export_success" : "config.export_failed"), !written);
}
