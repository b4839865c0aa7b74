// The probe report read at full precision, and the lines that are not one.
#include <gtest/gtest.h>

#include "grbl/probe_report.h"

namespace {

// Full precision means the third coordinate keeps all four decimals. The number after the last
// colon sets touched: 1 gives true and 0 gives false.
TEST(ProbeReport, ReadsContactAndMissAtFullPrecision) {
    const auto touched = parseProbeReport("[PRB:-10.000,-20.500,-41.3785:1]");
    ASSERT_TRUE(touched);
    EXPECT_TRUE(touched->touched);
    EXPECT_DOUBLE_EQ(touched->machine[1], -20.5);
    EXPECT_DOUBLE_EQ(touched->machine[2], -41.3785);
    const auto missed = parseProbeReport("[PRB:1.000,2.000,3.000:0]");
    ASSERT_TRUE(missed);
    EXPECT_FALSE(missed->touched);
    EXPECT_DOUBLE_EQ(missed->machine[2], 3.0);
}

// Each line breaks one part: two coordinates, letters for numbers, a flag of 2, text after the
// bracket, no flag, another tag, no opening bracket, or nothing at all.
TEST(ProbeReport, RefusesWhatIsNotAWholeReport) {
    for (const char* line : {"[PRB:1.000,2.000:1]", "[PRB:a,b,c:1]", "[PRB:1,2,3:2]", "[PRB:1,2,3:1]x",
                             "[PRB:1,2,3]", "[MSG:PRB]", "PRB:1,2,3:1]", ""})
        EXPECT_FALSE(parseProbeReport(line)) << line;
}

}  // namespace
