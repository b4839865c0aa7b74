// The 1,000,000-line isolation-milling job of bench_machine_height_map as the 3D view and the time
// estimate see it with and without the height map applied: the time to build the view's toolpath (the
// file's within the preview's budget, or the lines as sent through the map), the toolpath's and its
// vertices' memory, and the time to estimate the job over the lines as sent.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "gcode/time_estimate.h"
#include "height_map_job.h"
#include "machine/height_map_stage.h"
#include "preview/gcode_drawer.h"
#include "preview/preview_budget.h"
#include "preview/sent_toolpath.h"

namespace {

using heightmapjob::boardMap;
using heightmapjob::kLines;
using heightmapjob::program;

constexpr double kMiB = 1024.0 * 1024.0;

void BM_ViewToolpath(benchmark::State& state) {
    const bool withMap = state.range(0) != 0;
    program();  // made before the timing
    Toolpath toolpath;
    for (auto _ : state) {
        if (withMap) {
            const std::unique_ptr<LineRewriter> rewriter = levelledLines(boardMap(), 0);
            preview::buildSentToolpath(toolpath, program(), *rewriter);
        } else {
            preview::buildPreviewToolpath(toolpath, program());
        }
    }
    // The vertices the drawer makes of it, as after the hand-over to the view.
    preview::GcodeDrawer drawer;
    drawer.toolpath = &toolpath;
    const auto start = std::chrono::steady_clock::now();
    drawer.rebuildNow();
    const double vertexSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const size_t vertices = drawer.lines.size() + drawer.points.size() + drawer.triangles.size();
    state.SetLabel(withMap ? "through the map" : "the file's");
    state.counters["segments"] = double(toolpath.segments.size());
    state.counters["toolpath MiB"] = double(toolpath.segments.size() * sizeof(ToolpathSegment)) / kMiB;
    state.counters["vertices"] = double(vertices);
    state.counters["vertex MiB"] = double(vertices * sizeof(preview::Vertex)) / kMiB;
    state.counters["vertex build ms"] = vertexSeconds * 1000;
}

void BM_Estimate(benchmark::State& state) {
    const bool withMap = state.range(0) != 0;
    program();
    std::vector<double> seconds(kLines);
    double total = 0;
    for (auto _ : state) {
        // As the estimate's thread does it: each program line through the map, its pieces planned.
        const std::unique_ptr<LineRewriter> rewriter = withMap ? levelledLines(boardMap(), 0) : nullptr;
        TimeEstimator estimator(MotionSettings(), AnswerSlots{seconds.data(), sizeof(double)});
        for (const ProgramLine& line : program()) estimator.addLine(rewriter ? rewriter->rewrite(line.text) : line.text);
        total = estimator.finish();
    }
    state.SetLabel(withMap ? "through the map" : "the file's");
    state.counters["job seconds"] = total;
    state.counters["lines/s"] = benchmark::Counter(double(kLines), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_ViewToolpath)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Estimate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
