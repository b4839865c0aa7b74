// The in-app browser's steps, apart from drawing: each returns the chosen path when it ends the dialog.
#pragma once

#include <optional>
#include <string>

#include "ui/file_dialog/file_browser.h"

// Lists the folder with the current filter row; an unreadable folder keeps the old listing and sets the
// error.
bool browseTo(FileBrowser& browser, const std::string& folder);
void browseUp(FileBrowser& browser);
void changeFilter(FileBrowser& browser, int filterIndex);
// A click on an entry: selects it; when saving, a file's name goes into the name field.
void selectEntry(FileBrowser& browser, int index);
// A double click: a folder is entered, a file is chosen.
std::optional<std::string> activateEntry(FileBrowser& browser, int index);
// Enter in the path field or its Go button: a folder is listed, a file is chosen (open) or saved to.
std::optional<std::string> goToTypedPath(FileBrowser& browser);
// The Open or Save button: the selected entry (open), else the typed path (open) or the name field (save).
std::optional<std::string> acceptBrowser(FileBrowser& browser);
