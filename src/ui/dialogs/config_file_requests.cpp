/*
 * Tracks one waiting path request for each kind, import and export, between the file chooser and
 * the configuration dialog. request marks the kind's slot as waiting and asks the chooser. take
 * first collects any answer from the chooser: an empty answer cancels the request, and a path is
 * stored through deliverConfigPath. It then hands out the stored path once. A path delivered for a
 * kind with no waiting request is dropped.
 */
#include "ui/dialogs/config_file_requests.h"

#include "ui/file_dialog/file_dialog.h"
#include "ui/file_dialog/standard_file_requests.h"

namespace {

struct PathSlot {
    bool requested = false;
    std::optional<std::string> chosen;
};

PathSlot& slot(ConfigFileKind kind) {
    // Index 0 holds Import, index 1 holds Export.
    static PathSlot slots[2];
    return slots[kind == ConfigFileKind::Import ? 0 : 1];
}

FilePurpose purposeOf(ConfigFileKind kind) {
    return kind == ConfigFileKind::Import ? FilePurpose::ImportConfig : FilePurpose::ExportConfig;
}

void request(ConfigFileKind kind) {
    PathSlot& s = slot(kind);
    s.requested = true;
    // Drops a path left from an earlier request, so take returns only what this request chose.
    s.chosen.reset();
    requestFile(configFileRequest(kind));
}

std::optional<std::string> take(ConfigFileKind kind) {
    if (std::optional<std::string> answer = takeChosenFile(purposeOf(kind))) {
        if (answer->empty()) slot(kind).requested = false;  // cancelled
        else deliverConfigPath(kind, std::move(*answer));
    }
    std::optional<std::string> chosen = std::move(slot(kind).chosen);
    slot(kind).chosen.reset();
    return chosen;
}

}  // namespace

FileRequest configFileRequest(ConfigFileKind kind) {
    return kind == ConfigFileKind::Import ? configImportRequest() : configExportRequest();
}

void requestConfigImportPath() { request(ConfigFileKind::Import); }
void requestConfigExportPath() { request(ConfigFileKind::Export); }
std::optional<std::string> takeConfigImportPath() { return take(ConfigFileKind::Import); }
std::optional<std::string> takeConfigExportPath() { return take(ConfigFileKind::Export); }

bool configPathRequested(ConfigFileKind kind) { return slot(kind).requested; }

void deliverConfigPath(ConfigFileKind kind, std::string path) {
    PathSlot& s = slot(kind);
    if (!s.requested) return;
    s.requested = false;
    s.chosen = std::move(path);
}
