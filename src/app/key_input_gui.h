// The window's key and focus callbacks: Dear ImGui's, with a quick tap's release held back for one frame
// and the focus noted for the keyboard jog.
#pragma once

struct GLFWwindow;

// Installs the callbacks (after the ImGui backend has installed its own) and the gamepad source.
void installKeyInput(GLFWwindow* window);
// After each frame: forwards the releases held back; true when there were any (a frame should follow).
bool releaseHeldKeys(GLFWwindow* window);
