// Generated G-code jobs for checking the time estimate against the virtual controller: carving, laser
// raster, arcs in all three planes, sharp zigzags, and drilling with dwells and spindle changes.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace corpus {

struct Job {
    std::string name;
    std::string text;
};

// A small deterministic generator, so the corpus is the same on every machine.
class Random {
public:
    double uniform(double low, double high) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return low + (high - low) * double(state_ >> 11) / double(1ull << 53);
    }

private:
    uint64_t state_ = 0x2545F4914F6CDD1Dull;
};

class Writer {
public:
    template <class... Args>
    void line(const char* format, Args... args) {
        char text[160];
        std::snprintf(text, sizeof text, format, args...);
        text_ += text;
        text_ += '\n';
        ++lines_;
    }
    int lines() const { return lines_; }
    std::string take() { return std::move(text_); }

private:
    std::string text_;
    int lines_ = 0;
};

// 3D carving: a relief cut row by row, three axes on every line (3,000 lines).
inline Job carving() {
    Writer w;
    w.line("G21 G90 G17");
    w.line("M3 S12000");
    w.line("G0 Z5");
    w.line("G0 X0 Y0");
    w.line("G1 Z-1 F300");
    w.line("G1 F1200");
    for (int row = 0; w.lines() < 3000; ++row) {
        const double y = row * 0.6;
        for (int column = 0; column <= 60 && w.lines() < 3000; ++column) {
            const double x = (row % 2 == 0 ? column : 60 - column) * 0.5;
            w.line("G1 X%.3f Y%.3f Z%.3f", x, y, -1.5 + 0.8 * std::sin(x * 0.21) * std::cos(y * 0.17));
        }
    }
    return {"carving", w.take()};
}

// Laser raster: rows of runs of a few pixels, the power changing on every line (2,000 lines). Without
// laser mode every new S empties the planner.
inline Job raster() {
    Random random;
    Writer w;
    w.line("G21 G90");
    w.line("M4 S0");
    w.line("G1 F3000");
    for (int row = 0; w.lines() < 2000; ++row) {
        const bool forward = row % 2 == 0;
        w.line("G0 X%.3f Y%.3f S0", forward ? 0.0 : 40.0, row * 0.2);
        double x = 0;
        while (x < 40 && w.lines() < 2000) {
            x = std::min(40.0, x + random.uniform(0.6, 3.0));
            w.line("G1 X%.3f S%d", forward ? x : 40 - x, int(random.uniform(0, 1000)));
        }
    }
    w.line("M5");
    return {"raster", w.take()};
}

// Arcs in the XY, ZX and YZ planes, clockwise and counter-clockwise, some helical, with short moves
// between them; radii from 1 to 15 mm.
inline Job arcs() {
    Random random;
    Writer w;
    w.line("G21 G90");
    w.line("G0 X0 Y0 Z0");
    w.line("G1 F900");
    double x = 0, y = 0, z = 0;
    for (int i = 0; i < 150; ++i) {
        const int plane = i % 3;
        const double r = random.uniform(1, 15);
        const bool clockwise = i % 2 == 0;
        const char* g = clockwise ? "G2" : "G3";
        const double rise = i % 4 == 0 ? random.uniform(-2, 2) : 0.0;
        if (plane == 0) {
            w.line("G17 %s X%.3f Y%.3f Z%.3f I%.3f J0", g, x + 2 * r, y, z + rise, r);
            x += 2 * r;
            z += rise;
        } else if (plane == 1) {
            w.line("G18 %s X%.3f Z%.3f Y%.3f I0 K%.3f", g, x, z + 2 * r, y + rise, r);
            z += 2 * r;
            y += rise;
        } else {
            w.line("G19 %s Y%.3f Z%.3f X%.3f J0 K%.3f", g, y, z - 2 * r, x + rise, -r);
            z -= 2 * r;
            x += rise;
        }
        x += random.uniform(0.5, 2);
        w.line("G1 X%.3f Y%.3f Z%.3f", x, y, z);
        if (x > 150) {
            x = 0;
            y += 40;
            w.line("G0 X0 Y%.3f", y);
        }
    }
    return {"arcs", w.take()};
}

// Zigzags turning back at sharp angles, between 150 and 175 degrees (1,500 lines).
inline Job zigzag() {
    Random random;
    Writer w;
    w.line("G21 G90");
    w.line("G1 F1500");
    double x = 0;
    for (int i = 0; w.lines() < 1500; ++i) {
        x += random.uniform(0.2, 1.5);
        w.line("G1 X%.3f Y%.3f", x, i % 2 ? 0.0 : random.uniform(3, 8));
        if (x > 200) {
            x = 0;
            w.line("G0 X0 Y0");
        }
    }
    return {"zigzag", w.take()};
}

// Drilling: holes with dwells of various lengths, spindle speed changes, the spindle and coolant
// switched off and on again.
inline Job drilling() {
    Random random;
    Writer w;
    w.line("G21 G90");
    w.line("M3 S8000");
    w.line("M8");
    for (int hole = 0; hole < 80; ++hole) {
        w.line("G0 X%.3f Y%.3f", (hole % 10) * 8.0, (hole / 10) * 8.0);
        w.line("G0 Z1");
        w.line("G1 Z-3 F240");
        w.line("G4 P%.2f", random.uniform(0.05, 0.8));
        w.line("G0 Z3");
        if (hole % 7 == 6) w.line("S%d", 6000 + (hole % 5) * 1000);
        if (hole % 20 == 19) {
            w.line("M5");
            w.line("M9");
            w.line("G4 P1");
            w.line("M3 S9000");
            w.line("M8");
        }
    }
    w.line("M5");
    w.line("M9");
    w.line("M30");
    return {"drilling", w.take()};
}

inline std::vector<Job> all() { return {carving(), raster(), arcs(), zigzag(), drilling()}; }

}  // namespace corpus
