// The height map's grid, interpolation, neighbour check and text file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "machine/height_map.h"

namespace {

// Tests for building a height map grid, bilinear interpolation of heights, the steepest step
// between neighbouring points, and saving, loading and parsing the map's text form. tiltedMap
// builds a 4 by 3 grid over 0..30 by 0..20, so points sit 10 mm apart, with heights from a plane z
// = 0.01x - 0.02y + 0.0001234. Heights are pushed row by row, so point (column, row) lives at
// z[row * 4 + column]. Each test takes its own copy and changes single points to make holes,
// twists or steps.
HeightMap tiltedMap() {
    HeightMap map;
    map.grid = *makeHeightMapGrid(0, 0, 30, 20, 0, 4, 3);
    // Fractional offsets check that the file gives the work offset back exactly, since it is
    // compared for equality after loading.
    map.workOffset = {-100.5, -80.25, -42.125};
    for (int row = 0; row < map.grid.rows; ++row) {
        for (int column = 0; column < map.grid.columns; ++column)
            map.z.push_back(0.01 * map.grid.x(column) - 0.02 * map.grid.y(row) + 0.0001234);
    }
    return map;
}

TEST(HeightMapGrid, CoversTheExtentWithMicrometrePositions) {
    struct Case {
        double minX, minY, maxX, maxY, margin;
        int columns, rows;
        double spacing;
        int expectColumns, expectRows;
    };
    // A case gives either column and row counts with zero spacing, or zero counts with a spacing
    // from which the counts follow.
    const Case cases[] = {
        {0, 0, 40, 40, 0, 5, 5, 0, 5, 5},
        {1.2345, -3.3333, 50.1, 20.7, 2, 7, 4, 0, 7, 4},
        {0, 0, 40, 25, 5, 0, 0, 10, 6, 5},  // -5..45 and -5..30 at 10 mm
        {0, 0, 10, 10, 0, 0, 0, 3, 5, 5},   // 0..12 covers 0..10
    };
    for (const Case& c : cases) {
        const auto grid = makeHeightMapGrid(c.minX, c.minY, c.maxX, c.maxY, c.margin, c.columns, c.rows, c.spacing);
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->columns, c.expectColumns);
        EXPECT_EQ(grid->rows, c.expectRows);
        // The grid may start below and end above the margin-widened extent, with 1e-9 of slack at
        // the far edges for rounding.
        EXPECT_LE(grid->originX, c.minX - c.margin);
        EXPECT_LE(grid->originY, c.minY - c.margin);
        EXPECT_GE(grid->maxX(), c.maxX + c.margin - 1e-9);
        EXPECT_GE(grid->maxY(), c.maxY + c.margin - 1e-9);
        for (int column = 0; column < grid->columns; ++column) {
            // Every x position must be a whole number of micrometres to within 1e-6.
            const double micrometres = grid->x(column) * 1000;
            EXPECT_NEAR(micrometres, std::round(micrometres), 1e-6) << "point " << column << " is not probed where stored";
        }
    }
    EXPECT_FALSE(makeHeightMapGrid(0, 0, 0, 10, 0, 3, 3));                 // no width
    EXPECT_FALSE(makeHeightMapGrid(0, 0, 10, 10, 0, 1, 3));                // one column
    EXPECT_FALSE(makeHeightMapGrid(0, 0, 10, 10, 0, 0, 0, 0.01));          // too many points
    EXPECT_FALSE(makeHeightMapGrid(0, 0, std::nan(""), 10, 0, 3, 3));
}

TEST(HeightMap, InterpolatesBilinearlyInsideAndNothingOutsideOrBesideAMissingPoint) {
    HeightMap map = tiltedMap();
    // at takes column then row, so the corner (30, 20) is at(3, 2).
    EXPECT_NEAR(*map.heightAt(0, 0), map.at(0, 0), 1e-12);
    EXPECT_NEAR(*map.heightAt(30, 20), map.at(3, 2), 1e-12);
    EXPECT_NEAR(*map.heightAt(17.3, 4.1), 0.01 * 17.3 - 0.02 * 4.1 + 0.0001234, 1e-12) << "a plane is exact";
    // A twist inside one cell: the centre is the mean of its corners.
    map.z[1] += 0.4;  // point (1, 0)
    EXPECT_NEAR(*map.heightAt(15, 5), (map.at(1, 0) + map.at(2, 0) + map.at(1, 1) + map.at(2, 1)) / 4, 1e-12);
    // Both points are just 0.01 mm outside the grid.
    EXPECT_FALSE(map.heightAt(-0.01, 5));
    EXPECT_FALSE(map.heightAt(5, 20.01));
    // A NaN at (0, 0) spoils its cell, which holds (2, 2), but not the cell 20..30 by 10..20 that
    // holds (25, 15).
    map.z[0] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(map.complete());
    EXPECT_FALSE(map.heightAt(2, 2));
    EXPECT_TRUE(map.heightAt(25, 15)) << "cells away from the missing point still interpolate";
}

TEST(HeightMap, SteepestStepFindsTheLargestNeighbourDifference) {
    HeightMap map = tiltedMap();
    EXPECT_NEAR(steepestStep(map).difference, 0.2, 1e-9);  // 10 mm along Y at 0.02
    // Raising (3, 2) by 1.5 makes its neighbours (3, 1) and (2, 2) the steepest pairs, and either
    // may be the one reported.
    map.z[2 * 4 + 3] += 1.5;  // point (3, 2)
    const HeightMapStep step = steepestStep(map);
    EXPECT_GT(step.difference, kHeightMapStepWarning);
    EXPECT_TRUE((step.column == 3 && step.row == 1) || (step.column == 2 && step.row == 2));
}

TEST(HeightMapFile, KeepsEveryPointTheGridAndTheWorkOffset) {
    HeightMap map = tiltedMap();
    // A missing point must come back from the file as NaN, not as a number.
    map.z[5] = std::numeric_limits<double>::quiet_NaN();
    const std::string path = ::testing::TempDir() + "/height_map_test.map";
    ASSERT_TRUE(saveHeightMap(path, map));
    std::string problem;
    const auto loaded = loadHeightMap(path, &problem);
    ASSERT_TRUE(loaded) << problem;
    EXPECT_EQ(loaded->grid.columns, 4);
    EXPECT_EQ(loaded->grid.rows, 3);
    EXPECT_DOUBLE_EQ(loaded->grid.spacingX, 10);
    EXPECT_EQ(loaded->workOffset, map.workOffset);
    for (std::size_t i = 0; i < map.z.size(); ++i) {
        if (std::isnan(map.z[i])) {
            EXPECT_TRUE(std::isnan(loaded->z[i]));
        } else {
            // Heights need only match to 1e-6 because the text keeps six decimals.
            EXPECT_NEAR(loaded->z[i], map.z[i], 1e-6) << i;
        }
    }
    std::remove(path.c_str());
    // Once the file is removed, loading it fails.
    EXPECT_FALSE(loadHeightMap(path, &problem));
}

TEST(HeightMapFile, RefusesBadFilesSayingWhy) {
    const std::string good = heightMapText(tiltedMap());
    // Each case changes one piece of the good text; the piece must be present, because find's
    // result is used as the replace position unchecked.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        std::string text;
        const char* problem;
    };
    // Each expected problem need only appear somewhere in the message, so it names the field or
    // row at fault.
    const Case cases[] = {
        {"", "not a height map"},
        {"G0 X1\n", "not a height map"},
        {replaced("height_map 1", "height_map 2"), "version"},
        {replaced("work_offset -100.500000 ", "work_offset "), "work_offset"},
        {replaced("grid 4 3", "grid 4 1"), "grid"},
        {replaced("grid 4 3", "grid 4.5 3"), "grid"},
        {replaced("grid 4 3", "grid 900 3"), "grid"},
        {replaced("spacing 10", "spacing -10"), "spacing"},
        {replaced("origin 0.000000", "origin x"), "origin"},
        {replaced("row 1 ", "row 2 "), "row 1"},
        {replaced("row 2 ", "row 2 1.0 "), "row 2"},
        {replaced("row 0 0.000123", "row 0 nan"), "bad height"},
        {replaced("row 0 0.000123", "row 0 0.1mm"), "bad height"},
        {good.substr(0, good.find("row 2")), "row 2"},
        {good + "row 3 1 2 3 4\n", "after the last row"},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_FALSE(parseHeightMap(c.text, &problem)) << c.text;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem << "\n" << c.text;
    }
    std::string crlf;
    // Every newline becomes CRLF.
    for (char c : good) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The problem string is not passed, so the parse is checked only for success.
    EXPECT_TRUE(parseHeightMap("# written by hand\n\n" + crlf)) << "comments, blank lines and CRLF are fine";
}

}  // namespace
