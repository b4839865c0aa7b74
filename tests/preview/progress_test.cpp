// Job progress on the toolpath: the walk that marks passed segments and hands them to the drawer.
#include "preview/progress_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "preview/gcode_drawer.h"

namespace {

using preview::kSegmentPassed;
using preview::ProgressWalk;

// Six lines of 10 mm each along X and back: one segment per line, command i on line i.
const std::vector<std::string> kProgram = {"G1 X10 F600", "X20", "X30", "X40", "X50", "X60"};

size_t passedCount(const Toolpath& toolpath) {
    size_t count = 0;
    for (const ToolpathSegment& s : toolpath.segments) count += (s.flags & kSegmentPassed) ? 1 : 0;
    return count;
}

TEST(ProgressWalk, MarksUpToTheSegmentBeingCutAndResumesThere) {
    Toolpath toolpath;
    toolpath.build(kProgram, 0.1);
    ProgressWalk walk;
    // Three lines answered, the tool in the middle of the second segment: the first is passed.
    std::vector<int32_t> changed = walk.update(toolpath, 1, 3, {15, 0, 0});
    EXPECT_EQ(changed, std::vector<int32_t>({0}));
    EXPECT_EQ(walk.nextSegment(), 1u);
    // Same frame again: nothing new to test or hand over.
    EXPECT_TRUE(walk.update(toolpath, 1, 3, {15, 0, 0}).empty());
    // The tool moved on: only the segments since the last position are handed over. The segments up
    // to one command past the last answered line are candidates.
    changed = walk.update(toolpath, 1, 3, {35, 0, 0});
    EXPECT_EQ(changed, std::vector<int32_t>({1, 2}));
    changed = walk.update(toolpath, 1, 6, {60, 0, 0});
    EXPECT_EQ(changed, std::vector<int32_t>({3, 4}));  // the tool sits on the last one
    EXPECT_EQ(passedCount(toolpath), 5u);
}

TEST(ProgressWalk, ARestartedJobClearsEveryPassedMarkInOneUpdate) {
    Toolpath toolpath;
    toolpath.build(kProgram, 0.1);
    ProgressWalk walk;
    walk.update(toolpath, 1, 6, {100, 100, 0});
    EXPECT_EQ(passedCount(toolpath), 6u);
    const std::vector<int32_t> changed = walk.update(toolpath, 1, 0, {0, 0, 0});
    EXPECT_EQ(changed, std::vector<int32_t>({0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(passedCount(toolpath), 0u);
    EXPECT_EQ(walk.nextSegment(), 0u);

    // Handed to the drawer, the restart recolours every pair in one partial upload.
    preview::GcodeDrawer drawer;
    drawer.toolpath = &toolpath;
    drawer.simplify = false;
    drawer.updateData();
    drawer.vertexBuffer = 1;
    walk.update(toolpath, 1, 6, {100, 100, 0});
    drawer.addColourChanges(walk.update(toolpath, 1, 1, {0, 0, 0}));
    EXPECT_FALSE(drawer.updateData());
    EXPECT_EQ(drawer.dirtyFirst(), 0u);
    EXPECT_EQ(drawer.dirtyEnd(), drawer.lines.size());
    for (const preview::Vertex& v : drawer.lines) EXPECT_EQ(v.colour[0], drawer.normalColour.r);
}

TEST(ProgressWalk, ANewToolpathStartsFromItsFirstSegment) {
    Toolpath toolpath;
    toolpath.build(kProgram, 0.1);
    ProgressWalk walk;
    walk.update(toolpath, 1, 3, {15, 0, 0});
    ASSERT_EQ(walk.nextSegment(), 1u);
    toolpath.reset();
    toolpath.build(kProgram, 0.1);
    EXPECT_EQ(walk.update(toolpath, 2, 3, {15, 0, 0}), std::vector<int32_t>({0}));
    // An empty toolpath is forgotten; nothing answered marks nothing.
    Toolpath empty;
    EXPECT_TRUE(walk.update(empty, 3, 3, {0, 0, 0}).empty());
    Toolpath fresh;
    fresh.build(kProgram, 0.1);
    EXPECT_TRUE(ProgressWalk().update(fresh, 1, 0, {50, 0, 0}).empty());
}

}  // namespace
