/*
 * Turns a shared height map into a coloured line mesh for the 3D view. setMap keeps the map and
 * raises needsUpload only when a different pointer arrives. updateData then rebuilds the line
 * list: it first finds the lowest and highest known heights, then joins each point to its right
 * and upper neighbours, colouring each vertex by where its height lies between those two.
 */
#include "preview/height_map_drawer.h"

#include <algorithm>
#include <cmath>

namespace preview {

namespace {

// Blue through green to red as `t` goes from 0 to 1.
Rgb heightColour(double t) {
    // Example: t = 0.25 gives (0, 0.5, 0.5) and t = 0.75 gives (0.5, 0.5, 0); values outside 0..1
    // are clamped first.
    const float u = static_cast<float>(std::clamp(t, 0.0, 1.0));
    if (u < 0.5f) return Rgb{0.0f, 2 * u, 1.0f - 2 * u};
    return Rgb{2 * u - 1.0f, 2.0f - 2 * u, 0.0f};
}

}  // namespace

void HeightMapDrawer::setMap(std::shared_ptr<const HeightMap> map) {
    // Pointers are compared, so handing over the same map object again asks for no upload.
    if (map == map_) return;
    map_ = std::move(map);
    needsUpload = true;
}

bool HeightMapDrawer::updateData() {
    lines.clear();
    if (!map_) return true;
    const HeightMap& map = *map_;
    double low = INFINITY, high = -INFINITY;
    for (double z : map.z) {
        if (std::isnan(z)) continue;
        low = std::min(low, z);
        high = std::max(high, z);
    }
    // A flat map (high == low) would divide by zero; with a span of 1 every point gets t = 0 and
    // is drawn blue.
    const double span = high > low ? high - low : 1.0;
    const auto vertex = [&](int column, int row) {
        const double z = map.at(column, row);
        return makeVertex(Vec3f{static_cast<float>(map.grid.x(column)), static_cast<float>(map.grid.y(row)),
                                static_cast<float>(z)},
                          heightColour((z - low) / span));
    };
    const auto edge = [&](int c0, int r0, int c1, int r1) {
        // A missing height (NaN) drops every line that touches that point, which leaves a gap in
        // the mesh.
        if (std::isnan(map.at(c0, r0)) || std::isnan(map.at(c1, r1))) return;
        lines.push_back(vertex(c0, r0));
        lines.push_back(vertex(c1, r1));
    };
    for (int row = 0; row < map.grid.rows; ++row) {
        for (int column = 0; column < map.grid.columns; ++column) {
            // Each point links only to its right and upper neighbour, so every grid edge is
            // emitted once; the last column and row have no neighbour in that direction.
            if (column + 1 < map.grid.columns) edge(column, row, column + 1, row);
            if (row + 1 < map.grid.rows) edge(column, row, column, row + 1);
        }
    }
    return true;
}

}  // namespace preview
