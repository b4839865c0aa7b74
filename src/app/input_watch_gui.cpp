/*
 * Puts a counting wrapper in front of each input callback already installed on the window. Every
 * wrapper bumps one shared counter and then forwards to the callback it replaced. The frame loop
 * compares counts taken before and after a wait to tell real input from other wake-ups.
 */
#include "app/input_watch_gui.h"

#include <GLFW/glfw3.h>

namespace {

// Only its change matters to callers, never its absolute value. It is bumped inside the library's
// event polling.
unsigned long events = 0;

// One set serves the whole program, and each watchInput call overwrites it with the callbacks it
// displaces.
struct Previous {
    GLFWkeyfun key = nullptr;
    GLFWcharfun character = nullptr;
    GLFWcursorposfun cursor = nullptr;
    GLFWmousebuttonfun button = nullptr;
    GLFWscrollfun scroll = nullptr;
    GLFWwindowfocusfun focus = nullptr;
    GLFWcursorenterfun enter = nullptr;
} previous;

void onKey(GLFWwindow* w, int key, int scancode, int action, int mods) {
    ++events;
    if (previous.key) previous.key(w, key, scancode, action, mods);
}
void onChar(GLFWwindow* w, unsigned int c) {
    ++events;
    if (previous.character) previous.character(w, c);
}
void onCursor(GLFWwindow* w, double x, double y) {
    ++events;
    if (previous.cursor) previous.cursor(w, x, y);
}
void onButton(GLFWwindow* w, int button, int action, int mods) {
    ++events;
    if (previous.button) previous.button(w, button, action, mods);
}
void onScroll(GLFWwindow* w, double x, double y) {
    ++events;
    if (previous.scroll) previous.scroll(w, x, y);
}
void onFocus(GLFWwindow* w, int focused) {
    ++events;
    if (previous.focus) previous.focus(w, focused);
}
void onEnter(GLFWwindow* w, int entered) {
    ++events;
    if (previous.enter) previous.enter(w, entered);
}

}  // namespace

// Each glfwSet call returns the callback it replaces, and the matching wrapper forwards to that
// one. A callback installed after this call replaces the wrapper, which stops the count for that
// kind of event.
void watchInput(GLFWwindow* window) {
    previous.key = glfwSetKeyCallback(window, onKey);
    previous.character = glfwSetCharCallback(window, onChar);
    previous.cursor = glfwSetCursorPosCallback(window, onCursor);
    previous.button = glfwSetMouseButtonCallback(window, onButton);
    previous.scroll = glfwSetScrollCallback(window, onScroll);
    previous.focus = glfwSetWindowFocusCallback(window, onFocus);
    previous.enter = glfwSetCursorEnterCallback(window, onEnter);
}

unsigned long inputEventCount() { return events; }
