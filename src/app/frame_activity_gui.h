// Whether the frame just drawn shows something that moves and so needs the next frame soon.
#pragma once

// Asks for frames at the display's rate for a moment (an animation of a view, for example).
void requestAnimationFrames();

// Pulses, a held or dragged item, a hover or popup change, or an explicit request since the last call.
// A running job or a moving machine draws through the client's change notices (at a limited rate), a
// text field's blinking cursor through the heartbeat.
bool frameWantsMore();
