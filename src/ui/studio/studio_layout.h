// The Studio screen: header, workflow rail, preview with the command tabs, and the device column.
#pragma once

// Drawn by the main layout inside its "Workspace" child while the agreement is accepted.
void drawStudioLayout();

// The modal dialogs drawn by the main layout after the workspace, in this order: serial diagnosis,
// Z probe, start preflight, update, job completion.
void drawStudioDialogs();
