// The manual update check dialog, opened by the Studio header's update button.
#pragma once

// Drawn by the main layout every frame, also while the agreement is not yet accepted.
void drawUpdateDialog();
