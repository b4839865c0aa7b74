/*
 * Tests ToolpathSegments, a container that stores segments in blocks so that push_back never moves
 * a segment already stored, while offering indexing, back, size and iterators like a vector.
 * clearKeepingBlocks empties it but keeps the blocks so a refill lands in place.
 * releaseUnusedBlocks then frees the blocks past the current size.
 */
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
    // This pointer is held across every later push_back and must still point at the first segment.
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
    // Iteration visits segments in order across block ends and yields writable references.
    for (ToolpathSegment& s : segments) {
        EXPECT_EQ(s.lineIndex, expected++);
        s.vertexIndex = s.lineIndex * 2;
    }
    const ToolpathSegments& constant = segments;
    EXPECT_EQ(constant[ToolpathSegments::kBlockSegments].vertexIndex, int32_t(2 * ToolpathSegments::kBlockSegments));
    // The search assumes count is above 70000, so kBlockSegments is at least 23332. The iterator
    // difference gives the index of the segment found.
    const auto found = std::find_if(constant.begin(), constant.end(),
                                    [](const ToolpathSegment& s) { return s.lineIndex == 70000; });
    EXPECT_EQ(found - constant.begin(), 70000);
    EXPECT_EQ(found->vertexIndex, 140000);

    segments.clear();
    EXPECT_TRUE(segments.empty());
    EXPECT_EQ(segments.begin(), segments.end());
}

}  // namespace

// A rebuild into kept blocks reuses them in place; the blocks past the new segments are freed after.
TEST(ToolpathSegments, KeptBlocksAreRefilledAndTheUnusedOnesReleased) {
    ToolpathSegments segments;
    ToolpathSegment segment;
    const size_t first = 2 * ToolpathSegments::kBlockSegments + 7;
    for (size_t i = 0; i < first; ++i) segments.push_back(segment);
    const ToolpathSegment* start = &segments[0];

    segments.clearKeepingBlocks();
    EXPECT_TRUE(segments.empty());
    const size_t second = ToolpathSegments::kBlockSegments + 3;
    for (size_t i = 0; i < second; ++i) {
        segment.lineIndex = int32_t(i);
        segments.push_back(segment);
    }
    // The refill reuses the first kept block, so the first segment sits at its old address.
    EXPECT_EQ(&segments[0], start);
    segments.releaseUnusedBlocks();
    ASSERT_EQ(segments.size(), second);
    EXPECT_EQ(segments.back().lineIndex, int32_t(second - 1));
    // Growing past the freed blocks must leave the earlier segments untouched.
    for (size_t i = second; i < first; ++i) segments.push_back(segment);  // grows again past the freed ones
    EXPECT_EQ(segments.size(), first);
    EXPECT_EQ(segments[second - 1].lineIndex, int32_t(second - 1));

    segments.clearKeepingBlocks();
    // With no segment in use, every block is freed and the next push_back starts a fresh one.
    segments.releaseUnusedBlocks();  // nothing used: every block goes
    segments.push_back(segment);
    EXPECT_EQ(segments.size(), 1u);
}
