// Texts of the preview overlay: the job clock, the program extents and the frame rate.
#include "preview/overlay_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(OverlayText, ClockShowsHoursMinutesSecondsOrDashes) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},
        {59.9, "00:00:59"},
        {3661, "01:01:01"},
        {360000, "100:00:00"},
        {std::numeric_limits<double>::infinity(), "--:--:--"},  // an estimate at F1e-300
        {std::numeric_limits<double>::quiet_NaN(), "--:--:--"},
        {1e300, "--:--:--"},  // finite but beyond any clock
        {-1, "--:--:--"},
    };
    for (const auto& c : cases) EXPECT_EQ(preview::clockText(c.seconds), c.text) << c.seconds;
}

TEST(OverlayText, ExtentsOfTheRawBoundsWithZerosForMissingAxes) {
    const preview::ExtentLines none = preview::extentLines(nullptr);
    EXPECT_EQ(none.x, "X: 0.000 ... 0.000");
    EXPECT_EQ(none.sizes, "0.000 / 0.000 / 0.000");

    Toolpath toolpath;
    toolpath.build(std::vector<std::string>{"G0 X-1.5 Y2", "G1 X40 Y22.25"}, 0.1);
    const preview::ExtentLines lines = preview::extentLines(&toolpath);
    EXPECT_EQ(lines.x, "X: -1.500 ... 40.000");
    EXPECT_EQ(lines.y, "Y: 2.000 ... 22.250");
    EXPECT_EQ(lines.z, "Z: 0.000 ... 0.000");
    EXPECT_EQ(lines.sizes, "41.500 / 20.250 / 0.000");

    Toolpath empty;
    empty.build(std::vector<std::string>{"M3 S100"}, 0.1);
    EXPECT_EQ(preview::extentLines(&empty).z, "Z: 0.000 ... 0.000");  // NaN bounds are not shown as nan
}

TEST(OverlayText, FrameRateIsCountedOverAtLeastASecond) {
    preview::FrameRateCounter counter;
    counter.frame(10.0);  // the first frame only notes the time
    for (int i = 1; i <= 30; ++i) counter.frame(10.0 + i * 0.02);
    EXPECT_EQ(counter.value(), 0);  // 0.6 s so far
    for (int i = 31; i <= 50; ++i) counter.frame(10.0 + i * 0.02);
    EXPECT_EQ(counter.value(), 50);
}

TEST(OverlayText, ASteadyHeartbeatReadsTheSameEverySecond) {
    preview::FrameRateCounter counter;
    for (int i = 0; i <= 40; ++i) {
        counter.frame(20.0 + i * 0.253);
        if (i >= 8) {
            EXPECT_EQ(counter.value(), 4) << "frame " << i;
        }
    }
}

}  // namespace
