// The Studio layout arithmetic and screen rules, as tables of cases.
#include <gtest/gtest.h>

#include "app/i18n.h"
#include "ui/studio/studio_metrics.h"
#include "ui/studio/studio_rules.h"

namespace {

TEST(StudioMetrics, ColumnsPreviewAndTabCardHeights) {
    struct Case {
        float avail, column, centre, preview;
    } cases[] = {
        {1064.0f, 986.0f, 974.0f, 545.44f},  // the 1920 x 1080 window: 0.56 of the centre
        {700.0f, 761.0f, 749.0f, 419.44f},   // short body: columns stay 761, the rest is clipped
        {900.0f, 822.0f, 810.0f, 453.6f},
        {2000.0f, 1922.0f, 1910.0f, 1069.6f},
    };
    for (const Case& c : cases) {
        const StudioMetrics m = studioMetrics(c.avail, 8.0f, 1.0f, 0.56f);
        SCOPED_TRACE(c.avail);
        EXPECT_NEAR(m.columnHeight, c.column, 0.01f);
        EXPECT_NEAR(m.centreHeight, c.centre, 0.01f);
        EXPECT_NEAR(m.previewHeight, c.preview, 0.01f);
        EXPECT_GE(m.bottom, 360.0f);
        EXPECT_LE(m.bottom, 500.0f);
    }
}

// A window too small for the design even at the legible scale 0.6: the columns fit the body, the
// preview gives up its room first and the tab card keeps S(120) for its tabs and the job's buttons.
TEST(StudioMetrics, CompactLayoutFitsTheColumnsInTheBody) {
    struct Case {
        float avail, ratio, column, preview;
    } cases[] = {
        {560.0f, 0.56f, 510.0f, 281.57f},  // a 1000 x 600 window
        {300.0f, 0.56f, 250.0f, 135.97f},  // the preview shrinks past its usual minimum of 260
        {200.0f, 0.56f, 150.0f, 63.6f},    // the tab card keeps its 72 pixels, the preview takes less
        {120.0f, 0.56f, 70.0f, 0.0f},      // the preview is gone before the tab card is cut
        {560.0f, 0.95f, 510.0f, 423.6f},   // a ratio dragged high still leaves the tab card its room
    };
    for (const Case& c : cases) {
        const StudioMetrics m = studioMetrics(c.avail, 8.0f, 0.6f, c.ratio, true);
        SCOPED_TRACE(c.avail);
        EXPECT_NEAR(m.columnHeight, c.column, 0.01f);
        EXPECT_NEAR(m.previewHeight, c.preview, 0.01f);
        EXPECT_LE(m.columnHeight, std::max(m.bodyHeight, 0.0f));
        EXPECT_GE(m.centreHeight - m.previewHeight - m.gap, std::min(72.0f, m.centreHeight - m.gap) - 0.01f);
    }
}

TEST(StudioMetrics, SplitterStopsAtThePreviewAndTabCardLimits) {
    const StudioMetrics tall = studioMetrics(1064.0f, 8.0f, 1.0f, 0.56f);
    struct Case {
        float delta, preview;
    } cases[] = {{-10000.0f, 260.0f}, {10000.0f, 974.0f - 300.0f}, {20.0f, 565.44f}, {0.0f, 545.44f}};
    for (const Case& c : cases) {
        const float ratio = draggedSplitRatio(tall, c.delta, 1.0f);
        EXPECT_NEAR(studioMetrics(1064.0f, 8.0f, 1.0f, ratio).previewHeight, c.preview, 0.01f) << c.delta;
    }
    // A short column: the tab card's 300 cannot be kept, the preview stops at 260 both ways.
    const StudioMetrics shortColumn = studioMetrics(500.0f, 8.0f, 1.0f, 0.2f);
    EXPECT_NEAR(studioMetrics(500.0f, 8.0f, 1.0f, draggedSplitRatio(shortColumn, 10000.0f, 1.0f)).previewHeight, 449.0f, 0.01f);
    EXPECT_NEAR(studioMetrics(500.0f, 8.0f, 1.0f, draggedSplitRatio(shortColumn, -10000.0f, 1.0f)).previewHeight, 260.0f, 0.01f);
}

TEST(StudioMetrics, JogPadButtonsFitTheCard) {
    const JogPadMetrics m = jogPadMetrics(254.0f, 290.0f, 4.0f, 1.0f);
    EXPECT_FLOAT_EQ(m.gap, 8.0f);
    EXPECT_FLOAT_EQ(m.rowHeight, 222.0f);
    EXPECT_NEAR(m.buttonSize, (0.24f * 254.0f - 8.0f), 0.01f);
    EXPECT_FLOAT_EQ(jogPadMetrics(60.0f, 50.0f, 4.0f, 1.0f).buttonSize, 32.0f) << "never below the minimum";
}

TEST(StudioRules, StateColoursAndLabels) {
    setLanguage(1);
    struct Case {
        const char* state;
        bool connected;
        StateColour colour;
        const char* label;
    } cases[] = {
        {"Alarm", true, StateColour::Red, "Alarm"},     {"Hold:0", true, StateColour::Amber, "Hold"},
        {"Door:1", true, StateColour::Amber, nullptr},  {"Idle", true, StateColour::Green, "Idle"},
        {"Run", true, StateColour::Blue, "Run"},        {"Jog", true, StateColour::Blue, nullptr},
        {"Home", true, StateColour::Blue, nullptr},     {"Sleep", true, StateColour::Grey, "Sleep"},
        {"Idle", false, StateColour::Grey, nullptr},    {"Check", true, StateColour::Grey, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stateColourOf(c.state, c.connected), c.colour) << c.state;
        if (c.label != nullptr) {
            EXPECT_EQ(stateLabelOf(c.state), c.label) << c.state;
        }
    }
    EXPECT_EQ(stateLabelOf("Hold:0"), tr("minimal.status_hold"));
    EXPECT_EQ(stateLabelOf("Sleep"), "Sleep") << "a state outside the list is shown whole";
}

TEST(StudioRules, ProgressDurationAndFileName) {
    EXPECT_EQ(progressOverlay(0, 0), "0.0% (0 / 0)");
    EXPECT_EQ(progressOverlay(1, 3), "33.3% (1 / 3)");
    setLanguage(1);
    EXPECT_EQ(progressDetail(13, 24, 30), "Confirmed by the controller: 13 / 30 lines\nSent: 24 lines");
    EXPECT_EQ(progressDetail(30, 30, 30), "Confirmed by the controller: 30 / 30 lines") << "nothing beyond it in flight";
    EXPECT_EQ(durationText(3725.9), "01:02:05");
    EXPECT_EQ(durationText(-5.0), "00:00:00");
    EXPECT_EQ(durationText(1.0 / 0.0), "00:00:00");
    EXPECT_EQ(fileNameOf("/home/a/job.nc"), "job.nc");
    EXPECT_EQ(fileNameOf("C:\\jobs\\b.gcode"), "b.gcode");
    EXPECT_EQ(fileNameOf("plain.nc"), "plain.nc");
}

TEST(StudioRules, WorkflowMarksPreparationAndPreflight) {
    WorkflowMarks marks;
    markZeroed(marks, "XY");
    EXPECT_TRUE(marks.xZeroed && marks.yZeroed && !marks.zZeroed);
    markZeroed(marks, "Z");
    EXPECT_TRUE(marks.zZeroed);
    WorkflowMarks all;
    markZeroed(all, "ALL");
    EXPECT_TRUE(all.xZeroed && all.yZeroed && all.zZeroed);

    const ZProbeEvidence none, probed{true, false}, mapHere{false, true};
    EXPECT_EQ(preparationChecks(marks, none, 0).done, 1) << "a Z zero by hand does not count";
    EXPECT_EQ(preparationChecks(marks, probed, 2).done, 3);
    EXPECT_EQ(preparationChecks(marks, mapHere, 0).zProbe, CheckStatus::Complete)
        << "a height map probed under the work offset in force";
    EXPECT_EQ(preparationChecks(WorkflowMarks{}, none, 1).frame, CheckStatus::Running);
    EXPECT_EQ(preparationChecks(WorkflowMarks{}, none, 3).frame, CheckStatus::Failed);
    EXPECT_EQ(missingPreflightItems(WorkflowMarks{}, none, 0).size(), 3u);
    EXPECT_TRUE(missingPreflightItems(marks, probed, 2).empty());

    // What a probing routine sets counts as set, its Z as probed; a Z set by hand afterwards replaces it.
    struct Case {
        const char* probed;
        bool x, y, zProbed;
    };
    for (const Case& c : {Case{"XYZ", true, true, true}, Case{"XY", true, true, false}, Case{"Z", false, false, true}}) {
        WorkflowMarks after;
        markProbed(after, c.probed);
        EXPECT_EQ(after.xZeroed, c.x) << c.probed;
        EXPECT_EQ(after.yZeroed, c.y) << c.probed;
        EXPECT_EQ(preparationChecks(after, none, 0).zProbe == CheckStatus::Complete, c.zProbed) << c.probed;
        EXPECT_EQ(missingPreflightItems(after, none, 2).size(), (c.x ? 0u : 1u) + (c.zProbed ? 0u : 1u)) << c.probed;
    }
    WorkflowMarks corner;
    markProbed(corner, "XYZ");
    markZeroed(corner, "Z");
    EXPECT_EQ(preparationChecks(corner, none, 0).zProbe, CheckStatus::Pending) << "a Z by hand replaces the probed one";
    WorkflowMarks onlyX;
    markZeroed(onlyX, "X");
    const std::vector<const char*> missing = missingPreflightItems(onlyX, probed, 2);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_STREQ(missing[0], "preflight.xy_origin_missing");
}

}  // namespace
