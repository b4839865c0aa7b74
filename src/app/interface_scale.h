// The interface scale: how large the 1920 x 1080 design is drawn in a window of a given size.
#pragma once

constexpr int kDesignWidth = 1920;  // the layout's own size: at this size and scale 1 it is drawn as designed
constexpr int kDesignHeight = 1080;
constexpr int kMinimumWindowWidth = 1280;  // the window cannot be made smaller
constexpr int kMinimumWindowHeight = 720;
constexpr int kZoomMinimum = 80;  // the user's zoom setting, in percent
constexpr int kZoomMaximum = 200;
constexpr int kZoomDefault = 100;
constexpr float kSmallestFontPixels = 20.0f;  // the smallest font of the design, at scale 1
constexpr float kSmallestTextPixels = 12.0f;  // no text is drawn smaller than this

enum class LayoutMode {
    Full,     // the design scaled as a whole
    Compact,  // the scale is held up for legible text; the preview and the queue give up their room
};

struct InterfaceScale {
    float scale = 1.0f;
    LayoutMode mode = LayoutMode::Full;
    float wanted = 1.0f;  // the content scale times the zoom: above `scale` when the window holds less
};

// From the window's size in pixels, the monitor's content scale (1 on a plain desktop, 2 on one that
// doubles everything) and the zoom setting in percent. The wanted scale is the content scale times the
// zoom; it is lowered until the design fits the window, in steps of 1/100 so a window dragged a few
// pixels keeps its fonts, but never below the scale that draws the smallest font at 12 px; a window too
// small for the design at that scale is drawn in the compact layout.
InterfaceScale interfaceScale(int windowWidth, int windowHeight, float contentScale, int zoomPercent);

// True when the scale in use is below the one asked for by more than rounding: the window holds less.
bool zoomHeldBack(float scale, float wanted);

// The zoom setting kept within 80 to 200 percent.
int clampZoom(int zoomPercent);

// The size to open the window at: the design's size times the monitor's content scale where that is the
// monitor's work area (or the work area is not known: 0), else the work area, maximised, so a larger
// screen is used whole and a window manager can fit the frame around it on a smaller one; never below
// the minimum window size.
struct OpeningSize {
    int width = 0, height = 0;
    bool maximise = false;
};
OpeningSize openingWindowSize(float contentScale, int workWidth, int workHeight);
