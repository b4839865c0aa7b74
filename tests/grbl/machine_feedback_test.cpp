// The probe contact and the tool taken from the controller's feedback lines.
#include <gtest/gtest.h>

#include "grbl/machine_feedback.h"

namespace {

TEST(MachineFeedback, TakesSuccessfulProbesAndTheParserTool) {
    MachineFeedback feedback;
    // A probe line is taken only when its last field is 1 and it has three readable coordinates;
    // the third is the Z checked here.
    takeFeedbackLine("[PRB:-10.000,-20.500,-41.378:1]", feedback);
    ASSERT_TRUE(feedback.probe);
    EXPECT_FLOAT_EQ((*feedback.probe)[2], -41.378f);
    // Each of these breaks one of those conditions: a 0 flag, two coordinates, letters, or a
    // message that only mentions PRB.
    for (const char* ignored : {"[PRB:1.000,2.000,3.000:0]", "[PRB:1.000,2.000:1]", "[PRB:a,b,c:1]", "[MSG:PRB]"})
        takeFeedbackLine(ignored, feedback);
    EXPECT_FLOAT_EQ((*feedback.probe)[0], -10.0f) << "failed or unreadable probes change nothing";

    EXPECT_FALSE(feedback.tool);
    takeFeedbackLine("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T12 F600 S0]", feedback);
    EXPECT_EQ(feedback.tool, 12);
    // A bare T with no number keeps the tool taken before.
    takeFeedbackLine("[GC:G0 G54 T]", feedback);
    EXPECT_EQ(feedback.tool, 12);
    takeFeedbackLine("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]", feedback);
    EXPECT_EQ(feedback.tool, 0);
}

}  // namespace
