// The Studio screen's UI-only values: splitter, following, laser test, jog presets, workflow marks and
// the dialogs it asks for. Nothing here is saved between runs.
#pragma once

#include <array>

#include "machine/jog_settings.h"
#include "ui/studio/studio_rules.h"

struct StudioState {
    float centreSplitRatio = 0.56f;  // preview height as a share of the centre column
    bool followQueue = true;         // the command queue follows the last sent line
    int lastSentCount = 0;           // sent lines seen in the previous frame
    bool consoleAutoScroll = true;   // the console sticks to its bottom
    int laserPower = 10;             // 0 to 1000
    bool laserConfirmed = false;     // the laser safety question was answered once in this run
    JogSettings jog;
    WorkflowMarks marks;

    bool preflightRequested = false;    // the start reminder opens in the next frame
    bool probeDialogRequested = false;  // the probe dialog opens in the next frame
    bool dryRunSeen = false;            // a dry run was seen running; its result dialog opens when it ends
    bool dryRunDialogRequested = false;
    bool compatibilityDialogRequested = false;
    bool resumeDialogRequested = false;
    bool toolChangeSettingsRequested = false;
    bool heightMapDialogRequested = false;
    bool probingDialogRequested = false;  // corner and centre probing
    bool consoleTabRequested = false;  // the console tab is brought forward in the next frame (a failed --connect)
    int rezeroLine = -1;  // a tool change before this line (0-based) re-zeroes Z on the plate, after the operator
    int queueJumpLine = -1;             // the queue scrolls to this line (0-based) in the next frame
    std::array<char, 160> networkAddress{};  // the host:port typed in the port list
    const char* networkProblem = "";         // translation key of why it was refused, "" when none
};

StudioState& studioState();
