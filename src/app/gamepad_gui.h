// The first plugged-in game controller through the window system's gamepad mappings.
#pragma once

#include "machine/gamepad_jog.h"

// Polled every frame: pads plugged in or out while running are seen at once; not connected when none is.
GamepadState readFirstGamepad();
