// A 10,000-line dry run through check mode against the virtual controller paced at 115200 baud: its
// time, and the time the line itself needs for the program's bytes one way and the answers the other.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <thread>

#include "client_session.h"
#include "grbl/cnc_controller.h"
#include "virtual_grbl/virtual_grbl.h"

namespace {

constexpr double kLineBytesPerSecond = 115200 / 10.0;
constexpr int kLines = 10000;

using benchsupport::waitFor;

// A carving file as CAM writes it: feed moves with three decimals, about 26 bytes a line.
std::vector<ProgramLine> program() {
    std::vector<ProgramLine> lines;
    char text[64];
    for (int i = 0; i < kLines; ++i) {
        std::snprintf(text, sizeof text, "G1 X%.3f Y%.3f Z%.3f%s", 10 + (i % 89) * 0.125, 20 + (i % 97) * 0.125,
                      -0.25 - (i % 7) * 0.125, i == 0 ? " F1200" : "");
        ProgramLine line;
        line.number = i + 1;
        line.text = text;
        lines.push_back(line);
    }
    return lines;
}

void dryRunAtLineSpeed(benchmark::State& state) {
    const std::vector<ProgramLine> lines = program();
    double programBytes = 0;
    for (const ProgramLine& line : lines) programBytes += line.text.size() + 1;
    const double answerBytes = kLines * 4.0;  // "ok\r\n"
    double totalSeconds = 0;
    int runs = 0;
    for (auto _ : state) {
        vgrbl::Options options;
        options.baudPacing = true;
        options.bootDelay = std::chrono::milliseconds(10);
        options.keepRecord = false;
        vgrbl::VirtualGrbl machine(options);
        CncController client;
        if (!benchsupport::connectUntilIdle(client, machine)) {
            state.SkipWithError("the virtual controller did not become idle");
            return;
        }
        {
            std::lock_guard<std::mutex> lock(client.stateMutex);
            client.programLines = lines;
        }
        if (!client.startDryRun() || !waitFor([&] { return !client.isDryRunActive(); }, std::chrono::seconds(120))) {
            state.SkipWithError("the dry run did not finish");
            return;
        }
        const DryRunRecord result = client.dryRunSnapshot();
        if (result.status != DryRunStatus::Completed || !result.errors.empty()) {
            state.SkipWithError("the dry run failed or found errors");
            return;
        }
        state.SetIterationTime(result.seconds);
        totalSeconds += result.seconds;
        ++runs;
    }
    const double lineSeconds = programBytes / kLineBytesPerSecond;
    state.counters["program_bytes"] = programBytes;
    state.counters["line_seconds"] = lineSeconds;  // the program's bytes alone at 11,520 bytes/s
    state.counters["answer_seconds"] = answerBytes / kLineBytesPerSecond;
    state.counters["dry_run_seconds"] = runs > 0 ? totalSeconds / runs : 0;
    state.counters["share_of_line_rate_percent"] = runs > 0 ? 100.0 * lineSeconds / (totalSeconds / runs) : 0;
}

BENCHMARK(dryRunAtLineSpeed)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
