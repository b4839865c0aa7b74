// Whether the frame just drawn shows something that moves and so needs the next frame soon.
#pragma once

// Asks for frames at the display's rate for a moment (an animation of a view, for example).
void requestAnimationFrames();

// Pulses, a held or dragged item, a hover or popup change, a running job or machine operation, or an
// explicit request since the last call. A text field's blinking cursor is left to the heartbeat.
bool frameWantsMore();
