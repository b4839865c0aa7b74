/* The time from a key press sent to the X server (XTest) to the first change of the window's pixels
 * where the typed text appears. Usage: key_latency WINDOW_NAME X Y WIDTH HEIGHT COUNT
 * (the region must show the focused text field). Prints each latency and the median in ms. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static unsigned long checksum(XImage* image) {
    unsigned long sum = 1469598103UL;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) sum = (sum ^ XGetPixel(image, x, y)) * 16777619UL;
    return sum;
}

static unsigned long region(Display* display, Window root, int x, int y, int w, int h) {
    XImage* image = XGetImage(display, root, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    if (image == NULL) return 0;
    unsigned long sum = checksum(image);
    XDestroyImage(image);
    return sum;
}

static int compare(const void* a, const void* b) {
    double d = *(const double*)a - *(const double*)b;
    return d < 0 ? -1 : d > 0;
}

int main(int argc, char** argv) {
    if (argc != 7) {
        fprintf(stderr, "usage: %s WINDOW_NAME X Y WIDTH HEIGHT COUNT\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) return 1;
    Window root = DefaultRootWindow(display);
    int x = atoi(argv[2]), y = atoi(argv[3]), w = atoi(argv[4]), h = atoi(argv[5]), count = atoi(argv[6]);
    double* latencies = calloc((size_t)count, sizeof(double));
    for (int i = 0; i < count; ++i) {
        KeySym key = (i % 2 == 0) ? XK_a + (i / 2) % 26 : XK_BackSpace;
        KeyCode code = XKeysymToKeycode(display, key);
        unsigned long before = region(display, root, x, y, w, h);
        double start = now_ms();
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        XFlush(display);
        double seen = -1.0;
        while (now_ms() - start < 1000.0) {
            if (region(display, root, x, y, w, h) != before) {
                seen = now_ms() - start;
                break;
            }
            usleep(250); /* the X server and the program need the two cores more than this loop */
        }
        latencies[i] = seen;
        printf("key %2d: %.2f ms\n", i, seen);
        usleep(300000);
    }
    qsort(latencies, (size_t)count, sizeof(double), compare);
    printf("median %.2f ms, worst %.2f ms\n", latencies[count / 2], latencies[count - 1]);
    free(latencies);
    XCloseDisplay(display);
    return 0;
}
