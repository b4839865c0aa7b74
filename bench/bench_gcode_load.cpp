// Program load (read, split, extent scan, compatibility check, time estimate; and without the check),
// the check alone, and toolpath build on generated jobs of a million lines: a laser raster, a 3D
// carving, an arc job (half of its lines arcs of 2 to 20 mm) and an arc-heavy job (five lines in six
// arcs).
//   bench_gcode_load                 runs the timings
//   bench_gcode_load --peak CASE [LINES]  loads one job (raster, carving, arcs, arc-heavy; 1,000,000 lines unless
//                                    LINES says otherwise) and prints the load time and the peak memory
//                                    growth per line for the load and for the toolpath build, with the
//                                    allocator on huge pages as the program itself restarts with
#include "app/huge_page_malloc.h"
#include "gcode/program_file.h"
#include "gcode/toolpath.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "process_status.h"

namespace {

int kLines = 1000000;  // --peak may ask for another length

enum Job { Raster, Carving, Arcs, ArcHeavy };
const char* const kJobNames[] = {"raster", "carving", "arcs", "arc-heavy"};
constexpr int kJobCount = 4;

// Laser raster: back-and-forth rows of short G1 moves with a power per pixel (0.075 mm pixels).
void writeRaster(FILE* out) {
    std::fprintf(out, "G21\nG90\nM4 S0\nG0 X0 Y0\nG1 F6000\n");
    const int columns = 4000;
    int row = 0, column = 0;
    for (int i = 5; i < kLines; ++i) {
        if (column == columns) {
            column = 0;
            ++row;
            std::fprintf(out, "G0 Y%.3f\n", row * 0.075);
            continue;
        }
        const double x = (row % 2 == 0 ? column : columns - column) * 0.075;
        std::fprintf(out, "G1 X%.3f S%d\n", x, (column * 37 + row * 11) % 256);
        ++column;
    }
}

// 3D carving: a raster of the surface z = f(x, y) with three axes on every line.
void writeCarving(FILE* out) {
    std::fprintf(out, "G21 G90\nG0 Z5\nM3 S18000\nG1 F1200\n");
    for (int i = 4; i < kLines; ++i) {
        const int row = i / 1000, column = i % 1000;
        const double x = column * 0.1, y = row * 0.1;
        std::fprintf(out, "G1 X%.3f Y%.3f Z%.3f\n", x, y, -1.5 + std::sin(x * 0.05) * std::cos(y * 0.07));
    }
}

// Arc-heavy job: every other line a half circle of radius 2 to 20 mm (clockwise and counter-clockwise
// in turn), joined by short straight moves, in rows.
void writeArcs(FILE* out) {
    std::fprintf(out, "G21 G90 G17\nG0 X0 Y0\nG1 Z-1 F400\n");
    double x = 0, y = 0;
    for (int i = 3; i < kLines; ++i) {
        if (i % 2 == 1) {
            if (x > 300) {
                x = 0;
                y += 45;
                std::fprintf(out, "G0 X0 Y%.3f\n", y);
            } else {
                x += 1;
                std::fprintf(out, "G1 X%.3f Y%.3f F800\n", x, y);
            }
            continue;
        }
        const double r = 2 + (i / 2) % 19;
        std::fprintf(out, "%s X%.3f Y%.3f I%.3f J0\n", (i / 2) % 2 ? "G2" : "G3", x + 2 * r, y, r);
        x += 2 * r;
    }
}

// Arc-heavy job: five lines in six arcs of radius 2 to 20 mm (clockwise and counter-clockwise in turn), the
// sixth a short straight move or, at the end of a row, a rapid to the next row.
void writeArcHeavy(FILE* out) {
    std::fprintf(out, "G21 G90 G17\nG0 X0 Y0\nG1 Z-1 F800\n");
    double x = 0, y = 0;
    for (int i = 3; i < kLines; ++i) {
        if (i % 6 == 0) {
            if (x > 300) {
                x = 0;
                y += 45;
                std::fprintf(out, "G0 X0 Y%.3f\n", y);
            } else {
                x += 1;
                std::fprintf(out, "G1 X%.3f Y%.3f\n", x, y);
            }
            continue;
        }
        const double r = 2 + (i * 7) % 19;
        std::fprintf(out, "%s X%.3f Y%.3f I%.3f J0\n", i % 2 ? "G2" : "G3", x + 2 * r, y, r);
        x += 2 * r;
    }
}

class JobFiles {
public:
    JobFiles() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brovane-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) dir_ = pattern;
    }
    ~JobFiles() {
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    const std::string& path(Job job) {
        std::string& path = paths_[job];
        if (!path.empty()) return path;
        path = dir_ + "/" + kJobNames[job] + ".nc";
        FILE* out = std::fopen(path.c_str(), "w");
        if (!out) std::abort();
        if (job == Raster) writeRaster(out);
        else if (job == Carving) writeCarving(out);
        else if (job == Arcs) writeArcs(out);
        else writeArcHeavy(out);
        std::fclose(out);
        return path;
    }

private:
    std::string dir_;
    std::string paths_[kJobCount];
};

JobFiles& jobFiles() {
    static JobFiles files;
    return files;
}

void BM_LoadProgram(benchmark::State& state) {
    const std::string& path = jobFiles().path(Job(state.range(0)));
    const auto bytes = std::filesystem::file_size(path);
    size_t lines = 0;
    for (auto _ : state) {
        LoadedProgram program = loadProgramFile(path);
        lines = program.lines.size();
        benchmark::DoNotOptimize(program.estimatedTotalSeconds);
    }
    state.SetLabel(kJobNames[state.range(0)]);
    state.SetItemsProcessed(int64_t(state.iterations() * lines));
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}

void BM_BuildToolpath(benchmark::State& state) {
    const std::string& path = jobFiles().path(Job(state.range(0)));
    const auto bytes = std::filesystem::file_size(path);
    const LoadedProgram program = loadProgramFile(path);
    size_t segments = 0;
    for (auto _ : state) {
        Toolpath toolpath;
        toolpath.build(program.lines, 0.1);
        segments = toolpath.segments.size();
    }
    state.SetLabel(kJobNames[state.range(0)]);
    state.counters["segments"] = double(segments);
    state.SetItemsProcessed(int64_t(state.iterations() * program.lines.size()));
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}

// The same loads without the compatibility check the program makes at every load (GRBL 1.1).
void BM_LoadProgramUnchecked(benchmark::State& state) {
    const std::string& path = jobFiles().path(Job(state.range(0)));
    size_t lines = 0;
    for (auto _ : state) {
        LoadedProgram program = loadProgramFile(path, MotionSettings(), nullptr, nullptr, std::nullopt);
        lines = program.lines.size();
        benchmark::DoNotOptimize(program.estimatedTotalSeconds);
    }
    state.SetLabel(kJobNames[state.range(0)]);
    state.SetItemsProcessed(int64_t(state.iterations() * lines));
}

// The check alone, on one thread.
void BM_CompatibilityCheck(benchmark::State& state) {
    const LoadedProgram program = loadProgramFile(jobFiles().path(Job(state.range(0))));
    for (auto _ : state) {
        CompatibilityReport report = checkCompatibility(program.lines, grbl11Dialect());
        benchmark::DoNotOptimize(report.checked);
    }
    state.SetLabel(kJobNames[state.range(0)]);
    state.SetItemsProcessed(int64_t(state.iterations() * program.lines.size()));
}

BENCHMARK(BM_LoadProgram)->DenseRange(Raster, ArcHeavy)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_LoadProgramUnchecked)->DenseRange(Raster, ArcHeavy)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_CompatibilityCheck)->DenseRange(Raster, ArcHeavy)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_BuildToolpath)->DenseRange(Raster, Arcs)->Unit(benchmark::kMillisecond)->MinTime(3);

// Processor seconds of every thread of this process so far (a busy machine stretches the wall time,
// not this).
double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Resident set size fields of this process, in bytes.
long statusBytes(const char* field) { return processStatusKiB(field) * 1024; }

// Peak RSS grows only: the load's peak is measured first, then the build's on top of the kept lines.
int measurePeak(const std::string& name) {
    int job = 0;
    while (job < kJobCount && name != kJobNames[job]) ++job;
    if (job == kJobCount) return 2;
    const std::string& path = jobFiles().path(Job(job));
    const long before = statusBytes("VmRSS");
    const double processorBefore = processorSeconds();
    const auto started = std::chrono::steady_clock::now();
    LoadedProgram program = loadProgramFile(path);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double processor = processorSeconds() - processorBefore;
    const long afterLoad = statusBytes("VmHWM");
    const long kept = statusBytes("VmRSS");
    const double lines = double(program.lines.size());
    std::printf("%s: %zu lines, %.1f MB file\n", kJobNames[job], program.lines.size(),
                double(std::filesystem::file_size(path)) / 1048576);
    std::printf("  load %.3f s (read, split, extent, exact estimate), %.3f s of processor time\n", seconds, processor);
    std::printf("  load peak growth  %.0f bytes/line, kept %.0f bytes/line\n", (afterLoad - before) / lines,
                (kept - before) / lines);
    // Arcs in chords as the 3D view's full detail makes them (a hundredth of a millimetre from the arc):
    // 0.1 mm chords would make hundreds of millions of segments of the arc-heavy job.
    ToolpathDetail detail;
    detail.sagitta = 0.01;
    Toolpath toolpath;
    toolpath.build(program.lines, detail, std::numeric_limits<size_t>::max());
    const long afterBuild = statusBytes("VmHWM");
    std::printf("  toolpath: %zu segments, peak growth %.0f bytes/line, %.1f bytes/segment\n",
                toolpath.segments.size(), (afterBuild - kept) / lines,
                double(afterBuild - kept) / double(toolpath.segments.size()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--peak") {
        restartWithHugePageMalloc(argv);  // as the program itself runs, on huge pages where there are any
        if (argc == 4) kLines = std::atoi(argv[3]);
        if (kLines < 10) return 2;
        return measurePeak(argv[2]);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
