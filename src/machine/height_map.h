// A height map of the stock: the probed work Z of its top on a grid of points, the work offset it was
// probed under, bilinear interpolation between the points, and its text file.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

// The points of a map: `columns` x `rows` of them, from the origin at the given spacing (work mm).
struct HeightMapGrid {
    double originX = 0;
    double originY = 0;
    double spacingX = 0;
    double spacingY = 0;
    int columns = 0;
    int rows = 0;

    double x(int column) const { return originX + spacingX * column; }
    double y(int row) const { return originY + spacingY * row; }
    double maxX() const { return x(columns - 1); }
    double maxY() const { return y(rows - 1); }
    int pointCount() const { return columns * rows; }
};

constexpr int kMaxHeightMapSide = 200;  // points along one side

// A grid over the rectangle (min to max, a margin added on every side), with positions that are whole
// micrometres so each point is probed exactly where it is stored. Either `spacing` above 0 (the
// columns and rows follow, the rectangle's far sides rounded up to a whole step) or `columns` and
// `rows` (2 or more each; the spacing is rounded up to the micrometre). None for an empty or unusable
// request, or more than kMaxHeightMapSide points on a side.
std::optional<HeightMapGrid> makeHeightMapGrid(double minX, double minY, double maxX, double maxY, double margin,
                                               int columns, int rows, double spacing = 0);

struct HeightMap {
    HeightMapGrid grid;
    std::vector<double> z;              // row by row from the origin; NaN: no contact there
    std::array<double, 3> workOffset{};  // machine position of the work zero it was probed under

    double at(int column, int row) const { return z[static_cast<std::size_t>(row) * grid.columns + column]; }
    bool complete() const;  // every point was probed
    bool covers(double x, double y) const;
    // The bilinear interpolation of the four points around (x, y); none outside the grid or beside a
    // point without contact.
    std::optional<double> heightAt(double x, double y) const;
};

// The largest difference between two neighbouring points (along a row or a column), and where.
struct HeightMapStep {
    double difference = 0;
    int column = 0;
    int row = 0;
};
HeightMapStep steepestStep(const HeightMap& map);
// A map whose neighbours differ by more than this is shown with a warning before it is used (mm).
constexpr double kHeightMapStepWarning = 0.5;

// The file: comment lines start with "#"; then, one per line and in this order,
//   height_map 1
//   work_offset X Y Z        machine position of the work zero the map was probed under (mm)
//   grid COLUMNS ROWS
//   origin X Y               work position of the first point (mm)
//   spacing DX DY
//   row N Z0 Z1 ...          one line per row from 0, COLUMNS heights each (work Z, mm), "none" where
//                            the probe found no contact
std::string heightMapText(const HeightMap& map);
// The map in `text`, or none with `problem` saying what is wrong (English, for the log and the tests).
std::optional<HeightMap> parseHeightMap(const std::string& text, std::string* problem = nullptr);
// Writes the file, creating its folder when missing; false when it cannot be written.
bool saveHeightMap(const std::string& path, const HeightMap& map);
std::optional<HeightMap> loadHeightMap(const std::string& path, std::string* problem = nullptr);
