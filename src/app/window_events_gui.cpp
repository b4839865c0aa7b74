/*
 * Waits for window events between frames, handling at once those Xlib has already queued.
 */
#include "app/window_events_gui.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

bool waitForWindowEvents(double seconds) {
    if (seconds <= 0.0) {
        glfwPollEvents();
        return false;
    }
    Display* display = glfwGetX11Display();
    if (display != nullptr && XEventsQueued(display, QueuedAlready) > 0) {
        glfwPollEvents();
        return true;
    }
    const double start = glfwGetTime();
    glfwWaitEventsTimeout(seconds);
    // True when the wait returned more than a millisecond before its timeout, which is taken to
    // mean events ended it.
    return glfwGetTime() - start < seconds - 0.001;
}
