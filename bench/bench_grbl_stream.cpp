// Streaming throughput of the client at its real worker pace, against the virtual controller paced at
// 115200 baud with instant execution: bytes per second, and the share of the 11,520 bytes/s the line allows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

#include "client_session.h"
#include "grbl/cnc_controller.h"
#include "virtual_grbl/virtual_grbl.h"

namespace {

constexpr double kLineBytesPerSecond = 115200 / 10.0;
constexpr int kProgramBytes = 48000;  // about four seconds of the line

using benchsupport::waitFor;

// Moves of exactly `length` bytes with the line feed; a comment pads them, as CAM output often carries.
std::vector<ProgramLine> program(int length, int count) {
    std::vector<ProgramLine> lines;
    char text[128];
    for (int i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "G1 X%06.3f Y%06.3f F1000", (i % 89) * 0.1, (i % 97) * 0.1);
        std::string line = text;
        if (static_cast<int>(line.size()) + 1 < length) {
            line += " (";
            line.append(length - 1 - static_cast<int>(line.size()) - 1, 'p');
            line += ")";
        }
        if (static_cast<int>(line.size()) + 1 != length) throw std::logic_error("line length");
        ProgramLine programLine;
        programLine.number = i + 1;
        programLine.text = line;
        lines.push_back(programLine);
    }
    return lines;
}

void streamAtLineSpeed(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    const int count = kProgramBytes / length;
    double totalBytes = 0;
    double totalSeconds = 0;
    for (auto _ : state) {
        vgrbl::Options options;
        options.baudPacing = true;
        options.timeScale = 1e6;  // motion takes no time: only the line and the client set the pace
        options.keepRecord = false;
        vgrbl::VirtualGrbl machine(options);
        CncController client;
        if (!benchsupport::connectUntilIdle(client, machine)) {
            state.SkipWithError("the virtual controller did not become idle");
            return;
        }
        {
            std::lock_guard<std::mutex> lock(client.stateMutex);
            client.programLines = program(length, count);
        }
        const auto start = std::chrono::steady_clock::now();
        client.startJob();
        if (!waitFor([&] { return client.getLinesAcked() == count; }, std::chrono::seconds(60))) {
            state.SkipWithError("the job did not finish");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        totalBytes += count * static_cast<double>(length);
        totalSeconds += seconds;
        if (machine.counters().rxOverflows != 0) state.SkipWithError("receive buffer overflow");
    }
    const double bytesPerSecond = totalSeconds > 0 ? totalBytes / totalSeconds : 0;
    state.counters["line_bytes"] = length;
    state.counters["bytes_per_second"] = bytesPerSecond;
    state.counters["share_of_115200_percent"] = 100.0 * bytesPerSecond / kLineBytesPerSecond;
}

BENCHMARK(streamAtLineSpeed)->Arg(25)->Arg(60)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
