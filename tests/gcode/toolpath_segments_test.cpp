#include "gcode/toolpath_segments.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(ToolpathSegments, GrowsAcrossBlocksWithoutMovingSegments) {
    ToolpathSegments segments;
    EXPECT_TRUE(segments.empty());
    const size_t count = 3 * ToolpathSegments::kBlockSegments + 5;  // growing blocks, then full ones
    ToolpathSegment segment;
    segment.lineIndex = 0;
    segments.push_back(segment);
    const ToolpathSegment* first = &segments[0];
    for (size_t i = 1; i < count; ++i) {
        segment.lineIndex = int32_t(i);
        segments.push_back(segment);
    }
    EXPECT_EQ(&segments[0], first);
    ASSERT_EQ(segments.size(), count);
    EXPECT_EQ(segments.back().lineIndex, int32_t(count - 1));
    EXPECT_EQ(segments.end() - segments.begin(), std::ptrdiff_t(count));

    int32_t expected = 0;
    for (ToolpathSegment& s : segments) {
        EXPECT_EQ(s.lineIndex, expected++);
        s.vertexIndex = s.lineIndex * 2;
    }
    const ToolpathSegments& constant = segments;
    EXPECT_EQ(constant[ToolpathSegments::kBlockSegments].vertexIndex, int32_t(2 * ToolpathSegments::kBlockSegments));
    const auto found = std::find_if(constant.begin(), constant.end(),
                                    [](const ToolpathSegment& s) { return s.lineIndex == 70000; });
    EXPECT_EQ(found - constant.begin(), 70000);
    EXPECT_EQ(found->vertexIndex, 140000);

    segments.clear();
    EXPECT_TRUE(segments.empty());
    EXPECT_EQ(segments.begin(), segments.end());
}

}  // namespace
