// The D-Bus message parts of the desktop portal's file chooser: the call's options and the Response signal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/file_dialog/file_request.h"

typedef struct sd_bus_message sd_bus_message;

// Appends the a{sv} options of OpenFile or SaveFile: handle_token, modal, filters (glob rows; "*.*" is
// sent as "*"), current_filter (the first row) and, for saving, current_name and current_folder.
// Returns false when the message could not be built.
bool appendChooserOptions(sd_bus_message* message, const FileRequest& request, const std::string& handleToken,
                          const std::string& currentFolder);

struct PortalResponse {
    std::uint32_t code = 2;  // 0 chosen, 1 cancelled by the user, 2 ended otherwise
    std::vector<std::string> uris;
};

// Reads the (u a{sv}) body of a Request's Response signal; false when it has another shape.
bool readPortalResponse(sd_bus_message* message, PortalResponse& response);
