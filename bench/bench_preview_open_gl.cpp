// From "open" to the first drawn preview, through the real OpenGL back end (run it under Xvfb):
//   bench_preview_open_gl JOB [LINES] [--cap SEGMENTS] [--by-tool]
//   JOB: raster, carving, arcs or tool_raster (a raster changing tools every 100,000 lines); LINES: 1000000
//   by default; --cap: another segment cap than the preview's; --by-tool: the toolpath coloured by tool
// In one fresh process: the client's load of a generated job, the preview's toolpath build, the first
// frame (vertices, upload, draw), the segment and vertex counts, the peak memory of program plus
// preview (the driver's copy of the vertices included), the frame time with the job on screen (an
// unchanged picture, one drawn again every frame while the view turns, and the full detail once it
// rests), and the frame time while the job streams (walk, colour update, partial upload, draw).
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/huge_page_malloc.h"
#include "grbl/cnc_controller.h"
#include "preview/toolpath_scene.h"
#include "preview_jobs.h"
#include "process_status.h"
#include "support/gl_window.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTargetWidth = 1300;  // about the preview card of a 1920 x 1080 window
constexpr int kTargetHeight = 480;

// CPU time of the whole process (the renderer's threads included), less disturbed by a busy machine.
double cpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A field of /proc/self/status in MiB.
double statusMiB(const char* field) { return double(processStatusKiB(field)) / 1024.0; }

bool drawFrame(preview::ToolpathScene& scene) {
    const bool drawn = scene.view.renderTarget(kTargetWidth, kTargetHeight, 0);
    glFinish();
    return drawn;
}

}  // namespace

int main(int argc, char** argv) {
    restartWithHugePageMalloc(argv);  // allocating as the program does
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s raster|carving|arcs|tool_raster [LINES] [--cap SEGMENTS] [--by-tool]\n",
                     argv[0]);
        return 2;
    }
    const std::string name = argv[1];
    long lines = 1000000;
    long cap = 0;
    bool byTool = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--cap" && i + 1 < argc) cap = std::atol(argv[++i]);
        else if (arg == "--by-tool") byTool = true;
        else lines = std::atol(argv[i]);
    }
    benchjobs::Job job = benchjobs::Job::Raster;
    if (name == "carving") job = benchjobs::Job::Carving;
    else if (name == "arcs") job = benchjobs::Job::Arcs;
    else if (name == "tool_raster") job = benchjobs::Job::ToolRaster;
    else if (name != "raster") return 2;

    testsupport::GlWindow window;
    if (!window.ok()) {
        std::fprintf(stderr, "no OpenGL 3.0 context (run under Xvfb)\n");
        return 1;
    }
    const benchjobs::JobFile file(job, lines);
    CncController client;
    preview::ToolpathScene scene;
    if (cap > 0) scene.program.budget.segmentCap = size_t(cap);
    scene.gcodeDrawer.setColourByTool(byTool);
    drawFrame(scene);  // the shader program and the target exist before the open, as in the running program
    const double baseline = statusMiB("VmRSS");

    const Clock::time_point open = Clock::now();
    const double openCpu = cpuMilliseconds();
    // As the file card opens a program: the viewer's toolpath and vertices are built during the estimate.
    if (!client.loadProgram(file.path(), [&](const std::vector<ProgramLine>& lines, uint64_t generation) {
            preview::buildAhead(scene, lines, generation);
        })) {
        return 1;
    }
    const double loadMs = millisecondsSince(open);
    Clock::time_point step = Clock::now();
    preview::followClient(scene, client);
    const double buildMs = millisecondsSince(step);
    step = Clock::now();
    if (!drawFrame(scene)) return 1;
    const double frameMs = millisecondsSince(step);
    const double openMs = millisecondsSince(open);
    const double openCpuMs = cpuMilliseconds() - openCpu;
    const double peak = statusMiB("VmHWM") - baseline;
    const preview::PreviewBuild& build = scene.program.lastBuild();

    std::printf("%s%s, %ld lines (%.1f MB file)\n", name.c_str(), byTool ? " coloured by tool" : "", lines,
                double(std::filesystem::file_size(file.path())) / 1048576.0);
    std::printf("  open to first drawn preview  %8.0f ms  (load with the preview's toolpath and vertices built during "
                "the estimate %.0f, hand-over %.0f, upload + draw %.0f; CPU time %.0f ms)\n", openMs, loadMs, buildMs,
                frameMs, openCpuMs);
    std::printf("  segments %zu%s, vertices %zu\n", build.count.segments,
                build.coarsened()
                    ? (" (coarser chords; full detail " + std::to_string(build.fullDetailSegments) + ")").c_str()
                    : "",
                scene.gcodeDrawer.vertexCount());
    std::printf("  peak memory of program + preview %8.0f MiB (resident after: %.0f MiB over the baseline)\n", peak,
                statusMiB("VmRSS") - baseline);

    const int frames = 20;
    step = Clock::now();
    for (int i = 0; i < frames; ++i) drawFrame(scene);
    std::printf("  frame time, job on screen      %8.2f ms  (picture unchanged, kept)\n",
                millisecondsSince(step) / frames);
    step = Clock::now();
    for (int i = 0; i < frames; ++i) {
        scene.view.camera.azimuth += 0.5f;
        drawFrame(scene);
    }
    const double turningMs = millisecondsSince(step) / frames;
    std::printf("  frame time, job on screen      %8.1f ms  (drawn again every frame: the view turning, %.1f pictures a "
                "second%s)\n", turningMs, 1000.0 / turningMs,
                scene.view.lastDraw == preview::ToolpathView::DrawKind::Coarse ? ", reduced detail while it moves" : "");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the view rests: the full detail again
    step = Clock::now();
    drawFrame(scene);
    std::printf("  frame time, view at rest       %8.1f ms  (the full detail drawn once the view stops)\n",
                millisecondsSince(step));

    // Streaming for 10 s at 60 frames a second, 20 answered lines per frame (1200 lines a second, a fast
    // laser job), the tool at the end of the last one. Progress waits while drawing is slow, so most
    // frames only walk and colour, and now and then one draws the picture again.
    std::vector<Vec3f> lineEnd(client.programLineCount());
    for (const ToolpathSegment& s : scene.toolpath.segments) lineEnd[size_t(s.lineIndex)] = s.end;
    const auto framePeriod = std::chrono::microseconds(16667);
    double walkMs = 0, workMs = 0, longestMs = 0;
    int streamingFrames = 0, slowFrames = 0;
    const Clock::time_point streamStart = Clock::now();
    while (millisecondsSince(streamStart) < 10000 && size_t(20 * (streamingFrames + 1)) <= lineEnd.size()) {
        const Clock::time_point frame = Clock::now();
        ++streamingFrames;
        {
            std::lock_guard<std::mutex> lock(client.stateMutex);
            client.linesAcked = 20 * streamingFrames;
            const Vec3f& tool = lineEnd[size_t(20 * streamingFrames - 1)];
            client.workPos = {tool.x, tool.y, tool.z};
        }
        preview::followClient(scene, client);
        walkMs += millisecondsSince(frame);
        drawFrame(scene);
        const double frameMs = millisecondsSince(frame);
        workMs += frameMs;
        longestMs = std::max(longestMs, frameMs);
        slowFrames += frameMs > 50 ? 1 : 0;
        std::this_thread::sleep_until(frame + framePeriod);
    }
    std::printf("  streaming, 10 s at 60 Hz       %8.1f ms of work per frame on average, %.0f ms the longest, %d of %d "
                "frames over 50 ms  (walk + colour update %.3f ms per frame)\n", workMs / streamingFrames, longestMs,
                slowFrames, streamingFrames, walkMs / streamingFrames);

    // The colour-by-tool switch turned: the vertices are built again with their new colours and uploaded.
    step = Clock::now();
    scene.gcodeDrawer.setColourByTool(!byTool);
    while (scene.gcodeDrawer.needsUpload) drawFrame(scene);  // a slow last draw may hold new content back
    std::printf("  colour by tool switched %s       %8.0f ms  (vertices rebuilt, uploaded and drawn)\n",
                byTool ? "off" : "on ", millisecondsSince(step));
    scene.view.release();
    return 0;
}
