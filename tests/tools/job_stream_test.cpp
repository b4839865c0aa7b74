// A 10,000-line job streamed with character counting through the pseudo-terminal finishes in seconds.
#include "serial_session.h"
#include "virtual_grbl/virtual_grbl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

// A smooth path of short moves, as a carving job is made of: 0.5 mm chords around a 20 mm circle.
std::vector<std::string> circleJob(int lines) {
    std::vector<std::string> job;
    for (int i = 0; i < lines; ++i) {
        // Each step adds 0.5 / 20 = 0.025 rad, which is a 0.5 mm arc on a 20 mm radius.
        const double angle = (i + 1) * 0.5 / 20.0;
        char line[64];
        // The circle is centred at (-20, 0), so angle 0 would be the origin. Every line has the
        // same 3000 feed.
        std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f F3000\n", 20 * std::cos(angle) - 20, 20 * std::sin(angle));
        job.push_back(line);
    }
    return job;
}

}  // namespace

TEST(JobStream, TenThousandLinesWithCharacterCountingFinishInSeconds) {
    vgrbl::Options options;
    options.timeScale = 50;
    vgrbl::VirtualGrbl grbl(options);
    SerialSession client(grbl.devicePath());
    ASSERT_TRUE(client.waitFor("Grbl 1.1h ['$' for help]\r\n"));

    const std::vector<std::string> job = circleJob(10000);
    const auto start = std::chrono::steady_clock::now();
    std::size_t next = 0;
    std::size_t answered = 0;
    std::size_t inFlight = 0;
    std::deque<std::size_t> sizes;
    const bool done = testsupport::waitUntil(
        [&] {
            while (next < job.size() && inFlight + job[next].size() < 128) {
                client.send(job[next]);
                inFlight += job[next].size();
                sizes.push_back(job[next].size());
                ++next;
            }
            // Answers come back in the order the lines were sent, so each "ok" frees the size of
            // the oldest line still outstanding.
            while (client.waitFor("ok\r\n", std::chrono::milliseconds(0))) {
                inFlight -= sizes.front();
                sizes.pop_front();
                ++answered;
            }
            return answered == job.size();
        },
        std::chrono::seconds(120));
    ASSERT_TRUE(done) << answered << " of " << job.size() << " lines answered";
    ASSERT_TRUE(testsupport::waitUntil([&] { return grbl.stateText() == "Idle"; }, std::chrono::seconds(30)));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("10,000 lines streamed and run in %.2f s\n", seconds);

    EXPECT_EQ(client.allReceived().find("error"), std::string::npos);
    const vgrbl::ReceiveCounters counters = grbl.counters();
    EXPECT_EQ(counters.linesReceived, 10000);
    EXPECT_EQ(counters.rxOverflows, 0);
    EXPECT_LE(counters.rxMaxFill, 127u);
    // The controller stores received lines without their newline.
    EXPECT_EQ(grbl.receivedLines()[9999] + "\n", job[9999]);
    // The last line ends at angle 10000 x 0.025 = 250 rad, which is where the machine must stop.
    EXPECT_NEAR(grbl.machinePosition()[0], 20 * std::cos(10000 * 0.5 / 20.0) - 20, 0.001);
}
