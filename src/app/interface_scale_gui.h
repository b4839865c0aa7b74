// Keeps the interface scale, the style and the fonts in step with the window, its monitor and the zoom.
#pragma once

struct GLFWwindow;

#include "app/interface_scale.h"

// The size to open the window at on the primary monitor.
OpeningSize openingWindowSize();

// Before the back ends exist: the scale for the window as it opened, the fonts built and the style set at it.
void startInterfaceScale(GLFWwindow* window);

// Before every frame: a new scale (the window resized or maximised, moved to a monitor of another
// content scale, the zoom changed) sets `uiScale` and the style at once; the fonts are drawn stretched
// until the scale has held for a moment, then rebuilt at it once, so dragging the window edge does not
// rebuild them for every pixel. Needs the window's OpenGL context current (OpenGL mode).
void followInterfaceScale(GLFWwindow* window, bool softwareMode);
