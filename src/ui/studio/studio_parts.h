// The parts the Studio layout is made of, one file each.
#pragma once

#include "ui/studio/studio_rules.h"

#include <cstddef>
#include <string>
#include <vector>

#include "serial/port_watch.h"
#include "ui/studio/studio_metrics.h"

struct ProgramTool;

void drawStudioHeader(float height);
void drawWorkflowRail(float railHeight);
void drawPreviewCard(float height);
void drawCentreSplitter(const StudioMetrics& metrics);
void drawCommandTabs(float height);
void drawDeviceCard(float height);
void drawJogCard(float height);
void drawPreparationCard(float height);

// Overrides, dry run and resume, in the command queue tab.
void drawOverrideRow();
void drawCheckFileButton();
void drawResumeButton();
// Opens the resume dialog at a line (0-based).
void requestResumeDialog(int lineIndex);

// The zoom setting in the header's language menu.
void drawZoomChoice();

// Tabs of the command card.
void drawCommandQueueTab();
void drawConsoleTab();
void drawMdiLine();

// The port of the last successful connection (connected_port.cpp): watched for by its identity after it
// vanished; rememberConnectedPort also makes it the preferred and the saved last used port.
PortWatch& connectedPortWatch();
void rememberConnectedPort(const std::string& path);
// After each refresh of the port list while disconnected (`shownBefore`: the port the box showed before
// it): the box keeps showing the port of the machine last connected while it is away, and selects the
// port it comes back as, found by its identity.
void followConnectedPort(const std::string& shownBefore);

// Workflow pieces.
// What the Connect button does: connects to the selected port at the selected baud rate.
bool connectToSelectedPort();  // false when the port could not be opened (the console says why)
void stepHeader(int number, const char* title, bool done);
void zeroAction(const char* axes);
// The probe panel of step 4; true when its Z-zero button was clicked in this frame.
bool drawProbePanel(bool enabled, bool withZeroButton);
// What the Start button does: the reminder when checks are missing and it is switched on, else start.
void startButtonAction();

// Dialogs.
void drawProbeDialog();
void drawPreflightDialog();
void drawJobCompletionDialog();
void drawDryRunDialog();
// The compatibility list of the loaded program: its button (shown while it has findings) and dialog.
bool programHasCompatibilityFindings();
void drawCompatibilityButton();
void drawCompatibilityDialog();
void drawResumeDialog();
void drawInterruptedJobDialog();
void drawToolChangeDialog();
void drawProgramStopDialog();
void drawToolChangeSettingsDialog();
void requestToolChangeSettingsDialog();
void drawHeightMapDialog();
void requestHeightMapDialog();
// The 3D view's height map button: opens the dialog, and says when jobs follow a map, or that the map
// was probed under another work offset than the one in force.
void drawHeightMapButton();
// What counts as Z probing on the preparation card and in the start reminder.
ZProbeEvidence zProbeEvidence();
// The corner and hole/boss centre probing dialog, and its button beside the height map's.
void drawProbingDialog();
void drawProbingButton();

// The file card's tool row: the program's tools (a list to open) and the tool change settings.
void drawToolRow();
// The tool changes of the loaded program (its tool list's length).
std::size_t programToolChangeCount();
// The loaded program's tool list, found again only when another program is loaded.
const std::vector<ProgramTool>& programToolList();
// The text cut to `width` at a character boundary, with an ellipsis when anything was cut.
std::string fittedText(const std::string& text, float width);
// The optional stop (M1) switch of the command queue's header.
void drawOptionalStopSwitch();
