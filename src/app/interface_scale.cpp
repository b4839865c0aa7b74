#include "app/interface_scale.h"

#include <algorithm>
#include <cmath>

int clampZoom(int zoomPercent) { return std::clamp(zoomPercent, kZoomMinimum, kZoomMaximum); }

bool zoomHeldBack(float scale, float wanted) { return scale + 0.005f < wanted; }

namespace {
float knownContentScale(float contentScale) {
    return contentScale > 0.0f && std::isfinite(contentScale) ? contentScale : 1.0f;
}
}  // namespace

InterfaceScale interfaceScale(int windowWidth, int windowHeight, float contentScale, int zoomPercent) {
    // A content scale the window system cannot tell (0, NaN) is a plain desktop's.
    const float wanted = knownContentScale(contentScale) * static_cast<float>(clampZoom(zoomPercent)) / 100.0f;
    const float fit = std::min(static_cast<float>(std::max(windowWidth, 0)) / kDesignWidth,
                               static_cast<float>(std::max(windowHeight, 0)) / kDesignHeight);
    // Whole hundredths, rounded down so the design still fits; the small slack absorbs float error
    // (1920 x 1080 is exactly 1, not 0.99).
    const float scale = std::floor(std::min(wanted, fit) * 100.0f + 1e-3f) / 100.0f;
    const float legible = kSmallestTextPixels / kSmallestFontPixels;
    if (scale >= legible) return InterfaceScale{scale, LayoutMode::Full, wanted};
    // Held up for legible text: a window too small for the design at that scale gets the compact layout.
    return InterfaceScale{legible, fit < legible ? LayoutMode::Compact : LayoutMode::Full, wanted};
}

OpeningSize openingWindowSize(float contentScale, int workWidth, int workHeight) {
    const float content = knownContentScale(contentScale);
    OpeningSize size;
    size.width = static_cast<int>(std::lround(kDesignWidth * content));
    size.height = static_cast<int>(std::lround(kDesignHeight * content));
    // A work area of another size than the design's, larger or smaller, is filled: the window opens
    // maximised, at the work area's size where no window manager maximises it.
    if (workWidth > 0 && workHeight > 0 && (size.width != workWidth || size.height != workHeight)) {
        size.width = workWidth;
        size.height = workHeight;
        size.maximise = true;
    }
    size.width = std::max(size.width, kMinimumWindowWidth);
    size.height = std::max(size.height, kMinimumWindowHeight);
    return size;
}
