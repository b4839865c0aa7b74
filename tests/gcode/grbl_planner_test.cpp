#include "gcode/grbl_planner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

struct Block {
    double length, acceleration, nominal, entryLimit;
};

// GRBL's planner spelled out: before each block runs, the backward pass over the 15 blocks the planner
// holds (the last one stopping at its end), then the forward pass from the block's fixed entry speed.
double replannedEveryBlock(const std::vector<Block>& blocks) {
    double total = 0, entrySquared = 0;
    const size_t n = blocks.size();
    for (size_t k = 0; k < n; ++k) {
        const size_t last = std::min(k + GrblPlanner::kBlocks - 1, n - 1);
        double next = 0;
        for (size_t j = last; j > k; --j) next = std::min(blocks[j].entryLimit, next + 2 * blocks[j].acceleration * blocks[j].length);
        const Block& b = blocks[k];
        const double exitSquared = last > k ? std::min(next, entrySquared + 2 * b.acceleration * b.length) : 0.0;
        total += blockSeconds(std::sqrt(entrySquared), entrySquared, std::sqrt(exitSquared), exitSquared, b.nominal,
                              b.acceleration, b.length);
        entrySquared = exitSquared;
    }
    return total;
}

// Runs of equal blocks (arc segments) and single blocks, with every kind of limit binding somewhere: the
// planner's shortcuts for runs must time them as block-by-block replanning does.
TEST(GrblPlanner, TimesRunsAsReplanningEveryBlockDoes) {
    std::mt19937 random(19);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<Block> blocks;
        std::vector<double> answers(64);
        GrblPlanner planner(answers);
        double previousNominal = 0;
        const int runs = 1 + int(random() % 30);
        for (int r = 0; r < runs; ++r) {
            PlannerRun run;
            run.count = unit(random) < 0.3 ? 1 + int64_t(random() % 60) : 1;
            run.length = 0.01 + unit(random) * 3;
            run.acceleration = 1 + unit(random) * 100;
            run.nominalSpeed = 1 + unit(random) * 50;
            const double corner = unit(random) < 0.2 ? 0.0 : unit(random) * 3000;
            const double inner = unit(random) < 0.1 ? 1e38 : unit(random) * 3000;
            run.firstEntryLimit = std::min({corner, run.nominalSpeed * run.nominalSpeed, previousNominal * previousNominal});
            run.innerEntryLimit = std::min(inner, run.nominalSpeed * run.nominalSpeed);
            if (r == 0) run.firstEntryLimit = 0;
            previousNominal = run.nominalSpeed;
            for (int64_t i = 0; i < run.count; ++i) {
                blocks.push_back({run.length, run.acceleration, run.nominalSpeed, i ? run.innerEntryLimit : run.firstEntryLimit});
            }
            planner.add(run);
            planner.answerLine(size_t(r));
            planner.runReady();
        }
        planner.drain(0);
        const double expected = replannedEveryBlock(blocks);
        EXPECT_NEAR(planner.clock(), expected, expected * 1e-9);
    }
}

// A line is answered when its last block enters the planner: when the block fifteen before it is done.
TEST(GrblPlanner, LinesAreAnsweredWhenTheirBlockEntersThePlanner) {
    std::vector<double> answers(20, -1);
    GrblPlanner planner(answers);
    const PlannerRun restToRest{1, 10, 10, 5, 0, 0};  // 10 mm at 5 mm/s with 10 mm/s^2, stopping at each end
    const double blockTime = 2.5;
    for (size_t line = 0; line < 20; ++line) {
        planner.add(restToRest);
        planner.answerLine(line);
        planner.runReady();
    }
    planner.drain(0.025);
    for (size_t line = 0; line < 15; ++line) EXPECT_EQ(answers[line], 0) << line;
    for (size_t line = 15; line < 20; ++line) EXPECT_NEAR(answers[line], double(line - 14) * blockTime, 1e-9) << line;
    EXPECT_NEAR(planner.clock(), 20 * blockTime + 0.025, 1e-9);
}

}  // namespace
