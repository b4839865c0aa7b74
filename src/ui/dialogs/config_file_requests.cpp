#include "ui/dialogs/config_file_requests.h"

#include "app/i18n.h"

namespace {

struct PathSlot {
    bool requested = false;
    std::optional<std::string> chosen;
};

PathSlot& slot(ConfigFileKind kind) {
    static PathSlot slots[2];
    return slots[kind == ConfigFileKind::Import ? 0 : 1];
}

void request(ConfigFileKind kind) {
    PathSlot& s = slot(kind);
    s.requested = true;
    s.chosen.reset();
}

std::optional<std::string> take(ConfigFileKind kind) {
    std::optional<std::string> chosen = std::move(slot(kind).chosen);
    slot(kind).chosen.reset();
    return chosen;
}

}  // namespace

ConfigFileRequest configFileRequest(ConfigFileKind kind) {
    ConfigFileRequest request;
    request.defaultExtension = "nc";
    if (kind == ConfigFileKind::Import) {
        request.title = tr("config.import");
        request.filters = {{"GRBL Configuration (*.nc;*.gcode;*.txt)", "*.nc;*.gcode;*.txt"}, {"All Files (*.*)", "*.*"}};
    } else {
        request.save = true;
        request.title = tr("config.export");
        request.filters = {{"GRBL Configuration (*.nc)", "*.nc"},
                           {"G-Code Files (*.gcode;*.txt)", "*.gcode;*.txt"},
                           {"All Files (*.*)", "*.*"}};
        request.suggestedName = "Brovane Control_GRBL_config.nc";
    }
    return request;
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
