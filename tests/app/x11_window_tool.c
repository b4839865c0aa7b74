/* Test tool: finds a top-level X11 window by its exact title. "find" only looks; "drawn" also needs the
 * window's centre pixel to be painted (not black); "close" asks the window to close the way a window
 * manager does (a WM_DELETE_WINDOW client message). Exit 0 when found, 1 when not, 2 on error. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <string.h>

/* Reads the window's WM_NAME with XGetWMName and compares it with strcmp, so only an exact,
   case-sensitive title counts. A window whose name cannot be read counts as no match. The property
   buffer is freed after the comparison, whether or not it matched. */
static int titleMatches(Display* display, Window window, const char* title) {
    XTextProperty property;
    int matches = 0;
    if (XGetWMName(display, window, &property) && property.value != NULL) {
        matches = strcmp((const char*)property.value, title) == 0;
        XFree(property.value);
    }
    return matches;
}

/* Depth-first search below parent. Each child is tested before its own subtree, and the loop stops
   at the first hit, so among windows sharing a title the first one reached in XQueryTree order
   wins. Returns 0 when nothing matches or when the tree query fails. */
static Window findWindow(Display* display, Window parent, const char* title) {
    Window root, parentOut, *children = NULL;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, parent, &root, &parentOut, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        if (titleMatches(display, children[i], title)) found = children[i];
        else found = findWindow(display, children[i], title);
    }
    /* The child list from XQueryTree is released with XFree. It stays NULL when the query reported
       no children. */
    if (children) XFree(children);
    return found;
}

int main(int argc, char** argv) {
    /* Exactly two arguments are accepted, and the first must be one of the three modes. Anything
       else exits 2, as does a display that cannot be opened. */
    if (argc != 3 || (strcmp(argv[1], "find") != 0 && strcmp(argv[1], "drawn") != 0 &&
                      strcmp(argv[1], "close") != 0)) {
        fprintf(stderr, "usage: %s find|drawn|close TITLE\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) return 2;
    /* The search covers every window below the default screen's root, not only its direct
       children. */
    Window window = findWindow(display, DefaultRootWindow(display), argv[2]);
    if (window == 0) {
        XCloseDisplay(display);
        return 1;
    }
    if (strcmp(argv[1], "drawn") == 0) {
        XWindowAttributes attributes;
        int painted = 0;
        /* Only a viewable window can be read back. An unmapped or hidden window leaves painted at
           0, so the tool exits 1. For a 640x480 window, the sampled pixel is (320, 240). */
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
            XImage* image = XGetImage(display, window, attributes.width / 2, attributes.height / 2, 1, 1,
                                      AllPlanes, ZPixmap);
            if (image != NULL) {
                /* Only the low 24 bits of the pixel are compared, so any higher bits cannot make a
                   black pixel count as painted. */
                painted = (XGetPixel(image, 0, 0) & 0xFFFFFF) != 0;
                XDestroyImage(image);
            }
        }
        XCloseDisplay(display);
        return painted ? 0 : 1;
    }
    /* The message is built as a window manager would send it: type WM_PROTOCOLS, format 32 because
       the data are longs, l[0] holding the WM_DELETE_WINDOW atom and l[1] the time. It is sent to
       the window with no event mask. */
    if (strcmp(argv[1], "close") == 0) {
        XEvent event;
        memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
    }
    /* "find" and "close" both end here with 0; "close" does not wait for the window to go away. */
    XCloseDisplay(display);
    return 0;
}
