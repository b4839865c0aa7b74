// Generated G-code jobs for the preview benchmarks: a laser raster (also with tool changes), a 3D carving
// and an arc-heavy job.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace benchjobs {

enum class Job { Raster, Carving, Arcs, ToolRaster };

inline const char* jobName(Job job) {
    switch (job) {
    case Job::Raster: return "raster";
    case Job::Carving: return "carving";
    case Job::ToolRaster: return "tool_raster";
    default: return "arcs";
    }
}

// Laser raster: back-and-forth rows of 0.1 mm G1 moves, a power per pixel, a rapid to each new row; with
// toolRows, that rapid changes to the next of eight tools every toolRows rows.
inline void writeRaster(FILE* out, long lines, long toolRows = 0) {
    std::fprintf(out, "G21\nG90\nM4 S0\nG0 X0 Y0\nG1 F6000\n");
    const int columns = 2000;
    long row = 0;
    int column = 0;
    for (long i = 5; i < lines; ++i) {
        if (column == columns) {
            column = 0;
            ++row;
            if (toolRows > 0 && row % toolRows == 0) std::fprintf(out, "T%ld M6 ", (row / toolRows) % 8 + 1);
            std::fprintf(out, "G0 Y%.3f\n", double(row) * 0.1);
            continue;
        }
        const double x = double(row % 2 == 0 ? column : columns - column) * 0.1;
        std::fprintf(out, "G1 X%.3f S%ld\n", x, (column * 37 + row * 11) % 256);
        ++column;
    }
}

// 3D carving: a raster of the surface z = f(x, y), three axes on every line.
inline void writeCarving(FILE* out, long lines) {
    std::fprintf(out, "G21 G90\nG0 Z5\nM3 S18000\nG1 F1200\n");
    for (long i = 4; i < lines; ++i) {
        const long row = i / 1000, column = i % 1000;
        const double x = double(column) * 0.1, y = double(row) * 0.1;
        std::fprintf(out, "G1 X%.3f Y%.3f Z%.3f\n", x, y, -1.5 + std::sin(x * 0.05) * std::cos(y * 0.07));
    }
}

// Arcs of radius 2 to 20 mm, half of the lines: in each cell of a 40 x 40 grid of 50 mm, a feed to the
// left of a circle and a clockwise half circle to its right.
inline void writeArcs(FILE* out, long lines) {
    std::fprintf(out, "G21 G90 G17\nG0 X0 Y0\nG1 Z-1 F800\n");
    for (long i = 3, k = 0; i + 1 < lines; i += 2, ++k) {
        const double r = 2 + double((k * 7) % 19);
        const double cx = double(k % 40) * 50 + 25, cy = double((k / 40) % 40) * 50 + 25 + double(k / 1600) * 0.01;
        std::fprintf(out, "G1 X%.3f Y%.3f\n", cx - r, cy);
        std::fprintf(out, "G2 X%.3f Y%.3f I%.3f J0\n", cx + r, cy, r);
    }
}

// A job file in a temporary folder, removed with the object.
class JobFile {
public:
    JobFile(Job job, long lines) {
        std::string pattern = (std::filesystem::temp_directory_path() / "brovane-preview-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir_ = pattern;
        path_ = dir_ + "/" + jobName(job) + ".nc";
        FILE* out = std::fopen(path_.c_str(), "w");
        if (!out) std::abort();
        if (job == Job::Raster) writeRaster(out, lines);
        else if (job == Job::ToolRaster) writeRaster(out, lines, 50);
        else if (job == Job::Carving) writeCarving(out, lines);
        else writeArcs(out, lines);
        std::fclose(out);
    }
    ~JobFile() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    JobFile(const JobFile&) = delete;
    JobFile& operator=(const JobFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
};

}  // namespace benchjobs
