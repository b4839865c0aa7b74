// Per-frame cost of progress colouring while a 1,000,000-line raster streams: the walk over the
// segments passed since the last frame and the colour update of their vertices, for 10 to 10,000
// segments per frame, also for a raster with a tool change every 100,000 lines coloured by tool; and
// the one update that clears every mark when a job restarts.
#include <benchmark/benchmark.h>

#include <vector>

#include "gcode/program_file.h"
#include "preview/gcode_drawer.h"
#include "preview/preview_budget.h"
#include "preview/progress_walk.h"
#include "preview_jobs.h"

namespace {

constexpr long kLines = 1000000;

struct StreamingRaster {
    explicit StreamingRaster(benchjobs::Job job = benchjobs::Job::Raster) : file(job, kLines) {
        program = loadProgramFile(file.path());
        preview::buildPreviewToolpath(toolpath, program.lines);
        drawer.toolpath = &toolpath;
        drawer.setColourByTool(job == benchjobs::Job::ToolRaster);
        drawer.updateData();
        drawer.vertexBuffer = 1;  // colour updates as for an uploaded buffer: a byte range, not the whole array
        // Where the tool is once line i is answered: the end of that line's last segment.
        lineEnd.resize(program.lines.size());
        for (const ToolpathSegment& s : toolpath.segments) lineEnd[size_t(s.lineIndex)] = s.end;
        for (size_t i = 1; i < lineEnd.size(); ++i) {
            if (lineEnd[i].x == 0 && lineEnd[i].y == 0) lineEnd[i] = lineEnd[i - 1];
        }
    }
    benchjobs::JobFile file;
    LoadedProgram program;
    Toolpath toolpath;
    preview::GcodeDrawer drawer;
    std::vector<Vec3f> lineEnd;
};

StreamingRaster& raster() {
    static StreamingRaster job;
    return job;
}

StreamingRaster& toolRaster() {
    static StreamingRaster job(benchjobs::Job::ToolRaster);
    return job;
}

// One frame as the preview card runs it: the walk from the last position, and the drawer's colour update
// of what it passed when there is any.
void colourFrame(StreamingRaster& job, preview::ProgressWalk& walk, int acked) {
    const std::vector<int32_t> changed = walk.update(job.toolpath, 1, acked, job.lineEnd[size_t(acked - 1)]);
    job.drawer.addColourChanges(changed);
    job.drawer.flagIfChanged();
    if (job.drawer.needsUpload) {
        job.drawer.updateData();
        job.drawer.needsUpload = false;
    }
    benchmark::DoNotOptimize(job.drawer.dirtyEnd());
}

void progressFrames(benchmark::State& state, StreamingRaster& job) {
    const int perFrame = int(state.range(0));
    const int lines = int(job.program.lines.size());
    preview::ProgressWalk walk;
    int acked = 1;
    for (auto _ : state) {
        acked += perFrame;
        if (acked > lines) {
            state.PauseTiming();
            acked = 1 + perFrame;
            colourFrame(job, walk, 1);  // a new job: every mark cleared
            state.ResumeTiming();
        }
        colourFrame(job, walk, acked);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * perFrame);
    state.SetLabel("lines answered per frame");
}

void BM_ProgressFrame(benchmark::State& state) { progressFrames(state, raster()); }
void BM_ProgressFrameColouredByTool(benchmark::State& state) { progressFrames(state, toolRaster()); }

void BM_ProgressRestart(benchmark::State& state) {
    StreamingRaster& job = raster();
    preview::ProgressWalk walk;
    const int lines = int(job.program.lines.size());
    for (auto _ : state) {
        state.PauseTiming();
        colourFrame(job, walk, lines);  // the whole job passed
        state.ResumeTiming();
        colourFrame(job, walk, 1);      // restarted: every mark cleared in one update
    }
}

BENCHMARK(BM_ProgressFrame)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProgressFrameColouredByTool)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProgressRestart)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
