// The Studio screen: header, workflow rail, preview with the command tabs, and the device column.
#pragma once

// Drawn by the main layout inside its "Workspace" child while the agreement is accepted.
void drawStudioLayout();

// The modal dialogs of a job and of the probe, drawn by the main layout after the workspace.
void drawStudioDialogs();
