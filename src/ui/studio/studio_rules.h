// What the Studio screen shows and allows, computed without drawing: state colours and labels, the
// workflow marks, the preparation count and the preflight reminder's missing items.
#pragma once

#include <ctime>
#include <string>
#include <vector>

enum class StateColour { Red, Blue, Amber, Green, Grey };

// The dot colour of a state; Grey while disconnected or for states without a colour of their own.
StateColour stateColourOf(const std::string& stateText, bool connected);
// The translated state word ("Idle" -> tr("minimal.status_idle_value")); unknown states whole.
std::string stateLabelOf(const std::string& stateText);

// "Not responding since 14:03:27" in the current language, the time local.
std::string notRespondingLabel(std::time_t since);

// The job's progress counts the lines the controller has confirmed: "12.5% (25 / 200)"; 0.0% (0 / 0)
// without a program.
std::string progressOverlay(int confirmed, int total);
float progressFraction(int confirmed, int total);
// The progress bar's tooltip: the lines confirmed and, when more went out, the lines sent.
std::string progressDetail(int confirmed, int sent, int total);
// "%02lld:%02lld:%02lld" of the whole seconds; negative values as 0.
std::string durationText(double seconds);
// The text after the last "/" or "\" of a path.
std::string fileNameOf(const std::string& path);

// Steps 3 and 4 of the workflow: which axes got a work zero in this connection.
struct WorkflowMarks {
    bool xZeroed = false;
    bool yZeroed = false;
    bool zZeroed = false;
    bool zProbed = false;  // the Z zero in force came from a probe (a corner probe, a tool change's re-zero)
};
// A zero set by hand: marks X for "X", Y for "Y", Z for "Z", X and Y for "XY", all three for "ALL"; a Z
// set by hand replaces a probed one.
void markZeroed(WorkflowMarks& marks, const std::string& axes);
// A zero a probing routine set: the same axes, and a Z among them counts as probed.
void markProbed(WorkflowMarks& marks, const std::string& axes);

enum class CheckStatus { Pending, Running, Complete, Failed };
struct PreparationChecks {
    CheckStatus xyOrigin = CheckStatus::Pending;
    CheckStatus zProbe = CheckStatus::Pending;
    CheckStatus frame = CheckStatus::Pending;
    int done = 0;  // of 3
};
// What stands for Z probing: the Z probe's notice, a Z zero a probing routine set, or a height map probed
// under the work offset in force. A Z zero set by hand does not count.
struct ZProbeEvidence {
    bool probeNotice = false;
    bool heightMapHere = false;
};
PreparationChecks preparationChecks(const WorkflowMarks& marks, const ZProbeEvidence& z, int frameState);

// The translation keys of the preparation items the start reminder lists as missing.
std::vector<const char*> missingPreflightItems(const WorkflowMarks& marks, const ZProbeEvidence& z, int frameState);
