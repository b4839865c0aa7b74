/*
 * Formats the overlay's texts and counts frames. clockText and extentLines depend only on their
 * arguments. FrameRateCounter keeps state between calls: the first frame only opens a window, and
 * later frames are counted until at least a second has passed.
 */
#include "preview/overlay_text.h"

#include <cmath>
#include <cstdio>

namespace preview {

namespace {

// Times of a million hours or more show as dashes; this bound also keeps the cast to long long
// well within range.
constexpr double kLongestShownHours = 1e6;

// A NaN bound, for an axis the program never sets, is shown as zero.
float numberOrZero(float value) { return std::isnan(value) ? 0.0f : value; }

std::string format(const char* pattern, double a, double b) {
    char text[96];
    // snprintf truncates to the 96-byte buffer instead of writing past it.
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

}  // namespace

std::string clockText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0 || seconds / 3600 >= kLongestShownHours) return "--:--:--";
    const long long whole = static_cast<long long>(seconds);
    char text[32];
    // Example: 3725.9 s truncates to 3725, which gives 3725 / 3600 = 1, 3725 / 60 % 60 = 2 and
    // 3725 % 60 = 5, so "01:02:05".
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

ExtentLines extentLines(const Toolpath* toolpath) {
    Vec3f low, high;
    if (toolpath) {
        low = {numberOrZero(toolpath->rawBounds.min.x), numberOrZero(toolpath->rawBounds.min.y),
               numberOrZero(toolpath->rawBounds.min.z)};
        high = {numberOrZero(toolpath->rawBounds.max.x), numberOrZero(toolpath->rawBounds.max.y),
                numberOrZero(toolpath->rawBounds.max.z)};
    }
    ExtentLines lines;
    lines.x = format("X: %.3f ... %.3f", low.x, high.x);
    lines.y = format("Y: %.3f ... %.3f", low.y, high.y);
    lines.z = format("Z: %.3f ... %.3f", low.z, high.z);
    char text[128];
    std::snprintf(text, sizeof text, "%.3f / %.3f / %.3f", double(high.x) - low.x, double(high.y) - low.y,
                  double(high.z) - low.z);
    lines.sizes = text;
    return lines;
}

void FrameRateCounter::frame(double now) {
    // The first call only sets the start time; that frame is not counted.
    if (!started_) {
        started_ = true;
        since_ = now;
        return;
    }
    ++frames_;
    const double elapsed = now - since_;
    if (elapsed >= 1.0) {
        // Rounded: a steady rate whose window closes a little after the second (frames at 0.253 s give
        // 4 in 1.012 s) reads the same each time, so an idle overlay does not change its picture.
        value_ = int(frames_ / elapsed + 0.5);
        since_ = now;
        frames_ = 0;
    }
}

}  // namespace preview
