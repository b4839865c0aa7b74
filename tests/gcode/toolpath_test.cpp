/*
 * Tests Toolpath::build, which reads G-code lines into ToolpathSegments: straight moves, arcs cut
 * into chords, quadratic and cubic splines, moves with a rotary A word turned about the X axis,
 * and drilling cycles drawn as their moves. Each segment records its line, command, index, feed,
 * spindle speed, tool and flags. The toolpath gathers end-point bounds, unrotated rawBounds, the
 * shortest straight move and running command counts per line. Modal state survives from one build
 * to the next until reset, which leaves rapidRate alone. The overload taking a ToolpathDetail and
 * a limit returns a ToolpathCount for the whole program even when it keeps fewer segments, and can
 * log CutMoves whose pieces cutMovePieces predicts at any detail.
 */
#include "gcode/toolpath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Builds with the plain chord length, 0.1 mm unless a test passes another.
Toolpath built(const std::vector<std::string>& lines, double segmentLength = 0.1) {
    Toolpath toolpath;
    toolpath.build(lines, segmentLength);
    return toolpath;
}

// Copies the segments into a std::vector for plain indexing.
std::vector<ToolpathSegment> segmentsOf(const Toolpath& toolpath) {
    return {toolpath.segments.begin(), toolpath.segments.end()};
}

// The tolerance of 1e-4 absorbs the rounding of float coordinates.
void expectPoint(const Vec3f& p, float x, float y, float z, float tolerance = 1e-4f) {
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
    EXPECT_NEAR(p.z, z, tolerance);
}

TEST(Toolpath, EmptyProgramHasNoSegmentsAndNaNBounds) {
    // With no move, every bounds side and shortestSegment stay NaN rather than zero.
    const Toolpath toolpath = built({});
    EXPECT_TRUE(toolpath.segments.empty());
    EXPECT_TRUE(std::isnan(toolpath.bounds.min.x));
    EXPECT_TRUE(std::isnan(toolpath.bounds.max.z));
    EXPECT_TRUE(std::isnan(toolpath.rawBounds.min.y));
    EXPECT_TRUE(std::isnan(toolpath.shortestSegment));
}

// One program per row; the row gives where the last segment ends and with which feed and flags.
struct LastSegmentCase {
    // Each row holds one program. segmentCount is the total, while end, feed and flags describe
    // only the last segment.
    const char* name;
    std::vector<std::string> lines;
    size_t segmentCount;
    Vec3f end;
    double feed;
    uint16_t flags;
};

TEST(Toolpath, ModalStateAndWordRules) {
    // Most rows expect both flags; G91 drops SegmentAbsolute and G20 drops SegmentMetric.
    const uint16_t absMetric = SegmentAbsolute | SegmentMetric;
    // Worked rows: F10 after G20 becomes 254 mm/min, but on the G20 line itself F is read before
    // the units change and stays 10. X 10 with a blank reads X0, unlike the quick extent scan. G91
    // G0 G1 X2 makes one move per motion code, ending at 2 and then 4. z1.2.3 reads 1.2. A rapid's
    // feed is 300 here, the rapidRate of a new Toolpath.
    const LastSegmentCase cases[] = {
        {"first move starts at origin", {"G1 X10"}, 1, {10, 0, 0}, 0, absMetric},
        {"rapid records rapid rate", {"G0 X10"}, 1, {10, 0, 0}, 300, absMetric | SegmentRapid},
        {"inches scale position and feed", {"G20", "G1 X1 F10"}, 1, {25.4f, 0, 0}, 254, SegmentAbsolute},
        {"feed read before units change", {"G20 G1 X1 F10"}, 1, {25.4f, 0, 0}, 10, SegmentAbsolute},
        {"relative moves accumulate", {"G91", "G1 X5", "X5"}, 2, {10, 0, 0}, 0, SegmentMetric},
        {"G word without motion code", {"G1 X5", "G21 X7"}, 1, {5, 0, 0}, 0, absMetric},
        {"non-motion codes keep the modal motion", {"G0 X5", "G4 P1", "X7"}, 2, {7, 0, 0}, 300,
         absMetric | SegmentRapid},
        {"whole-line comment", {"(G1 X99)"}, 0, {}, 0, 0},
        {"semicolon ends the line", {"G1 X5 ; X99"}, 1, {5, 0, 0}, 0, absMetric},
        {"comment joins the digits around it", {"G1 X1(note)0"}, 1, {10, 0, 0}, 0, absMetric},
        {"words after a comment count", {"G1 X5 (G0) Y2 F100"}, 1, {5, 2, 0}, 100, absMetric},
        {"blank after the letter reads 0", {"G1 X5", "X 10"}, 2, {0, 0, 0}, 0, absMetric},
        {"lower case and packed words", {"g1x10y-2.5z1.2.3"}, 1, {10, -2.5f, 1.2f}, 0, absMetric},
        {"last word of a letter wins", {"G1 X1 X2 F5 F7"}, 1, {2, 0, 0}, 7, absMetric},
        {"probe move is straight", {"G38.2 Z-5 F50"}, 1, {0, 0, -5}, 50, absMetric | SegmentZOnly},
        {"G38.3 makes nothing", {"G38.3 Z-5"}, 0, {}, 0, 0},
        {"S line repeats the modal motion", {"G1 X3 F100", "S500"}, 2, {3, 0, 0}, 100, absMetric},
        {"no motion before any motion code", {"X5 Y5", "M3 S100"}, 0, {}, 0, 0},
        {"two motion codes on one line", {"G91 G0 G1 X2"}, 2, {4, 0, 0}, 0, SegmentMetric},
        {"dot alone reads 0", {"G1 X5", "X."}, 2, {0, 0, 0}, 0, absMetric},
    };
    for (const LastSegmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Toolpath toolpath = built(c.lines);
        ASSERT_EQ(toolpath.segments.size(), c.segmentCount);
        // A row without segments checks only the count.
        if (c.segmentCount == 0) continue;
        const ToolpathSegment& last = toolpath.segments.back();
        expectPoint(last.end, c.end.x, c.end.y, c.end.z);
        EXPECT_EQ(last.feedRate, c.feed);
        EXPECT_EQ(last.flags, c.flags);
        // vertexIndex stays -1 after a build; nothing here assigns it.
        EXPECT_EQ(last.vertexIndex, -1);
    }
}

TEST(Toolpath, SegmentsCarryLineCommandAndIndex) {
    // G4 makes no segment, S300 sets the spindle speed of the segment on its line, and two G1
    // words on one line make two segments on that line.
    const Toolpath toolpath = built({"G0 X1", "G4 P2", "G1 X2 S300", "G1 Y1 G1 Y2"});
    const auto segments = segmentsOf(toolpath);
    ASSERT_EQ(segments.size(), 4u);
    const int lines[] = {0, 2, 3, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(segments[size_t(i)].lineIndex, lines[i]);
        // commandIndex and index both run 0 to 3 here because every command makes exactly one
        // segment.
        EXPECT_EQ(segments[size_t(i)].commandIndex, i);
        EXPECT_EQ(segments[size_t(i)].index, i);
    }
    expectPoint(segments[1].start, 1, 0, 0);
    EXPECT_EQ(segments[1].spindleSpeed, 300);
    // lineCommandCount is the running total of commands through each line: 1, still 1 after the
    // dwell, 2, and then 4 after the line with two moves.
    EXPECT_EQ(toolpath.lineCommandCount, (std::vector<int32_t>{1, 1, 2, 4}));
    EXPECT_EQ(toolpath.commandCount, 4);
}

// Each row is a program line and the tool its move is cut with (-2: the line makes no move; a line
// without axis words repeats the modal motion in place, with the tool its own words choose). Until the
// first M6 a T word names the tool; after it only an M6 changes it, a T word alone names the next one.
TEST(Toolpath, SegmentsCarryTheToolInEffect) {
    // Worked rows: t3 alone only names the next tool, so the G1 X4 after it still cuts with tool
    // 2. T300 M6 leaves tool 4 in effect. The words after the semicolon, T9 M6, are not read. The
    // lone M6 repeats the R1 arc from its own end point back to itself, which has no centre and so
    // gives no segment.
    const struct {
        const char* line;
        int tool;
    } rows[] = {
        {"%", -2},
        {"(T1 D=3.175 CR=0. - flat end mill)", -2},
        {"G0 X0 Y0", -1},
        {"G1 X1 F100", -1},
        {"T1", 1},
        {"G1 X2", 1},
        {"T2M6", 2},
        {"G1X3", 2},
        {"t3", 2},
        {"G1 X4 (T3 waits for its M6)", 2},
        {"t3 m6(change)", 3},
        {"G1 X5", 3},
        {"M6 T4", 4},
        {"G0 Z5", 4},
        {"G1 Z-1", 4},
        {"T300 M6", 4},
        {"G1 X6", 4},
        {"T5 M06 M8 ; glued comment T9 M6", 5},
        {"G2 X7 Y1 R1", 5},
        {"M6", -2},  // repeats the arc, which has no centre
        {"G1 X8", 5},
    };
    std::vector<std::string> lines;
    for (const auto& row : rows) lines.push_back(row.line);
    const Toolpath toolpath = built(lines);
    // -2 marks a line with no segment yet. All segments of one line must share a tool, and the
    // last one seen is compared with the row.
    std::vector<int> seen(lines.size(), -2);
    for (const ToolpathSegment& s : toolpath.segments) {
        if (seen[size_t(s.lineIndex)] != -2) {
            EXPECT_EQ(s.tool, seen[size_t(s.lineIndex)]) << lines[size_t(s.lineIndex)];
        }
        seen[size_t(s.lineIndex)] = s.tool;
    }
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(seen[i], rows[i].tool) << lines[i];

    // Without any M6 (tools changed at M0 stops) every T word changes the tool; the next build starts
    // with no tool again after a reset.
    Toolpath plain = built({"T7", "G1 X1", "M0 (drill 0.8)", "T8", "G1 X2"});
    // T7 comes before any motion code and makes no segment. G1 X1, the M0 line and the T8 line
    // each make one, and G1 X2 makes the fourth.
    ASSERT_EQ(plain.segments.size(), 4u);
    for (const ToolpathSegment& s : plain.segments) EXPECT_EQ(s.tool, s.lineIndex < 3 ? 7 : 8) << s.lineIndex;
    // reset puts the tool back to -1 as well as restoring the modal state.
    plain.reset();
    plain.build(std::vector<std::string>{"G1 X3"}, 0.1);
    EXPECT_EQ(plain.segments[0].tool, -1);
}

TEST(Toolpath, ZOnlyFlagNeedsXYAndRotaryUnchanged) {
    // Only the first move is Z-only: the second also moves X, the third moves nothing since Z is
    // already -2, and the fourth turns A.
    const Toolpath toolpath = built({"G1 Z-1", "G1 X1 Z-2", "G1 Z-2", "G1 Z-3 A10"});
    const auto segments = segmentsOf(toolpath);
    ASSERT_GE(segments.size(), 4u);
    EXPECT_TRUE(segments[0].flags & SegmentZOnly);
    EXPECT_FALSE(segments[1].flags & SegmentZOnly);
    EXPECT_FALSE(segments[2].flags & SegmentZOnly);  // nothing moves
    EXPECT_FALSE(segments[3].flags & SegmentZOnly);
}

TEST(Toolpath, BoundsUseEndPointsAndShortestIgnoresZeroMoves) {
    // Bounds come from end points only, so the start at the origin does not pull Y down to 0. The
    // 0.5 mm step from X10 to X10.5 is the shortest because the repeated X10.5 is a zero move and
    // is ignored.
    const Toolpath toolpath = built({"G1 X10 Y5", "G1 X10.5", "G1 X10.5", "G1 X-2 Z3"});
    expectPoint(toolpath.bounds.min, -2, 5, 0);
    expectPoint(toolpath.bounds.max, 10.5f, 5, 3);
    expectPoint(toolpath.rawBounds.min, -2, 5, 0);
    EXPECT_NEAR(toolpath.shortestSegment, 0.5, 1e-6);
}

TEST(ToolpathBox, NaNSidesTakeNumbersAndNaNValuesChangeNothing) {
    // Each axis starts as NaN and takes the first number given to it. A NaN coordinate leaves that
    // axis as it was.
    ToolpathBox box;
    const float nan = NAN;
    box.extend({nan, nan, nan});
    EXPECT_TRUE(std::isnan(box.min.x) && std::isnan(box.max.y));
    box.extend({1, nan, 3});
    EXPECT_EQ(box.min.x, 1);
    EXPECT_EQ(box.max.z, 3);
    EXPECT_TRUE(std::isnan(box.min.y) && std::isnan(box.max.y));
    box.extend({nan, 2, -1});
    expectPoint(box.min, 1, 2, -1);
    expectPoint(box.max, 1, 2, 3);
    box.extend({-4, nan, 5});
    expectPoint(box.min, -4, 2, -1);
    expectPoint(box.max, 1, 2, 5);
}

TEST(Toolpath, NaNPositionNeverShrinksBounds) {
    // Infinite relative moves in opposite directions make X NaN; the bounds keep their numbers.
    const std::string huge(400, '9');
    // Four hundred nines overflow to infinity, and adding +inf and then -inf under G91 makes X
    // NaN. The later Y1 move still grows Y from 1 to 2.
    const Toolpath toolpath = built({"G1 X4 Y1", "G91", "G1 X" + huge, "G1 X-" + huge, "G1 Y1"});
    EXPECT_TRUE(std::isnan(toolpath.segments.back().end.x));
    EXPECT_EQ(toolpath.bounds.min.x, 4);
    EXPECT_EQ(toolpath.bounds.min.y, 1);
    EXPECT_EQ(toolpath.bounds.max.y, 2);
}

TEST(Toolpath, ResetRestoresModalStateButKeepsRapidRate) {
    Toolpath toolpath;
    // Set before the build; the G0 move after reset must still record 1000 as its feed.
    toolpath.rapidRate = 1000;
    // G20, G91, G18 and G90.1 move every modal setting off its default, so reset has something to
    // restore.
    toolpath.build(std::vector<std::string>{"G20 G91 G18 G90.1", "G2 X2 I1 F5 S9"}, 0.1);
    ASSERT_FALSE(toolpath.segments.empty());
    toolpath.reset();
    EXPECT_TRUE(toolpath.segments.empty());
    EXPECT_TRUE(toolpath.lineCommandCount.empty());
    // Plane 0 is the XY plane, the one the half-circle test records.
    EXPECT_TRUE(toolpath.absoluteMode && toolpath.metricUnits && !toolpath.absoluteArcCenters);
    EXPECT_EQ(toolpath.plane, 0);
    EXPECT_EQ(toolpath.lastMotionCode, -1);
    EXPECT_EQ(toolpath.feedRate, 0);
    EXPECT_EQ(toolpath.commandCount, 0);
    EXPECT_TRUE(std::isnan(toolpath.bounds.min.x) && std::isnan(toolpath.shortestSegment));
    EXPECT_EQ(toolpath.rapidRate, 1000);
    toolpath.build(std::vector<std::string>{"G0 X1"}, 0.1);
    EXPECT_EQ(toolpath.segments.back().feedRate, 1000);
}

TEST(Toolpath, ModalStateCarriesIntoTheNextBuildButMovesStartAtOrigin) {
    Toolpath toolpath;
    // G91 from the first build makes the second build's X5 relative, yet its start is the origin,
    // not the X5 where the first build ended.
    toolpath.build(std::vector<std::string>{"G91 G1 X5"}, 0.1);
    toolpath.build(std::vector<std::string>{"X5"}, 0.1);
    ASSERT_EQ(toolpath.segments.size(), 2u);
    expectPoint(toolpath.segments[1].start, 0, 0, 0);
    expectPoint(toolpath.segments[1].end, 10, 0, 0);
}

// Arcs ------------------------------------------------------------------------------------------

struct ArcCase {
    const char* name;
    std::vector<std::string> lines;
    size_t pieces;       // segments of the last line
    Vec3f through;       // a point the arc must come close to
    Vec3f end;
};

TEST(ToolpathArc, PiecesDirectionAndEndPoint) {
    // Chord counts are the planar arc length over 0.1 mm, rounded up. A half circle of r 5 is
    // 15.71 mm and gives 158, a full circle of 31.42 mm gives 315, and three turns give 943. The
    // long way round at R10 is three quarters of 62.83 mm and gives 472, and the inch arc of
    // radius 12.7 mm gives 399. The helix also gets 315, so its Z rise adds no pieces.
    const ArcCase cases[] = {
        {"clockwise half circle", {"G2 X10 Y0 I5 J0"}, 158, {5, 5, 0}, {10, 0, 0}},
        {"counter-clockwise half circle", {"G3 X10 Y0 I5 J0"}, 158, {5, -5, 0}, {10, 0, 0}},
        {"full circle", {"G2 X0 Y0 I5"}, 315, {10, 0, 0}, {0, 0, 0}},
        {"three turns", {"G2 X0 Y0 I5 P3"}, 943, {10, 0, 0}, {0, 0, 0}},
        {"radius form, short way", {"G2 X10 Y10 R10"}, 158, {2.9289322f, 7.0710678f, 0},  // 10 - 10 cos 45°, 10 sin 45°
         {10, 10, 0}},
        {"radius form, long way", {"G2 X10 Y10 R-10"}, 472, {-10, 10, 0}, {10, 10, 0}},
        {"absolute centre", {"G0 X2", "G90.1 G2 X12 I7 J0"}, 158, {7, 5, 0}, {12, 0, 0}},
        {"relative centre after G91.1", {"G0 X2", "G90.1", "G91.1 G2 X12 I5"}, 158, {7, 5, 0}, {12, 0, 0}},
        {"helix", {"G2 X0 Y0 I5 Z5"}, 315, {10, 0, 2.5f}, {0, 0, 5}},
        {"ZX plane, clockwise seen from +Y", {"G18 G2 X10 I5"}, 158, {5, 0, -5}, {10, 0, 0}},
        {"YZ plane, clockwise seen from +X", {"G19 G2 Y10 J5"}, 158, {0, 5, 5}, {0, 10, 0}},
        {"ZX plane radius form", {"G18 G2 X10 R5"}, 158, {5, 0, -5}, {10, 0, 0}},
        {"inch arc", {"G20 G2 X1 I0.5"}, 399, {12.7f, 12.7f, 0}, {25.4f, 0, 0}},
        {"coarser chords when asked", {"G2 X10 Y0 I5"}, 16, {5, 5, 0}, {10, 0, 0}},
    };
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case but one passes a length of 0, which gives the same counts as 0.1. The coarser
        // case uses 1.0, so 15.71 mm becomes 16 chords.
        const double segmentLength = std::string(c.name) == "coarser chords when asked" ? 1.0 : 0.0;
        const Toolpath toolpath = built(c.lines, segmentLength);
        const int arcLine = int(c.lines.size()) - 1;
        size_t pieces = 0;
        double closest = 1e9;
        const ToolpathSegment* last = nullptr;
        for (const ToolpathSegment& s : toolpath.segments) {
            if (s.lineIndex != arcLine) continue;
            ++pieces;
            EXPECT_TRUE(s.flags & SegmentArc);
            // Every piece of a line without G3 must carry SegmentClockwise, the G18 and G19 arcs
            // included.
            EXPECT_EQ(bool(s.flags & SegmentClockwise), c.lines.back().find("G3") == std::string::npos);
            closest = std::min(closest, double(std::hypot(s.end.x - c.through.x, s.end.y - c.through.y,
                                                          s.end.z - c.through.z)));
            last = &s;
        }
        EXPECT_EQ(pieces, c.pieces);
        EXPECT_LT(closest, 0.1);
        ASSERT_NE(last, nullptr);
        // End points must match exactly, not within a tolerance, so the last chord lands on the
        // programmed target.
        EXPECT_EQ(last->end.x, c.end.x);
        EXPECT_EQ(last->end.y, c.end.y);
        EXPECT_EQ(last->end.z, c.end.z);
    }
}

TEST(ToolpathArc, HalfCircleChordsStayOnTheCircle) {
    const Toolpath toolpath = built({"G2 X10 Y0 I5 J0"});
    ASSERT_EQ(toolpath.segments.size(), 158u);
    Vec3f previous{0, 0, 0};
    for (const ToolpathSegment& s : toolpath.segments) {
        // Each chord starts exactly where the previous one ended, beginning at the origin.
        EXPECT_EQ(s.start.x, previous.x);
        EXPECT_EQ(s.start.y, previous.y);
        EXPECT_NEAR(std::hypot(s.end.x - 5.0, s.end.y), 5.0, 1e-5);
        EXPECT_GE(s.end.y, -1e-5);
        EXPECT_LE(std::hypot(s.end.x - s.start.x, s.end.y - s.start.y), 0.1);
        EXPECT_EQ(s.plane, 0);
        previous = s.end;
    }
    EXPECT_EQ(toolpath.segments.back().end.x, 10.0f);
    EXPECT_EQ(toolpath.segments.back().end.y, 0.0f);
    EXPECT_NEAR(toolpath.bounds.max.y, 5, 1e-3);
    EXPECT_TRUE(std::isnan(toolpath.shortestSegment));  // arcs do not count
}

TEST(ToolpathArc, ArcsWithoutACentreAreDropped) {
    // Each program drops its arc but still draws the G1 that follows it.
    const std::vector<std::string> programs[] = {
        {"G2 X10 R2", "G1 X20"},   // radius shorter than half the chord
        {"G2 X10", "G1 X20"},      // neither centre nor radius
        {"G2 X0 R5", "G1 X20"},    // radius form back to the start
    };
    for (const auto& lines : programs) {
        SCOPED_TRACE(lines[0]);
        const Toolpath toolpath = built(lines);
        ASSERT_EQ(toolpath.segments.size(), 1u);
        EXPECT_EQ(toolpath.segments[0].lineIndex, 1);
        // The dropped arc still counts as a command.
        EXPECT_EQ(toolpath.commandCount, 2);
        // The dropped arc still moved the position.
        expectPoint(toolpath.segments[0].start, lines[0] == "G2 X0 R5" ? 0.f : 10.f, 0, 0);
    }
}

TEST(ToolpathArc, ZeroRadiusArcIsMeasuredFromItsEnds) {
    // With I0 J0 the centre is the start point itself, yet the arc still draws and ends on X10.
    const Toolpath toolpath = built({"G2 X10 I0 J0"});
    ASSERT_FALSE(toolpath.segments.empty());
    EXPECT_EQ(toolpath.segments.back().end.x, 10.0f);
}

// A huge radius or turn count used to make the chord count explode; every arc now stays bounded and
// still ends on its target.
TEST(ToolpathArc, HugeArcsAreBounded) {
    // Thirty nines are past the range of any int, so the turn count cannot be held as one.
    const std::string beyondInt = "P" + std::string(30, '9');
    const std::vector<std::string> programs[] = {
        {"G2 X0 Y0 I1000000000"},
        {"G2 X0 Y0 I5 P1000000000"},
        {"G2 X0 Y0 I5 " + beyondInt},
        {"G2 X0 Y0 I5 P" + std::string(400, '9')},
        {"G2 X0 Y0 I5 P-7"},
        {"G2 X1 Y0 I" + std::string(400, '9')},
        {"G1 A99999999999"},
    };
    for (const auto& lines : programs) {
        SCOPED_TRACE(lines[0].substr(0, 40));
        const Toolpath toolpath = built(lines);
        EXPECT_GE(toolpath.segments.size(), 1u);
        EXPECT_LE(toolpath.segments.size(), size_t(kMaxPiecesPerMove));
    }
    // A negative P is read as one turn, giving the 315 chords of a plain full circle.
    EXPECT_EQ(built({"G2 X0 Y0 I5 P-7"}).segments.size(), 315u);  // negative turns: one turn
}

TEST(ToolpathArc, ArcsAMachineCanCutKeepTenthMillimetreChords) {
    // A full circle of 500 mm radius is 3.14 m of arc.
    const Toolpath toolpath = built({"G2 X0 Y0 I500"});
    // 2 * pi * 500 / 0.1 = 31415.9, so 31416 chords of 0.1 mm are kept.
    EXPECT_EQ(toolpath.segments.size(), size_t(std::ceil(2 * kPi * 500 / 0.1)));
    // A 5 m arc is past the bound: the most pieces, each a little longer.
    const Toolpath longer = built({"G2 X0 Y0 I795.8"});
    EXPECT_EQ(longer.segments.size(), size_t(kMaxPiecesPerMove));
    EXPECT_EQ(longer.segments.back().end.x, 0.0f);
}

// Splines ---------------------------------------------------------------------------------------

TEST(ToolpathSpline, QuadraticAndCubicCurves) {
    struct SplineCase {
        const char* name;
        std::vector<std::string> lines;
        float extremeY;  // highest (or lowest, when negative) y of the last line's points
        Vec3f end;
    };
    // Control points are offsets: G5.1 I J is taken from the start, and G5 takes I J from the
    // start and P Q from the end. The quadratic through (5, 5) peaks at 2 * 0.5 * 0.5 * 5 = 2.5,
    // and the cubic with both controls at height 5 peaks at 3 * 0.25 * 5 = 3.75. The second G5 has
    // no I J and mirrors the previous control (10, 5) through (10, 0), so it dips to -3.75.
    const SplineCase cases[] = {
        {"quadratic", {"G5.1 X10 Y0 I5 J5"}, 2.5f, {10, 0, 0}},
        {"cubic", {"G5 X10 Y0 I0 J5 P0 Q5"}, 3.75f, {10, 0, 0}},
        {"cubic mirrors the previous second control point", {"G5 X10 Y0 I0 J5 P0 Q5", "G5 X20 Y0 P0 Q-5"},
         -3.75f, {20, 0, 0}},
        {"cubic with a Z move", {"G5 X10 Y0 Z4 I0 J5 P0 Q5"}, 3.75f, {10, 0, 4}},
    };
    for (const SplineCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Toolpath toolpath = built(c.lines);
        const int line = int(c.lines.size()) - 1;
        float extreme = 0;
        size_t pieces = 0;
        const ToolpathSegment* last = nullptr;
        for (const ToolpathSegment& s : toolpath.segments) {
            if (s.lineIndex != line) continue;
            ++pieces;
            EXPECT_TRUE(s.flags & SegmentSpline);
            EXPECT_FALSE(s.flags & (SegmentArc | SegmentClockwise));
            // extreme starts at 0, which each curve passes at its ends, so the sign of extremeY
            // chooses between max and min.
            extreme = c.extremeY > 0 ? std::max(extreme, s.end.y) : std::min(extreme, s.end.y);
            last = &s;
        }
        EXPECT_GT(pieces, 5u);
        EXPECT_LE(pieces, 1002u);
        EXPECT_NEAR(extreme, c.extremeY, 0.1);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->end.x, c.end.x);
        EXPECT_EQ(last->end.y, c.end.y);
        EXPECT_EQ(last->end.z, c.end.z);
    }
}

TEST(ToolpathSpline, StraightSplineTakesTenthSteps) {
    const Toolpath toolpath = built({"G5.1 X10"});
    ASSERT_GE(toolpath.segments.size(), 10u);
    ASSERT_LE(toolpath.segments.size(), 11u);
    expectPoint(toolpath.segments[0].end, 0.1f, 0, 0);  // x = 10 t^2 with the control point on the start
    for (const ToolpathSegment& s : toolpath.segments) EXPECT_EQ(s.end.y, 0);
}

// Control points 100000 mm away would need many points at 0.1 mm. The count is capped near a
// thousand, and the curve still ends on X1.
TEST(ToolpathSpline, SharpCurveIsCappedAtAThousandPoints) {
    const Toolpath toolpath = built({"G5 X1 Y0 I0 J100000 P0 Q-100000"});
    EXPECT_GT(toolpath.segments.size(), 500u);
    EXPECT_LE(toolpath.segments.size(), 1002u);
    EXPECT_EQ(toolpath.segments.back().end.x, 1.0f);
}

// Rotary A ---------------------------------------------------------------------------------------

TEST(ToolpathRotary, AMoveIsCutIntoFiveDegreePieces) {
    // A90 in 5 degree steps is 18 pieces after the rapid, 19 in all. Each piece advances X by 1 mm
    // and turns the Y10 point by -5 degrees, so (y, z) = (10 cos a, 10 sin a) with a running from
    // 0 to -90 degrees.
    const Toolpath toolpath = built({"G0 Y10", "G1 X18 A90"});
    const auto segments = segmentsOf(toolpath);
    ASSERT_EQ(segments.size(), 19u);
    for (size_t j = 1; j <= 18; ++j) {
        const ToolpathSegment& s = segments[j];
        const double before = -5.0 * double(j - 1) * kPi / 180, after = -5.0 * double(j) * kPi / 180;
        expectPoint(s.start, float(j - 1), float(10 * std::cos(before)), float(10 * std::sin(before)));
        expectPoint(s.end, float(j), float(10 * std::cos(after)), float(10 * std::sin(after)));
        // All 18 pieces share the index and command of the single G1 they come from.
        EXPECT_EQ(s.index, 1);
        EXPECT_EQ(s.commandIndex, 1);
    }
    expectPoint(segments.back().end, 18, 0, -10);
    // rawBounds keeps the unrotated points, Y10 and Z0, while bounds sees the rotated Z reach -10.
    expectPoint(toolpath.rawBounds.max, 18, 10, 0);
    EXPECT_NEAR(toolpath.bounds.min.z, -10, 1e-4);
    // Later moves stay rotated by the current A.
    const Toolpath after = built({"G0 Y10", "G1 A90", "G1 X5"});
    expectPoint(after.segments.back().end, 5, 0, -10);
}

TEST(ToolpathRotary, SmallAndAbsentRotaryChanges) {
    const Toolpath small = built({"G0 Y10", "G1 A9"});  // under two steps: one segment
    ASSERT_EQ(small.segments.size(), 2u);
    expectPoint(small.segments[1].end, 0, float(10 * std::cos(-9 * kPi / 180)),
                float(10 * std::sin(-9 * kPi / 180)));
    // Relative A: 10 degrees make 2 pieces, the next 10 another 2, and -20 make 4.
    const Toolpath relative = built({"G91 G1 A10", "A10", "A-20"});
    ASSERT_EQ(relative.segments.size(), 8u);  // 2 + 2 + 4 pieces
}

TEST(ToolpathRotary, ArcRotatesPointByPoint) {
    // The half circle of r 5 gives its usual 158 chords plus the rapid, 159 in all. A adds no
    // pieces; the points are turned one by one, so the arc ends at Z -10.
    const Toolpath toolpath = built({"G0 Y10", "G2 X10 Y10 I5 A90"});
    ASSERT_EQ(toolpath.segments.size(), 159u);
    expectPoint(toolpath.segments.back().end, 10, 0, -10);
}

// Detail and segment limit (the preview's budget) ----------------------------------------------

ToolpathDetail sagittaDetail(double sagitta) {
    // Only sagitta changes; the rotary step and spline tolerance keep their defaults.
    ToolpathDetail detail;
    detail.sagitta = sagitta;
    return detail;
}

// Largest distance of a chord's middle from the circle of the given centre and radius.
double largestDeviation(const Toolpath& toolpath, double cx, double cy, double r) {
    double largest = 0;
    for (const ToolpathSegment& s : toolpath.segments) {
        // A chord's midpoint lies inside the circle, so r minus the midpoint's distance from the
        // centre is that chord's deviation.
        const double mx = (s.start.x + s.end.x) / 2.0 - cx, my = (s.start.y + s.end.y) / 2.0 - cy;
        largest = std::max(largest, r - std::hypot(mx, my));
    }
    return largest;
}

TEST(ToolpathDetail, SagittaChordsFollowTheDeviationWithinTheirBounds) {
    struct Case {
        const char* name;
        std::string arc;  // from the origin, centre (r, 0)
        double r;
        double sagitta;
        size_t pieces;
    };
    const Case cases[] = {
        // 2 acos(1 - 0.01 / 5) = 0.12653 rad: ceil(pi / 0.12653) chords of 1.26 mm instead of 158.
        {"half circle, r 5", "G2 X10 Y0 I5", 5, 0.01, 25},
        // A large radius gets long chords: 2 acos(1 - 0.01 / 500) per chord over a full turn.
        {"full circle, r 500", "G2 X0 Y0 I500", 500, 0.01, 497},
        // A tiny radius keeps chords of at least 0.1 mm (1 rad each here): ceil(pi / 1).
        {"half circle, r 0.1", "G2 X0.2 Y0 I0.1", 0.1, 0.01, 4},
        // A tolerance beyond the radius still makes a quarter turn per chord.
        {"full circle, huge tolerance", "G2 X0 Y0 I5", 5, 50, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Toolpath toolpath;
        // A limit of a million keeps every segment, so the count, the cut count and the kept size
        // all match.
        const ToolpathCount count = toolpath.build(std::vector<std::string>{c.arc}, sagittaDetail(c.sagitta), 1000000);
        EXPECT_EQ(toolpath.segments.size(), c.pieces);
        EXPECT_EQ(count.segments, c.pieces);
        EXPECT_EQ(count.cutSegments, c.pieces);
        // Small radii are left out because their chords are held at 0.1 mm, which is longer than
        // the tolerance alone would allow.
        if (c.r >= 1) {
            EXPECT_LE(largestDeviation(toolpath, c.r, 0, c.r), c.sagitta + 1e-4);  // float coordinates
        }
        // The arcs written with X0 are full circles back to the origin; the others end at twice
        // the radius.
        EXPECT_EQ(toolpath.segments.back().end.x, float(c.arc.find("X0 ") != std::string::npos ? 0 : 2 * c.r));
    }
}

// A coarser rotary step and spline tolerance make fewer pieces; straight moves stay one segment.
TEST(ToolpathDetail, RotaryStepAndSplineToleranceAreTheCallers) {
    // Two lines are straight, the rapid and G1 X30; the A90 move and the spline are the cut moves
    // whose pieces depend on the detail.
    const std::vector<std::string> lines = {"G0 Y10", "G1 A90", "G5 X20 Y0 I5 J20 P-5 Q20", "G1 X30"};
    Toolpath fine, coarse;
    const ToolpathCount fineCount = fine.build(lines, ToolpathDetail(), 1000000);
    ToolpathDetail coarser;
    // 90 degrees in 30 degree steps gives the 3 rotary pieces checked below.
    coarser.rotaryStepDegrees = 30;
    coarser.splineTolerance = 1.6;
    const ToolpathCount coarseCount = coarse.build(lines, coarser, 1000000);
    EXPECT_EQ(fineCount.segments, fine.segments.size());
    EXPECT_EQ(coarseCount.segments, coarse.segments.size());
    EXPECT_EQ(fineCount.segments - fineCount.cutSegments, 2u);  // the rapid and the last line
    EXPECT_EQ(coarseCount.segments - coarseCount.cutSegments, 2u);
    size_t rotaryPieces = 0;
    for (const ToolpathSegment& s : coarse.segments) rotaryPieces += s.lineIndex == 1;
    EXPECT_EQ(rotaryPieces, 3u);
    // The coarser step and tolerance cut the pieces of the cut moves by more than half.
    EXPECT_LT(coarseCount.cutSegments * 2, fineCount.cutSegments);
    expectPoint(coarse.segments.back().end, 30, 0, 0);
}

// Past the limit nothing more is kept, but the count is the whole program's, arcs and splines
// included; the line bookkeeping covers every line.
TEST(ToolpathDetail, LimitKeepsTheBeginningAndCountsTheRest) {
    const std::vector<std::string> lines = {"G1 X10 F500", "G2 X0 Y0 I5 J0", "G1 A90",
                                            "G5 X20 Y0 I5 J20 P-5 Q20", "G0 X0", "G3 X10 Y0 R5"};
    Toolpath whole;
    const ToolpathCount wholeCount = whole.build(lines, sagittaDetail(0.01), 1000000);
    ASSERT_EQ(wholeCount.segments, whole.segments.size());
    // Limits of 0, 1, 30 and one short of the whole test the edges: what is kept must be exactly
    // the first limit segments of the full build.
    for (const size_t limit : {size_t(0), size_t(1), size_t(30), wholeCount.segments - 1}) {
        SCOPED_TRACE(limit);
        Toolpath limited;
        const ToolpathCount count = limited.build(lines, sagittaDetail(0.01), limit);
        // The counts still cover the arc, the A move and the spline that lie past the limit.
        EXPECT_EQ(count.segments, wholeCount.segments);
        EXPECT_EQ(count.cutSegments, wholeCount.cutSegments);
        EXPECT_EQ(limited.segments.size(), limit);
        EXPECT_EQ(limited.lineCommandCount, whole.lineCommandCount);
        for (size_t i = 0; i < limit; ++i) EXPECT_EQ(limited.segments[i].end.x, whole.segments[i].end.x);
    }
}

// A build far past its limit stops keeping segments once its course shows it, and still counts all;
// the logged cut moves give the same count at any detail without building again.
TEST(ToolpathDetail, FarPastTheLimitKeepsLessAndTheCutMovesPredictEveryDetail) {
    std::vector<std::string> lines;
    // 80000 lines alternate straight moves with arcs or A moves, so a limit of a third of the
    // whole is passed early in the program.
    for (int i = 0; i < 40000; ++i) {
        lines.push_back("G1 X" + std::to_string(i % 50) + " Y0 F800");
        lines.push_back(i % 2 ? "G3 X" + std::to_string(i % 50 + 10) + " Y0 R5" : "G1 A" + std::to_string(i % 360));
    }
    Toolpath whole;
    std::vector<CutMove> moves;
    // Passing a CutMove vector logs every cut move of the build, from which each detail's count is
    // then predicted.
    const ToolpathCount wholeCount = whole.build(lines, sagittaDetail(0.01), SIZE_MAX, &moves);
    ASSERT_EQ(wholeCount.segments, whole.segments.size());
    const size_t limit = wholeCount.segments / 3;
    Toolpath limited;
    const ToolpathCount count = limited.build(lines, sagittaDetail(0.01), limit);
    EXPECT_EQ(count.segments, wholeCount.segments);
    EXPECT_LT(limited.segments.size(), limit);

    // Straight moves do not depend on detail, so the uncut count is added to every prediction.
    size_t uncut = wholeCount.segments - wholeCount.cutSegments;
    for (const double sagitta : {0.01, 0.3, 2.0}) {
        SCOPED_TRACE(sagitta);
        size_t predicted = uncut;
        for (const CutMove& move : moves) predicted += cutMovePieces(move, sagittaDetail(sagitta));
        Toolpath built;
        // Each prediction must equal a full build at that sagitta.
        EXPECT_EQ(predicted, built.build(lines, sagittaDetail(sagitta), SIZE_MAX).segments);
    }
}

}  // namespace

// A drilling cycle is drawn as the moves a job sends for it: across, down to R, the feed to the
// bottom and back up to the height before, for the cycle's line and for each modal repeat.
TEST(Toolpath, DrillingCyclesAreDrawnAsTheirMoves) {
    // G98 G81 from Z5 with R1 and Z-1.5 gives a rapid across to X10 Y5, a move down to Z1, a feed
    // to Z-1.5 and a move back up to Z5. The lower-case x20 repeats the cycle at X20, and G80 ends
    // it.
    const Toolpath toolpath = built({"G21 G90", "G0 Z5", "G98 G81 X10 Y5 Z-1.5 R1 F100", "x20", "G80", "G0 X0"});
    const auto segments = segmentsOf(toolpath);
    std::vector<int32_t> bottoms;
    for (const auto& segment : segments) {
        // An exact float compare works because -1.5 is the programmed depth, and only the two
        // cycle lines reach it.
        if (segment.end.z == -1.5f) bottoms.push_back(segment.lineIndex);
    }
    EXPECT_EQ(bottoms, (std::vector<int32_t>{2, 3}));
    ASSERT_GE(segments.size(), 2u);
    expectPoint(segments[segments.size() - 2].end, 20, 5, 5);  // G98: back to the height before the cycle
    EXPECT_EQ(toolpath.lineCommandCount[3] - toolpath.lineCommandCount[2], 4) << "across, down to R, drill, up";
}
