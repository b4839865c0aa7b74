/*
 * Tests the bottom inset that keeps the interface inside the work area, and the pick of the first
 * font file that exists on disk.
 */
#include <gtest/gtest.h>

#include "app/bottom_inset.h"
#include "app/font_files.h"
#include "support/scoped_env.h"

#include <fstream>

// Every case expects eight plus how far the window's bottom passes the work area's bottom: 0 +
// 1080 past 0 + 1040 gives 40 + 8 = 48.
TEST(BottomInset, KeepsTheInterfaceAboveTheTaskBar) {
    const struct {
        int windowTop, windowHeight, workTop, workHeight;
        float expected;
    } cases[] = {
        {0, 1080, 0, 1040, 48.0f},   // 40 px below the work area
        {0, 1000, 0, 1040, 8.0f},    // fully inside
        {40, 1000, 0, 1040, 8.0f},   // touching the bottom edge exactly: overlap 0
        {100, 1080, 0, 1040, 148.0f},
        {0, 1080, 30, 1050, 8.0f},   // task bar at the top
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(computeBottomInset(c.windowTop, c.windowHeight, c.workTop, c.workHeight), c.expected)
            << c.windowTop << " " << c.windowHeight << " " << c.workTop << " " << c.workHeight;
    }
}

TEST(FontFiles, FirstExistingCandidateWins) {
    testsupport::TempDir temp;
    std::ofstream(temp.file("b.ttc")) << "font";
    std::ofstream(temp.file("c.ttc")) << "font";
    EXPECT_EQ(firstExistingFont({temp.file("a.ttc"), temp.file("b.ttc"), temp.file("c.ttc")}), temp.file("b.ttc"));
    // An existing folder does not count, so when nothing matches the result is an empty string.
    EXPECT_EQ(firstExistingFont({temp.file("a.ttc"), temp.path().string()}), "") << "a folder is not a font";
    EXPECT_FALSE(cjkFontCandidates().empty());
}
