// Open and save dialogs for the immediate-mode interface: the desktop's own chooser through the portal,
// else the in-app browser. A request returns at once; its answer is taken in a later frame.
#pragma once

#include <optional>
#include <string>

#include "ui/file_dialog/file_request.h"

// Starts the dialog: the desktop portal's on a worker thread, or the in-app browser when no portal
// answers. Returns false, and does nothing, while another request is being answered.
bool requestFile(const FileRequest& request);
// The answer to the request of this purpose, once: the UTF-8 path, or "" when cancelled.
std::optional<std::string> takeChosenFile(FilePurpose purpose);
// A request is being answered (the desktop's dialog or the in-app browser is showing).
bool fileDialogBusy();
// Draws the in-app browser and the overwrite question while they show. Call it every frame in the main
// layout's dialog list and, before EndPopup, inside every modal popup that requests files (the machine
// configuration dialog): only the call at the popup level the request was made from draws.
void drawFileBrowser();
