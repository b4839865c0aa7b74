/*
 * Builds the options dictionary for the desktop portal's OpenFile and SaveFile calls and parses
 * the body of its Response signal, using sd-bus container calls. Each writer opens and closes its
 * containers in pairs, so a helper that succeeds leaves the message at the nesting depth it found
 * it in; one that fails returns false part way and leaves the message half built. Filters nest as
 * option entry, variant, array of filters, and each filter as a struct of a name and an array of
 * (kind, pattern) rows. The reader walks the results dictionary entry by entry, keeps only the
 * uris value and skips every other one.
 */
#include "ui/file_dialog/portal_message.h"

#include <systemd/sd-bus.h>

#include <cstring>

namespace {

// Writes one filter as the struct (name, rows). Each row's kind is 0, which the portal reads as a
// glob pattern. "*.*" becomes "*" so that files without a dot still match in the all-files row.
bool appendFilter(sd_bus_message* m, const FileFilter& filter) {
    if (sd_bus_message_open_container(m, 'r', "sa(us)") < 0) return false;
    if (sd_bus_message_append(m, "s", filter.name.c_str()) < 0) return false;
    if (sd_bus_message_open_container(m, 'a', "(us)") < 0) return false;
    for (const std::string& pattern : filter.patterns) {
        const std::string glob = pattern == "*.*" ? "*" : pattern;
        if (sd_bus_message_append(m, "(us)", 0u, glob.c_str()) < 0) return false;
    }
    // The first close ends the rows array and the second ends the filter struct.
    return sd_bus_message_close_container(m) >= 0 && sd_bus_message_close_container(m) >= 0;
}

// Opens one a{sv} entry: the dict-entry container, its string key and a variant of the given
// signature. The caller then writes the value, and closeOption closes both containers.
bool openOption(sd_bus_message* m, const char* key, const char* signature) {
    return sd_bus_message_open_container(m, 'e', "sv") >= 0 && sd_bus_message_append(m, "s", key) >= 0 &&
           sd_bus_message_open_container(m, 'v', signature) >= 0;
}

bool closeOption(sd_bus_message* m) {
    return sd_bus_message_close_container(m) >= 0 && sd_bus_message_close_container(m) >= 0;
}

// Writes two entries: filters, with every row in order, then current_filter, which repeats the
// first row so the dialog starts on it. front() requires a non-empty list, and
// appendChooserOptions calls this only when there are filters.
bool appendFilters(sd_bus_message* m, const std::vector<FileFilter>& filters) {
    if (!openOption(m, "filters", "a(sa(us))") || sd_bus_message_open_container(m, 'a', "(sa(us))") < 0) {
        return false;
    }
    for (const FileFilter& filter : filters) {
        if (!appendFilter(m, filter)) return false;
    }
    // Closes the array of filters, then the variant and entry of the filters option.
    if (sd_bus_message_close_container(m) < 0 || !closeOption(m)) return false;
    return openOption(m, "current_filter", "(sa(us))") && appendFilter(m, filters.front()) && closeOption(m);
}

// The portal takes folders as NUL-terminated bytes.
bool appendFolder(sd_bus_message* m, const std::string& folder) {
    // size() + 1 sends the terminating NUL from c_str() as well, so "/home" goes out as six bytes.
    return openOption(m, "current_folder", "ay") &&
           sd_bus_message_append_array(m, 'y', folder.c_str(), folder.size() + 1) >= 0 && closeOption(m);
}

// Appends the strings of a uris value to uris. A variant of any type other than "as" is skipped
// whole, counts as success and leaves uris unchanged. An "as" variant whose inner array cannot be
// entered fails.
bool readUris(sd_bus_message* m, std::vector<std::string>& uris) {
    if (sd_bus_message_enter_container(m, 'v', "as") <= 0) return sd_bus_message_skip(m, "v") >= 0;
    if (sd_bus_message_enter_container(m, 'a', "s") <= 0) return false;
    const char* uri = nullptr;
    int r = 0;
    while ((r = sd_bus_message_read(m, "s", &uri)) > 0) uris.emplace_back(uri);
    // sd_bus_message_read returns 0 at the end of the array, so only a clean end succeeds. The two
    // exits leave the array and then the variant.
    return r == 0 && sd_bus_message_exit_container(m) >= 0 && sd_bus_message_exit_container(m) >= 0;
}

}  // namespace

// Writes the whole a{sv} argument. handle_token lets the caller know the Request object path
// before the answer arrives, and modal is always true. Filters go in only when the request has
// some. current_name and current_folder go in only when saving, and an empty folder sends no
// current_folder entry at all.
bool appendChooserOptions(sd_bus_message* m, const FileRequest& request, const std::string& handleToken,
                          const std::string& currentFolder) {
    if (sd_bus_message_open_container(m, 'a', "{sv}") < 0) return false;
    if (sd_bus_message_append(m, "{sv}", "handle_token", "s", handleToken.c_str()) < 0) return false;
    // sd-bus reads a "b" argument as an int, hence 1.
    if (sd_bus_message_append(m, "{sv}", "modal", "b", 1) < 0) return false;
    if (!request.filters.empty() && !appendFilters(m, request.filters)) return false;
    if (request.save) {
        if (sd_bus_message_append(m, "{sv}", "current_name", "s", request.suggestedName.c_str()) < 0)
            return false;
        if (!currentFolder.empty() && !appendFolder(m, currentFolder)) return false;
    }
    return sd_bus_message_close_container(m) >= 0;
}

// Reads the response code first, then each entry of the results dictionary. Only the uris key is
// parsed; every other value is skipped by its own signature. A failed read returns false with
// response partly filled. The loop ends cleanly only when enter_container returns 0 at the end of
// the array.
bool readPortalResponse(sd_bus_message* m, PortalResponse& response) {
    if (sd_bus_message_read(m, "u", &response.code) <= 0) return false;
    if (sd_bus_message_enter_container(m, 'a', "{sv}") <= 0) return false;
    int r = 0;
    while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read(m, "s", &key) <= 0) return false;
        const bool read =
            std::strcmp(key, "uris") == 0 ? readUris(m, response.uris) : sd_bus_message_skip(m, "v") >= 0;
        if (!read || sd_bus_message_exit_container(m) < 0) return false;
    }
    return r == 0 && sd_bus_message_exit_container(m) >= 0;
}
