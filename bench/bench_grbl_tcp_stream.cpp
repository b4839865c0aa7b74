// Streaming a 50,000-line raster job over TCP to the virtual controller playing grblHAL (1024-byte
// receive buffer, 2 ms link delay each way, no baud pacing, instant motion), with the client at its
// real worker pace: lines per second with the window the controller reports in "[OPT:", and with the
// same controller reporting (and enforcing) a 128-byte buffer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <thread>

#include "client_session.h"
#include "grbl/cnc_controller.h"
#include "virtual_grbl/virtual_grbl.h"

namespace {

constexpr int kLines = 50000;

using benchsupport::waitFor;

// A raster as a laser CAM writes it: one row move, then short moves with a power each.
std::vector<ProgramLine> raster() {
    std::vector<ProgramLine> lines;
    char text[64];
    for (int i = 0; i < kLines; ++i) {
        const int row = i / 200;
        const int column = row % 2 == 0 ? i % 200 : 199 - i % 200;
        if (i % 200 == 0) std::snprintf(text, sizeof text, "G1 Y%.2f F6000", row * 0.1);
        else std::snprintf(text, sizeof text, "G1 X%.2f S%d", column * 0.1, (i * 37) % 1000);
        ProgramLine line;
        line.number = i + 1;
        line.text = text;
        lines.push_back(line);
    }
    return lines;
}

void streamOverNetwork(benchmark::State& state) {
    const std::size_t reportedBuffer = static_cast<std::size_t>(state.range(0));
    double lines = 0;
    double totalSeconds = 0;
    const std::vector<ProgramLine> program = raster();
    for (auto _ : state) {
        vgrbl::Options options;
        options.tcpPort = 0;
        options.firmware = vgrbl::Firmware::GrblHal;
        options.receiveBufferBytes = reportedBuffer;
        options.latency = std::chrono::milliseconds(2);
        options.timeScale = 1e6;  // motion takes no time: only the link and the client set the pace
        options.keepRecord = false;
        vgrbl::VirtualGrbl machine(options);
        CncController client;
        if (!benchsupport::connectUntilIdle(client, machine)) {
            state.SkipWithError("the virtual controller did not become idle");
            return;
        }
        {
            std::lock_guard<std::mutex> lock(client.stateMutex);
            client.programLines = program;
        }
        const auto start = std::chrono::steady_clock::now();
        client.startJob();
        if (!waitFor([&] { return client.getLinesAcked() == kLines; }, std::chrono::seconds(300))) {
            state.SkipWithError("the job did not finish");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        lines += kLines;
        totalSeconds += seconds;
        const vgrbl::ReceiveCounters counters = machine.counters();
        if (counters.rxOverflows != 0) state.SkipWithError("receive buffer overflow");
        state.counters["rx_max_fill"] = static_cast<double>(counters.rxMaxFill);
    }
    state.counters["window_bytes"] = static_cast<double>(reportedBuffer);
    state.counters["lines_per_second"] = totalSeconds > 0 ? lines / totalSeconds : 0;
}

BENCHMARK(streamOverNetwork)->Arg(1024)->Arg(128)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
