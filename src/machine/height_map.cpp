/*
 * Builds probing grids whose points sit on whole micrometres, answers interpolated heights and the
 * largest neighbour step of a probed map, and turns a map into its text file and back.
 * makeHeightMapGrid sets a grid's origin, spacing and point count. The map's z holds one height
 * per point, row by row, with NaN where there was no contact, and heightAt, complete and
 * steepestStep read it through at(). heightMapText writes the records in the order parseHeightMap
 * demands, and saveHeightMap and loadHeightMap wrap those two with the file system.
 */
#include "machine/height_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

// One micrometre in the map's millimetres; grid positions and spacings are rounded to whole
// multiples of it.
constexpr double kMicrometre = 0.001;
constexpr double kEdge = 1e-6;  // a position this close to the grid's edge is on it

// The 1e-9 slack stops division error from costing a whole step: 1.9999999999999 mm floors to 2000
// micrometres, not 1999, and micrometresUp turns 2.0000000000001 into 2000, not 2001.
double micrometresDown(double value) { return std::floor(value / kMicrometre + 1e-9) * kMicrometre; }
double micrometresUp(double value) { return std::ceil(value / kMicrometre - 1e-9) * kMicrometre; }

// Six decimals keep micrometre positions, and heights finer than that, in the file.
std::string number(double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

}  // namespace

std::optional<HeightMapGrid> makeHeightMapGrid(double minX, double minY, double maxX, double maxY, double margin,
                                               int columns, int rows, double spacing) {
    // A NaN or infinite bound, margin or spacing refuses the grid before any arithmetic; columns
    // and rows are checked only on the branch that uses them.
    for (double value : {minX, minY, maxX, maxY, margin, spacing}) {
        if (!std::isfinite(value)) return std::nullopt;
    }
    // Zero spacing selects the columns-and-rows branch below; a negative margin or spacing is
    // refused.
    if (margin < 0 || spacing < 0) return std::nullopt;
    minX -= margin;
    minY -= margin;
    maxX += margin;
    maxY += margin;
    // Written as negations so a zero-width or inverted rectangle, after the margin, is refused.
    if (!(maxX > minX) || !(maxY > minY)) return std::nullopt;
    HeightMapGrid grid;
    // The origin is floored to a micrometre, so it never lies inside the widened rectangle: minX
    // 1.2345 gives 1.234.
    grid.originX = micrometresDown(minX);
    grid.originY = micrometresDown(minY);
    if (spacing > 0) {
        // The spacing is rounded up, so 0.0005 becomes 0.001 and every step is whole micrometres.
        grid.spacingX = grid.spacingY = micrometresUp(spacing);
        if (grid.spacingX <= 0) return std::nullopt;
        // Steps needed to reach the far side, rounded up so the last point lands at or beyond
        // maxX. Origin 0, maxX 10 and spacing 3 give ceil(3.33) = 4 steps, 5 columns ending at 12;
        // the -1e-9 keeps an exact fit such as maxX 9 at 3 steps.
        const double across = std::ceil((maxX - grid.originX) / grid.spacingX - 1e-9);
        const double along = std::ceil((maxY - grid.originY) / grid.spacingY - 1e-9);
        // Checked in double before the int cast, so a huge step count never reaches the
        // conversion.
        if (across + 1 > kMaxHeightMapSide || along + 1 > kMaxHeightMapSide) return std::nullopt;
        grid.columns = static_cast<int>(across) + 1;
        grid.rows = static_cast<int>(along) + 1;
    } else {
        // Two points or more per side keep the divisions below off zero and give heightAt at least
        // one cell.
        if (columns < 2 || rows < 2 || columns > kMaxHeightMapSide || rows > kMaxHeightMapSide) return std::nullopt;
        grid.columns = columns;
        grid.rows = rows;
        // Rounding the spacing up puts the last column at or past maxX: origin 0, maxX 10 and 4
        // columns give 10/3 rounded up to 3.334, so the last column sits at 10.002.
        grid.spacingX = micrometresUp((maxX - grid.originX) / (columns - 1));
        grid.spacingY = micrometresUp((maxY - grid.originY) / (rows - 1));
    }
    return grid;
}

// True when no point is NaN; an empty z counts as complete.
bool HeightMap::complete() const {
    return std::none_of(z.begin(), z.end(), [](double value) { return std::isnan(value); });
}

// Inclusive bounds widened by kEdge, so the far edge, computed as origin plus spacing times a
// count, still counts as inside despite rounding.
bool HeightMap::covers(double x, double y) const {
    return x >= grid.originX - kEdge && x <= grid.maxX() + kEdge && y >= grid.originY - kEdge &&
           y <= grid.maxY() + kEdge;
}

std::optional<double> HeightMap::heightAt(double x, double y) const {
    // With fewer than two columns or rows there is no cell, and the clamp ranges below would be
    // inverted.
    if (!covers(x, y) || grid.columns < 2 || grid.rows < 2) return std::nullopt;
    const double u = (x - grid.originX) / grid.spacingX;
    const double v = (y - grid.originY) / grid.spacingY;
    // The cell's lower corner, clamped to columns - 2 so a point on the far edge uses the last
    // cell with s = 1. With 3 columns at spacing 1, x = 2 gives u = 2, column 1 and s = 1, which
    // is column 2's height.
    const int column = std::clamp(static_cast<int>(std::floor(u)), 0, grid.columns - 2);
    const int row = std::clamp(static_cast<int>(std::floor(v)), 0, grid.rows - 2);
    // Clamped so the kEdge slack outside the grid does not extrapolate.
    const double s = std::clamp(u - column, 0.0, 1.0);
    const double t = std::clamp(v - row, 0.0, 1.0);
    const double z00 = at(column, row), z10 = at(column + 1, row);
    const double z01 = at(column, row + 1), z11 = at(column + 1, row + 1);
    // Blends along X in the lower and upper rows, then along Y. A NaN corner makes the result NaN
    // even at weight 0, because NaN times zero is NaN, so no height is given beside a missing
    // point.
    const double height = (z00 * (1 - s) + z10 * s) * (1 - t) + (z01 * (1 - s) + z11 * s) * t;
    if (std::isnan(height)) return std::nullopt;
    return height;
}

// Compares each point with its next neighbour along the row and along the column, so each
// neighbouring pair is seen once; the reported column and row are the pair's first point. A pair
// containing NaN fails the > test and is skipped, and a flat map returns difference 0 at column 0,
// row 0.
HeightMapStep steepestStep(const HeightMap& map) {
    HeightMapStep steepest;
    const auto consider = [&](int column, int row, int nextColumn, int nextRow) {
        const double difference = std::fabs(map.at(column, row) - map.at(nextColumn, nextRow));
        if (difference > steepest.difference) steepest = HeightMapStep{difference, column, row};
    };
    for (int row = 0; row < map.grid.rows; ++row) {
        for (int column = 0; column < map.grid.columns; ++column) {
            if (column + 1 < map.grid.columns) consider(column, row, column + 1, row);
            if (row + 1 < map.grid.rows) consider(column, row, column, row + 1);
        }
    }
    return steepest;
}

// The records follow in exactly the order parseHeightMap requires, and NaN heights are written as
// none rather than as a number.
std::string heightMapText(const HeightMap& map) {
    std::string text =
        "# Brovane Control height map: the work Z of the stock's top probed on a grid (mm).\n"
        "# work_offset is the machine position of the work zero it was probed under; \"none\" marks a\n"
        "# point where the probe found no contact.\n"
        "height_map 1\n";
    text += "work_offset " + number(map.workOffset[0]) + " " + number(map.workOffset[1]) + " " +
            number(map.workOffset[2]) + "\n";
    text += "grid " + std::to_string(map.grid.columns) + " " + std::to_string(map.grid.rows) + "\n";
    text += "origin " + number(map.grid.originX) + " " + number(map.grid.originY) + "\n";
    text += "spacing " + number(map.grid.spacingX) + " " + number(map.grid.spacingY) + "\n";
    for (int row = 0; row < map.grid.rows; ++row) {
        text += "row " + std::to_string(row);
        for (int column = 0; column < map.grid.columns; ++column) {
            const double z = map.at(column, row);
            text += " " + (std::isnan(z) ? std::string("none") : number(z));
        }
        text += "\n";
    }
    return text;
}

namespace {

// The next line that is not blank or a comment, split into words; false at the end.
bool nextRecord(std::istringstream& in, std::vector<std::string>& words) {
    std::string line;
    while (std::getline(in, line)) {
        // Removes the carriage return of CRLF line endings before splitting.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream split(line);
        words.clear();
        for (std::string word; split >> word;) words.push_back(word);
        if (!words.empty() && words[0][0] != '#') return true;
    }
    return false;
}

// Accepts a word only when strtod consumes all of it and the value is finite, so 1.5mm, nan and
// inf are refused.
bool readNumber(const std::string& word, double& value) {
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    return end != word.c_str() && *end == '\0' && std::isfinite(value);
}

bool readNumbers(const std::vector<std::string>& words, const char* key, std::size_t count, double* values) {
    // The key must be followed by exactly `count` numbers; a missing or extra word fails the
    // record.
    if (words.size() != count + 1 || words[0] != key) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!readNumber(words[i + 1], values[i])) return false;
    }
    return true;
}

// Sets the message only when the caller asked for one, and returns none so each check can return
// it directly.
std::optional<HeightMap> refuse(std::string* problem, const std::string& why) {
    if (problem) *problem = why;
    return std::nullopt;
}

}  // namespace

std::optional<HeightMap> parseHeightMap(const std::string& text, std::string* problem) {
    std::istringstream in(text);
    std::vector<std::string> words;
    // The version must be the word 1 exactly, so 1.0 is reported as an unknown version.
    if (!nextRecord(in, words) || words.size() != 2 || words[0] != "height_map")
        return refuse(problem, "not a height map");
    if (words[1] != "1") return refuse(problem, "unknown height map version " + words[1]);
    HeightMap map;
    double values[3];
    if (!nextRecord(in, words) || !readNumbers(words, "work_offset", 3, values))
        return refuse(problem, "work_offset X Y Z expected");
    map.workOffset = {values[0], values[1], values[2]};
    // Counts are read as doubles, so 3.5 is refused rather than truncated; the 2 to
    // kMaxHeightMapSide bounds match makeHeightMapGrid's.
    if (!nextRecord(in, words) || !readNumbers(words, "grid", 2, values) || values[0] != std::floor(values[0]) ||
        values[1] != std::floor(values[1]) || values[0] < 2 || values[1] < 2 || values[0] > kMaxHeightMapSide ||
        values[1] > kMaxHeightMapSide)
        return refuse(problem, "grid COLUMNS ROWS expected, 2 to " + std::to_string(kMaxHeightMapSide) + " each");
    map.grid.columns = static_cast<int>(values[0]);
    map.grid.rows = static_cast<int>(values[1]);
    if (!nextRecord(in, words) || !readNumbers(words, "origin", 2, values)) return refuse(problem, "origin X Y expected");
    map.grid.originX = values[0];
    map.grid.originY = values[1];
    // Spacing must be above zero because heightAt divides by it; the origin may be any finite
    // value.
    if (!nextRecord(in, words) || !readNumbers(words, "spacing", 2, values) || !(values[0] > 0) || !(values[1] > 0))
        return refuse(problem, "spacing DX DY expected, above 0");
    map.grid.spacingX = values[0];
    map.grid.spacingY = values[1];
    map.z.reserve(static_cast<std::size_t>(map.grid.pointCount()));
    for (int row = 0; row < map.grid.rows; ++row) {
        const std::string where = "row " + std::to_string(row);
        // Rows must be numbered in order from 0, so a skipped, repeated or reordered row is
        // refused.
        if (!nextRecord(in, words) || words.size() < 2 || words[0] != "row" || words[1] != std::to_string(row))
            return refuse(problem, where + " expected");
        // Two words for "row N", then one height per column.
        if (words.size() != static_cast<std::size_t>(map.grid.columns) + 2)
            return refuse(problem, where + ": " + std::to_string(map.grid.columns) + " heights expected");
        for (std::size_t i = 2; i < words.size(); ++i) {
            // The word none stays NaN, the same mark the probe leaves at a point without contact.
            double z = std::numeric_limits<double>::quiet_NaN();
            if (words[i] != "none" && !readNumber(words[i], z)) return refuse(problem, where + ": bad height " + words[i]);
            map.z.push_back(z);
        }
    }
    // Anything after the last row other than comments or blank lines is refused, including extra
    // rows.
    if (nextRecord(in, words)) return refuse(problem, "unexpected \"" + words[0] + "\" after the last row");
    return map;
}

// A failure to create the folder is ignored; opening the file then fails and false is returned.
// The result is the stream's state after the flush, so a failed write also returns false.
bool saveHeightMap(const std::string& path, const HeightMap& map) {
    std::error_code ignored;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file << heightMapText(map);
    return static_cast<bool>(file.flush());
}

// Reads the whole file first, then refuses anything over 4 MiB with its own message before
// parsing.
std::optional<HeightMap> loadHeightMap(const std::string& path, std::string* problem) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return refuse(problem, "cannot read " + path);
    std::ostringstream text;
    text << file.rdbuf();
    if (text.str().size() > 4 * 1024 * 1024) return refuse(problem, "too large for a height map");
    return parseHeightMap(text.str(), problem);
}
