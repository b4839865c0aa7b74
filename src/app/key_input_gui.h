// The window's key callback: Dear ImGui's, with a quick tap's release held back for one frame.
#pragma once

struct GLFWwindow;

// Installs the callback (after the ImGui backend has installed its own).
void installKeyInput(GLFWwindow* window);
// After each frame: forwards the releases held back; true when there were any (a frame should follow).
bool releaseHeldKeys(GLFWwindow* window);
