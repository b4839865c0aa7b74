// Program lines made to follow a height map: pieces, arcs as lines, Z moved by the map, modes kept, and
// the lines the map cannot take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "grbl/gcode_words.h"
#include "machine/height_map_leveller.h"
#include "machine/macro.h"

namespace {

// A twisted plate is bilinear, so the map gives it exactly everywhere.
double surface(double x, double y) { return 0.3 + 0.01 * x - 0.02 * y + 0.0005 * x * y; }

HeightMap twistedMap() {
    HeightMap map;
    map.grid = *makeHeightMapGrid(-10, -10, 50, 40, 0, 7, 6);  // 10 mm spacing
    for (int row = 0; row < map.grid.rows; ++row) {
        for (int column = 0; column < map.grid.columns; ++column)
            map.z.push_back(surface(map.grid.x(column), map.grid.y(row)));
    }
    return map;
}

struct Point {
    double x, y, z;
    bool feed;
};

// Runs what the leveller sent like the controller would: absolute or incremental, mm or inches.
struct Receiver {
    double position[3] = {std::nan(""), std::nan(""), std::nan("")};  // until a line names the axis
    bool incremental = false;
    bool inches = false;
    bool feed = false;
    std::vector<Point> points;

    void take(const std::string& lines) {
        std::size_t start = 0;
        while (start <= lines.size()) {
            std::size_t end = lines.find('\n', start);
            if (end == std::string::npos) end = lines.size();
            takeLine(lines.substr(start, end - start));
            start = end + 1;
        }
    }
    void takeLine(const std::string& line) {
        std::vector<GcodeWord> words;
        ASSERT_TRUE(readGcodeWords(line, words)) << line;
        bool moved = false;
        for (const GcodeWord& word : words) {
            if (word.letter == 'G' && word.value == 91) incremental = true;
            if (word.letter == 'G' && word.value == 90) incremental = false;
            if (word.letter == 'G' && word.value == 20) inches = true;
            if (word.letter == 'G' && word.value == 21) inches = false;
            if (word.letter == 'G' && (word.value == 0 || word.value == 1)) feed = word.value == 1;
            EXPECT_FALSE(word.letter == 'G' && (word.value == 2 || word.value == 3)) << "an arc left: " << line;
        }
        for (const GcodeWord& word : words) {
            const int axis = word.letter == 'X' ? 0 : word.letter == 'Y' ? 1 : word.letter == 'Z' ? 2 : -1;
            if (axis < 0) continue;
            const double mm = word.value * (inches ? 25.4 : 1.0);
            position[axis] = incremental ? position[axis] + mm : mm;
            moved = true;
        }
        if (moved && !std::isnan(position[0] + position[1] + position[2])) points.push_back({position[0], position[1], position[2], feed});
    }
};

std::string levelled(HeightMapLeveller& leveller, const std::string& line) {
    std::string out, problem, detail;
    EXPECT_TRUE(leveller.level(line, &out, problem, detail)) << line << ": " << problem << " " << detail;
    return out;
}

// Runs a program through the leveller and the receiver; `programmedZ` gives the Z the program meant
// at each received point (mm), checked against the surface there.
void expectFollowsSurface(const std::vector<std::string>& program, double pieceLength,
                          double (*programmedZ)(const Point&), double arcRadius = 0, double cx = 0, double cy = 0) {
    const HeightMap map = twistedMap();
    HeightMapLeveller leveller(&map, pieceLength);
    Receiver receiver;
    Point last{};
    bool haveLast = false;
    for (const std::string& line : program) receiver.take(levelled(leveller, line));
    for (const Point& point : receiver.points) {
        EXPECT_NEAR(point.z, programmedZ(point) + surface(point.x, point.y), 1e-4) << point.x << " " << point.y;
        if (haveLast && point.feed) {
            const double dx = point.x - last.x, dy = point.y - last.y;
            EXPECT_LE(std::hypot(dx, dy), pieceLength + 1e-3) << "a piece is too long at " << point.x << " " << point.y;
            if (arcRadius > 0) {
                EXPECT_NEAR(std::hypot(point.x - cx, point.y - cy), arcRadius, 1e-3);
            }
        }
        last = point;
        haveLast = true;
    }
}

TEST(HeightMapLeveller, StraightFeedMovesFollowTheSurfaceInShortPieces) {
    expectFollowsSurface({"G21 G90", "G0 X0 Y0", "G0 Z2", "G1 Z-0.1 F100", "G1 X40 Y30 F600", "G1 X0"}, 2.5,
                         [](const Point& p) { return p.feed ? -0.1 : 2.0; });
    // Incremental, in inches, with CAM's untidiness.
    expectFollowsSurface({"g20g90 (inch)", "G0 X.5 Y.5", "g0z.1", "G91 G1Z-.204F4.", "x1.2 y.3", "X-1.", "g90"}, 6.0,
                         [](const Point& p) { return p.feed ? 0.1 * 25.4 - 0.204 * 25.4 : 0.1 * 25.4; });
}

TEST(HeightMapLeveller, ArcsBecomeLinesOnTheCircleThatFollowTheSurface) {
    // A whole circle by I/J, then half of one back by R, radius 12 about (20, 15).
    expectFollowsSurface({"G17 G21 G90", "G0 X8 Y15 Z1", "G1 Z-0.2 F100", "G2 X8 Y15 I12 J0 F500", "G3 X32 Y15 R12"},
                         2.0, [](const Point& p) { return p.feed ? -0.2 : 1.0; }, 12, 20, 15);
}

TEST(HeightMapLeveller, KeepsTheLinesOwnWordsOnItsFirstPieceAndPassesOtherLines) {
    const HeightMap map = twistedMap();
    HeightMapLeveller leveller(&map, 6);
    EXPECT_EQ(levelled(leveller, "(Roughing) M3 S12000"), "(Roughing) M3 S12000");
    EXPECT_EQ(levelled(leveller, "G4 P0.5"), "G4 P0.5");
    // A moved line's other words keep every digit they were written with.
    levelled(leveller, "G0 X0 Y0 Z1");
    const std::string fine = levelled(leveller, "G1 X1 Z-0.5 F1234.5678 S12000.5 M3");
    EXPECT_EQ(fine.rfind("F1234.5678S12000.5M3G1X1Y0Z", 0), 0u) << fine;
    EXPECT_EQ(levelled(leveller, "G43.1 Z12.5"), "G43.1 Z12.5") << "a tool length offset is not a move";
    levelled(leveller, "G0 X0 Y0 Z1");
    const std::string out = levelled(leveller, "N20 G1 X10 Z-0.5 F300 M8 (cut)");
    EXPECT_EQ(out.rfind("N20F300M8G1X5Y0Z", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(out.find("M8"), out.rfind("M8")) << "the other words go once";
    // Moves outside the program's coordinates pass as written; a feed move must then start afresh.
    EXPECT_EQ(levelled(leveller, "G53 G0 Z-1"), "G53 G0 Z-1");
    std::string problem, detail, text;
    EXPECT_FALSE(leveller.level("G1 X20 Y5", &text, problem, detail));
    EXPECT_EQ(problem, "height_map.unknown_start");
    levelled(leveller, "G0 X20 Y5 Z1");
    EXPECT_TRUE(leveller.level("G1 X21 Y5", &text, problem, detail));
}

// A line that fits the controller's limit can make a longer first piece (its words plus three
// coordinates with six decimals in inches): its words then go on a line of their own. A pause goes
// after the whole move, not after its first piece.
TEST(HeightMapLeveller, NoLineSentIsTooLongAndAPauseFollowsTheWholeMove) {
    const HeightMap map = twistedMap();
    HeightMapLeveller leveller(&map, 5);
    Receiver receiver;
    for (const char* line : {"G20 G90", "G0 X0 Y0 Z.1", "G1 Z-.01 F10"}) receiver.take(levelled(leveller, line));
    const std::string full = "N99999 G17 G20 G40 G49 G54 G61 G90 G94 M3 S24000 M7 M8 T12 F48.6043 G1X1.9Y1.5";
    ASSERT_LE(full.size(), kControllerLineLimit);
    const std::string out = levelled(leveller, full);
    EXPECT_EQ(out.substr(0, out.find('\n')), "N99999G17G20G40G49G54G61G90G94M3S24000M7M8T12F48.6043");
    const std::string paused = levelled(leveller, "G1 X0 Y0 M0");
    EXPECT_EQ(paused.find("M0"), paused.size() - 2) << paused;
    for (const std::string& sent : {out, paused}) {
        std::size_t start = 0;
        for (std::size_t end = sent.find('\n'); start <= sent.size(); end = sent.find('\n', start)) {
            if (end == std::string::npos) end = sent.size();
            EXPECT_LE(end - start, kControllerLineLimit) << sent.substr(start, end - start);
            start = end + 1;
        }
        receiver.take(sent);
    }
    ASSERT_GT(receiver.points.size(), 20u);
    for (const Point& point : receiver.points) {
        if (point.feed) {
            EXPECT_NEAR(point.z, -0.01 * 25.4 + surface(point.x, point.y), 1e-4) << point.x << " " << point.y;
        }
    }
}

TEST(HeightMapLeveller, RefusesWhatTheMapCannotTake) {
    const HeightMap map = twistedMap();
    struct Case {
        std::vector<std::string> program;
        const char* problem;
    };
    const Case cases[] = {
        {{"G0 X0 Y0 Z1", "G1 X60 F100"}, "height_map.outside"},
        {{"G0 X0 Y0 Z1", "G0 X-11"}, "height_map.outside"},
        {{"G0 X45 Y30 Z1", "G2 X45 Y30 I0 J-8 F100"}, "height_map.outside"},  // the circle leaves at the top
        {{"G1 X1 Y1 Z0 F100"}, "height_map.unknown_start"},
        {{"G0 X0 Y0 Z1", "G92 X0"}, "height_map.offset_change"},
        {{"G10 L20 P1 X0"}, "height_map.offset_change"},
        {{"G54", "G0 X0 Y0 Z1", "G55"}, "height_map.coordinate_change"},
        {{"G0 X0 Y0 Z1", "G93 G1 X5 F10"}, "height_map.inverse_time"},
        {{"G0 X0 Y0 Z1", "G2 X30 Y0 R10 F100"}, "height_map.bad_arc"},  // too far for the radius
    };
    for (const Case& c : cases) {
        HeightMapLeveller leveller(&map, 5);
        std::string problem, detail, out;
        bool accepted = true;
        for (const std::string& line : c.program) accepted = accepted && leveller.level(line, &out, problem, detail);
        EXPECT_FALSE(accepted) << c.program.back();
        EXPECT_EQ(problem, c.problem) << c.program.back() << " " << detail;
    }
    HeightMap holed = map;
    holed.z[8] = std::nan("");  // point (1, 1) at X0 Y0
    HeightMapLeveller leveller(&holed, 5);
    std::string problem, detail, out;
    EXPECT_FALSE(leveller.level("G0 X1 Y1 Z1", &out, problem, detail));
    EXPECT_EQ(problem, "height_map.point_missing");
}

}  // namespace
