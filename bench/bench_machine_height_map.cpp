// A 1,000,000-line isolation-milling job (short cuts and small arcs over a 100 x 80 mm board) sent
// through a height map: the check of the whole program before the start ("load" with the map; without
// a map there is none), and the rate at which the stage turns program lines into the lines sent,
// against what a 115200 baud line can carry (11,520 bytes/s).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "height_map_job.h"
#include "machine/height_map_stage.h"

namespace {

constexpr double kLineBytesPerSecond = 11520.0;
using heightmapjob::boardMap;
using heightmapjob::kLines;
using heightmapjob::program;

void BM_StartCheck(benchmark::State& state) {
    const bool withMap = state.range(0) != 0;
    program();  // made before the timing
    HeightMapStage stage;
    if (withMap) stage.setMap(boardMap());
    stage.noteWorkOffset({0, 0, 0});
    for (auto _ : state) {
        const std::string refusal = stage.prepare(program(), {}, 0);
        if (!refusal.empty()) state.SkipWithError(refusal.c_str());
    }
    state.SetLabel(withMap ? "with map" : "without map");
    state.counters["lines/s"] = benchmark::Counter(double(kLines), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LinesAsSent(benchmark::State& state) {
    const bool withMap = state.range(0) != 0;
    HeightMapStage stage;
    if (withMap) stage.setMap(boardMap());
    stage.noteWorkOffset({0, 0, 0});
    std::size_t bytes = 0, sent = 0;
    for (auto _ : state) {
        stage.prepare(program(), {}, 0);
        bytes = sent = 0;
        for (int i = 0; i < kLines; ++i) {
            const StageDecision decision = stage.atLine(program(), i, program()[i].text);
            bytes += decision.text.size() + 1;
            sent += 1 + static_cast<std::size_t>(std::count(decision.text.begin(), decision.text.end(), '\n'));
        }
    }
    state.SetLabel(withMap ? "with map" : "without map");
    state.counters["program lines/s"] = benchmark::Counter(double(kLines), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["sent lines"] = double(sent);
    state.counters["sent bytes/s"] = benchmark::Counter(double(bytes), benchmark::Counter::kIsIterationInvariantRate);
    // How many times faster the stage makes bytes than a 115200 baud line can take them.
    state.counters["x line rate"] =
        benchmark::Counter(double(bytes) / kLineBytesPerSecond, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_StartCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LinesAsSent)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
