// The interface scale from the window's size, the monitor's content scale and the zoom setting.
#include <gtest/gtest.h>

#include "app/interface_scale.h"

namespace {

TEST(InterfaceScale, FollowsTheWindowTheMonitorAndTheZoom) {
    struct Case {
        int width, height;
        float contentScale;
        int zoom;
        float scale;
        LayoutMode mode;
        bool heldBack;  // the menu says the size asked for does not fit
    };
    const Case cases[] = {
        {1920, 1080, 1.0f, 100, 1.0f, LayoutMode::Full, false},   // the design's own size: drawn as designed
        {1280, 720, 1.0f, 100, 0.66f, LayoutMode::Full, true},    // the smallest window: 13.2 px text
        {1366, 768, 1.0f, 100, 0.71f, LayoutMode::Full, true},
        {2560, 1440, 1.0f, 100, 1.0f, LayoutMode::Full, false},   // more room, same size: the layout stretches
        {3840, 2160, 2.0f, 100, 2.0f, LayoutMode::Full, false},   // a 4K desktop that doubles everything
        {3840, 2160, 1.0f, 100, 1.0f, LayoutMode::Full, false},
        {3840, 2160, 1.0f, 200, 2.0f, LayoutMode::Full, false},   // zoomed on a large screen: it acts
        {1920, 1080, 2.0f, 100, 1.0f, LayoutMode::Full, true},    // doubled, but the window has room for 1 only
        {2560, 1600, 1.0f, 150, 1.33f, LayoutMode::Full, true},   // zoom as far as the height allows
        {1920, 1080, 1.0f, 125, 1.0f, LayoutMode::Full, true},    // above 100 % on a full HD screen
        {1920, 1080, 1.0f, 80, 0.8f, LayoutMode::Full, false},
        {1920, 1200, 1.25f, 100, 1.0f, LayoutMode::Full, true},   // wider than 16:9: the width decides
        {2880, 1620, 1.5f, 100, 1.5f, LayoutMode::Full, false},
        {1920, 1080, 1.0f, 500, 1.0f, LayoutMode::Full, true},    // zoom beyond 200 % is 200 %
        {1920, 1080, 0.5f, 30, 0.6f, LayoutMode::Full, false},    // never below 12 px text, the design still fits
        {1000, 600, 1.0f, 100, 0.6f, LayoutMode::Compact, true},  // a window manager ignored the minimum size
        {0, 0, 1.0f, 100, 0.6f, LayoutMode::Compact, true},       // minimised
        {1920, 1080, 0.0f, 100, 1.0f, LayoutMode::Full, false},   // no content scale known
    };
    for (const Case& c : cases) {
        const InterfaceScale result = interfaceScale(c.width, c.height, c.contentScale, c.zoom);
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " @" + std::to_string(c.contentScale) +
                     " zoom " + std::to_string(c.zoom));
        EXPECT_FLOAT_EQ(result.scale, c.scale);
        EXPECT_EQ(result.mode, c.mode);
        EXPECT_EQ(zoomHeldBack(result.scale, result.wanted), c.heldBack);
        EXPECT_GE(result.scale * kSmallestFontPixels, kSmallestTextPixels);
    }
}

TEST(InterfaceScale, TheDesignFitsEveryWindowDownToTheMinimum) {
    for (int width = kMinimumWindowWidth; width <= 4000; width += 37) {
        for (int height = kMinimumWindowHeight; height <= 2300; height += 41) {
            const float scale = interfaceScale(width, height, 2.0f, kZoomMaximum).scale;
            ASSERT_LE(scale * kDesignWidth, static_cast<float>(width)) << width << "x" << height;
            ASSERT_LE(scale * kDesignHeight, static_cast<float>(height)) << width << "x" << height;
        }
    }
}

TEST(InterfaceScale, TheWindowOpensWithinTheScreen) {
    struct Case {
        float contentScale;
        int workWidth, workHeight;
        int width, height;
        bool maximise;
    };
    const Case cases[] = {
        {1.0f, 1920, 1050, 1920, 1050, true},   // a panel takes some of a full HD screen
        {1.0f, 1920, 1080, 1920, 1080, false},  // the design's size exactly: nothing to fill
        {1.0f, 2560, 1400, 2560, 1400, true},   // more room than the design: all of it
        {1.0f, 3840, 2160, 3840, 2160, true},   // a 4K screen at scale 1, not a quarter of it
        {1.0f, 1366, 768, 1366, 768, true},     // a small laptop screen
        {1.0f, 1024, 600, 1280, 720, true},     // below the minimum: the minimum
        {2.0f, 3840, 2100, 3840, 2100, true},   // a doubled 4K desktop
        {2.0f, 3840, 2160, 3840, 2160, false},
        {2.0f, 0, 0, 3840, 2160, false},        // no work area known
        {1.25f, 3000, 2000, 3000, 2000, true},
    };
    for (const Case& c : cases) {
        const OpeningSize size = openingWindowSize(c.contentScale, c.workWidth, c.workHeight);
        EXPECT_EQ(size.width, c.width) << c.workWidth << "x" << c.workHeight << " @" << c.contentScale;
        EXPECT_EQ(size.height, c.height) << c.workWidth << "x" << c.workHeight << " @" << c.contentScale;
        EXPECT_EQ(size.maximise, c.maximise) << c.workWidth << "x" << c.workHeight << " @" << c.contentScale;
    }
}

}  // namespace
