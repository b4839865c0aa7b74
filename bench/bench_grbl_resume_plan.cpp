// Planning a resume reads the whole program under the client's lock: its time for a 1,000,000-line
// program, resumed near the middle and at the end.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "grbl/resume_plan.h"

namespace {

std::vector<ProgramLine> carvingProgram(int count) {
    std::vector<ProgramLine> lines;
    lines.reserve(count);
    char text[64];
    for (int i = 0; i < count; ++i) {
        if (i == 0) std::snprintf(text, sizeof text, "G21 G90 G0 X0 Y0 Z5");
        else if (i % 1000 == 1) std::snprintf(text, sizeof text, "G1 Z-%.3f F800 M3 S12000", (i % 7) * 0.1);
        else std::snprintf(text, sizeof text, "G1 X%.3f Y%.3f", (i % 977) * 0.05, (i % 983) * 0.05);
        ProgramLine line;
        line.number = i + 1;
        line.text = text;
        lines.push_back(line);
    }
    return lines;
}

void planResumeOfAMillionLines(benchmark::State& state) {
    static const std::vector<ProgramLine> lines = carvingProgram(1000000);
    const int lineIndex = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const ResumePlan plan = planResume(lines, lineIndex, ResumeOptions());
        benchmark::DoNotOptimize(plan.preamble.data());
    }
    state.counters["lines_per_second"] = benchmark::Counter(1000000.0, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(planResumeOfAMillionLines)->Arg(500000)->Arg(999999)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
