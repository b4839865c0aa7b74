// The benchmarks' 1,000,000-line isolation-milling job (short cuts and small arcs over a 100 x 80 mm
// board, every fiftieth line a long trace) and a gently tilted, twisted map of the board.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gcode/program_line.h"
#include "machine/height_map.h"

namespace heightmapjob {

constexpr int kLines = 1000000;

inline const std::vector<ProgramLine>& program() {
    static const std::vector<ProgramLine> lines = [] {
        std::vector<ProgramLine> made;
        made.reserve(kLines);
        const auto add = [&](const std::string& text) {
            ProgramLine line;
            line.number = static_cast<int>(made.size()) + 1;
            line.text = text;
            made.push_back(std::move(line));
        };
        add("G21 G90 G17");
        add("G0 Z1");
        add("G0 X5 Y5");
        add("G1 Z-0.1 F150");
        char text[96];
        double x = 5, y = 5;
        for (int i = 4; i < kLines; ++i) {
            if (i % 50 == 0) {
                // A long trace across the board: cut into pieces by the map's length.
                x = 5 + (i * 37 % 900) / 10.0;
                y = 5 + (i * 53 % 700) / 10.0;
                std::snprintf(text, sizeof text, "G1 X%.3f Y%.3f F400", x, y);
            } else {
                // Short isolation steps of about half a millimetre, every tenth a small arc.
                const double angle = i * 0.37;
                const double nx = std::clamp(x + 0.5 * std::cos(angle), 5.0, 95.0);
                const double ny = std::clamp(y + 0.5 * std::sin(angle), 5.0, 75.0);
                if (i % 10 == 5 && std::hypot(nx - x, ny - y) > 0.1)
                    std::snprintf(text, sizeof text, "G2 X%.3f Y%.3f R2", nx, ny);
                else std::snprintf(text, sizeof text, "G1 X%.3f Y%.3f", nx, ny);
                x = nx;
                y = ny;
            }
            add(text);
        }
        return made;
    }();
    return lines;
}

inline std::shared_ptr<HeightMap> boardMap() {
    auto map = std::make_shared<HeightMap>();
    map->grid = *makeHeightMapGrid(0, 0, 100, 80, 0, 11, 9);
    for (int row = 0; row < map->grid.rows; ++row) {
        for (int column = 0; column < map->grid.columns; ++column)
            map->z.push_back(0.002 * map->grid.x(column) - 0.003 * map->grid.y(row) + 0.00002 * column * row);
    }
    return map;
}

}  // namespace heightmapjob
