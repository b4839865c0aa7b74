/*
 * Carries out the in-app browser's user steps on a FileBrowser: listing a folder, changing the
 * filter row, selecting or activating an entry, going to a typed path and accepting. Every step
 * that could end the dialog passes through choose, which splits on request.save. Opening checks
 * the path and may retry it with the default extension. Saving adds the extension and raises the
 * overwrite question when the file exists. A folder reached by any route is listed through
 * browseTo instead of being chosen, and problems are reported in browser.error, which browseTo
 * clears on success.
 */
#include "ui/file_dialog/file_browser_actions.h"

#include <cstdio>

#include "app/i18n.h"
#include "ui/file_dialog/chosen_path.h"

namespace {

// snprintf cuts text to size - 1 bytes and always NUL-terminates, so an over-long path is
// truncated in the fixed field instead of overrunning it.
void setField(char* field, std::size_t size, const std::string& text) {
    std::snprintf(field, size, "%s", text.c_str());
}

// Joins the folder and the entry name without a doubled slash at the root: folder "/" and name
// "etc" give "/etc", folder "/home" and name "a" give "/home/a". The index must already be valid.
std::string entryPath(const FileBrowser& browser, int index) {
    const std::string& name = browser.listing.entries[static_cast<std::size_t>(index)].name;
    return browser.folder == "/" ? "/" + name : browser.folder + "/" + name;
}

bool validEntry(const FileBrowser& browser, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < browser.listing.entries.size();
}

// A missing path is retried with the default extension, but only when that variant exists and is a
// file. Otherwise the path is checked as typed, so the error names what the user typed.
std::optional<std::string> chooseForOpen(FileBrowser& browser, std::string path) {
    if (!pathExists(path)) {
        const std::string withExtension = withDefaultExtension(path, browser.request.defaultExtension);
        if (pathExists(withExtension) && !isFolder(withExtension)) path = withExtension;
    }
    switch (checkOpenPath(path)) {
        case PathCheck::Ok:
            return path;
        case PathCheck::IsFolder:
            // A folder is entered rather than chosen; browseTo reports a listing failure in the
            // error.
            browseTo(browser, path);
            return std::nullopt;
        case PathCheck::FileMissing:
            browser.error = formatMessage("file_dialog.file_missing", path);
            break;
        // Every other check result is reported against the parent folder of the path.
        default:
            browser.error = formatMessage("file_dialog.folder_missing", parentFolder(path));
            break;
    }
    return std::nullopt;
}

// Saving asks before replacing a file; the answer comes through the overwrite question.
std::optional<std::string> chooseForSave(FileBrowser& browser, const std::string& typed) {
    const std::string path = withDefaultExtension(typed, browser.request.defaultExtension);
    switch (checkSavePath(path)) {
        case PathCheck::Ok:
            // An existing file does not end the dialog. The path is stored and overwriteRequested
            // is set so the drawing code opens the question, and nullopt is returned until the
            // user answers. The error is cleared first so an old message does not show under the
            // question.
            if (!pathExists(path)) return path;
            browser.error.clear();
            browser.overwritePath = path;
            browser.overwriteRequested = true;
            return std::nullopt;
        case PathCheck::IsFolder:
            // The name field is emptied only when the folder was actually listed, so a failed
            // listing keeps what the user typed.
            if (browseTo(browser, path)) browser.nameField[0] = '\0';
            return std::nullopt;
        case PathCheck::NameMissing:
            browser.error = tr("file_dialog.name_missing");
            break;
        default:
            browser.error = formatMessage("file_dialog.folder_missing", parentFolder(path));
            break;
    }
    return std::nullopt;
}

std::optional<std::string> choose(FileBrowser& browser, const std::string& path) {
    return browser.request.save ? chooseForSave(browser, path) : chooseForOpen(browser, path);
}

}  // namespace

// filterIndex must index an existing filter row. The error tells a folder that exists but cannot
// be read apart from one that does not exist.
bool browseTo(FileBrowser& browser, const std::string& folder) {
    FolderListing listing =
        listFolder(folder, browser.request.filters[static_cast<std::size_t>(browser.filterIndex)]);
    if (!listing.readable) {
        browser.error = formatMessage(
            isFolder(folder) ? "file_dialog.folder_unreadable" : "file_dialog.folder_missing", folder);
        return false;
    }
    browser.folder = folder;
    browser.listing = std::move(listing);
    // Indices into the old entries would point at the wrong rows, so the selection is dropped.
    browser.selected = -1;
    browser.error.clear();
    setField(browser.pathField, sizeof browser.pathField, folder);
    return true;
}

void browseUp(FileBrowser& browser) {
    browseTo(browser, parentFolder(browser.folder));
}

// Relists the current folder so the entries follow the new filter row.
void changeFilter(FileBrowser& browser, int filterIndex) {
    browser.filterIndex = filterIndex;
    browseTo(browser, browser.folder);
}

void selectEntry(FileBrowser& browser, int index) {
    if (!validEntry(browser, index)) return;
    browser.selected = index;
    const FolderEntry& entry = browser.listing.entries[static_cast<std::size_t>(index)];
    // Only a file's name fills the name field when saving. A clicked folder is just selected, so a
    // later accept with an empty name enters it.
    if (browser.request.save && !entry.folder)
        setField(browser.nameField, sizeof browser.nameField, entry.name);
}

std::optional<std::string> activateEntry(FileBrowser& browser, int index) {
    if (!validEntry(browser, index)) return std::nullopt;
    const std::string path = entryPath(browser, index);
    if (browser.listing.entries[static_cast<std::size_t>(index)].folder) {
        browseTo(browser, path);
        return std::nullopt;
    }
    return choose(browser, path);
}

// The field text is resolved with the current folder by resolveTypedPath before it is tested.
std::optional<std::string> goToTypedPath(FileBrowser& browser) {
    const std::string path = resolveTypedPath(browser.folder, browser.pathField);
    if (isFolder(path)) {
        browseTo(browser, path);
        return std::nullopt;
    }
    return choose(browser, path);
}

// When saving, an empty name with a selected folder enters that folder, an empty name without one
// sets the error, and any name is resolved with the current folder and saved to. When opening, a
// selected entry wins over the path field. For example, with "docs" selected and the name field
// empty, Save lists "docs".
std::optional<std::string> acceptBrowser(FileBrowser& browser) {
    const bool folderSelected = validEntry(browser, browser.selected) &&
                                browser.listing.entries[static_cast<std::size_t>(browser.selected)].folder;
    if (browser.request.save) {
        if (browser.nameField[0] == '\0' && folderSelected) return activateEntry(browser, browser.selected);
        if (browser.nameField[0] == '\0') {
            browser.error = tr("file_dialog.name_missing");
            return std::nullopt;
        }
        return chooseForSave(browser, resolveTypedPath(browser.folder, browser.nameField));
    }
    if (validEntry(browser, browser.selected)) return activateEntry(browser, browser.selected);
    return goToTypedPath(browser);
}
