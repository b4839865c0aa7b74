// Dialogs kept within the window: never larger than it, and centred again when it changes size.
#pragma once

#include <imgui.h>

// The largest a dialog may be: the window less S(20) on each side (its tables scroll within that).
ImVec2 dialogRoom();

// Just before a dialog's Begin: its size is kept within dialogRoom(), and in the frame the window changed
// size it is centred again, so a window made smaller while the dialog is open does not leave it off screen.
void keepNextDialogInWindow(ImVec2 minimumSize = ImVec2(0.0f, 0.0f));
