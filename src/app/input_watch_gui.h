// Counts the window's input events, so the frame loop can tell input (drawn at once) from wake-ups by
// the client's worker (drawn at a limited rate).
#pragma once

struct GLFWwindow;

// Wraps the window's key, character, mouse, wheel, focus and pointer-enter callbacks (installed
// before this call) with a counter; each wrapper calls the one it replaced.
void watchInput(GLFWwindow* window);
// Input events seen so far.
unsigned long inputEventCount();
