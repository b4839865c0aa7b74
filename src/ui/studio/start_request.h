// What a start asked for on its command line, and files handed over by later starts: carried out
// through the same actions as the Connect and Open buttons, once the window is up and consent is given.
#pragma once

#include <optional>
#include <string>

class InstanceChannel;

struct StartRequest {
    std::optional<std::string> port;  // a device path, as the connect action opens it
    std::optional<std::string> file;  // an absolute path
};

// Keeps the request for the first frame that shows the Studio.
void setStartRequest(StartRequest request);
// Where files handed over by later starts arrive; nullptr when this window does not listen.
void setInstanceChannel(InstanceChannel* channel);
// Once per frame while the Studio shows: the start request once, then each handed-over file.
void carryOutStartRequests();
// True once after a later start handed a file over: the window should come to the front.
bool takeHandOverArrival();
