// The machine configuration dialog: the controller's "$" settings in an editable table.
#pragma once

// The device card's configuration button: the dialog opens in the next frame and reads the settings.
void openConfigDialog();

// Drawn every frame at the end of the Studio layout, open or not (finished transfers are taken then).
void drawConfigDialog();
