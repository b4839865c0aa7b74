// The in-app open and save dialog, drawn with the kit where the desktop's own chooser is not available.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>

#include "ui/file_dialog/file_request.h"
#include "ui/file_dialog/folder_listing.h"

struct FileBrowser {
    bool open = false;           // showing, or about to be
    bool openRequested = false;  // the popup opens in the next draw
    ImGuiID popupId = 0;         // once opened
    FileRequest request;
    std::string folder;  // the folder listed
    FolderListing listing;
    int filterIndex = 0;
    int selected = -1;  // index into listing.entries
    char pathField[4096] = {};
    char nameField[1024] = {};  // save only
    std::string error;          // shown under the list until the next successful step
    std::string overwritePath;  // the existing file the overwrite question is about
    bool overwriteRequested = false;
};

// Starts the browser in the folder (falling back to its nearest existing parent) for the request.
void openFileBrowser(FileBrowser& browser, const FileRequest& request, const std::string& startFolder);
// Draws the modal while it is open; in the frame the user decides, the chosen path ("" when cancelled).
// It never changes the working directory.
std::optional<std::string> drawFileBrowserModal(FileBrowser& browser);
