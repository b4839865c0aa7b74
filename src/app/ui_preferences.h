// The UI preferences file: the start button's preflight reminder, the last port, whether the 3D view colours
// the toolpath by tool, and the interface zoom.
#pragma once

#include <string>

struct UiPreferences {
    bool preflightWarning = true;  // key "start_preflight_warning"
    std::string lastPort;          // key "last_port": the device path of the last successful connection
    bool colourByTool = false;     // key "colour_by_tool"
    int zoomPercent = 100;         // key "interface_zoom": 80 to 200, written only when not 100
    // Resume from a line: the wait after starting the spindle (key "resume_spin_up_seconds", 0 to 120,
    // written only when not 4) and the plunge feed when the program has none (key "resume_plunge_feed",
    // mm/min, 0: none set, written only when set).
    double resumeSpinUpSeconds = 4.0;
    double resumePlungeFeed = 0.0;
};

UiPreferences& uiPreferences();  // the application-wide preferences (UI thread)

// Reads the file once per run into uiPreferences(); later calls do nothing.
void loadUiPreferences();
// Rewrites the file from uiPreferences().
void saveUiPreferences();

UiPreferences readUiPreferences(const std::string& path);
void writeUiPreferences(const std::string& path, const UiPreferences& preferences);
