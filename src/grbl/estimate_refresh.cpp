/*
 * Recomputes the per-line and total time estimates for the client's program on a worker thread
 * that the first request starts. run sleeps until requested_ or stopping_ is set, clears the
 * request and calls refresh. refresh snapshots the program generation, motion settings, overrides
 * and the send stages' rewriters under the client's stateMutex, then copies the program text in
 * chunks of kLinesPerStep and estimates outside that lock. The results are stored only if
 * generation, settings and overrides are still the ones it began with.
 */
#include "grbl/estimate_refresh.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gcode/time_estimate.h"
#include "grbl/cnc_controller.h"

namespace {

constexpr size_t kLinesPerStep = 16384;  // program lines copied per hold of the client's lock

}  // namespace

// stopping_ is set under mutex_ so the thread cannot miss the notify between testing its predicate
// and waiting; refresh also tests it between chunks, so the join waits for at most one chunk's
// work.
EstimateRefresher::~EstimateRefresher() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void EstimateRefresher::request() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requested_ = true;
        if (!thread_.joinable()) thread_ = std::thread(&EstimateRefresher::run, this);
    }
    wake_.notify_one();
}

void EstimateRefresher::run() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return requested_ || stopping_; });
            if (stopping_) return;
            // Cleared before working, so a request that arrives during refresh is seen between
            // chunks and makes the loop start over.
            requested_ = false;
        }
        refresh();
    }
}

void EstimateRefresher::refresh() {
    uint64_t generation;
    MotionSettings settings;
    OverridePlan overrides;
    size_t lineCount;
    // The lines as the send-time stages will send them (a height map's pieces).
    std::vector<std::unique_ptr<LineRewriter>> rewriters;
    {
        std::lock_guard<std::mutex> lock(client_.stateMutex);
        generation = client_.programGeneration;
        settings = client_.motionSettings;
        overrides = client_.estimateOverrides;
        lineCount = client_.programLines.size();
        for (const auto& stage : client_.sendStages) {
            if (auto rewriter = stage->plannedRewriting()) rewriters.push_back(std::move(rewriter));
        }
    }
    if (lineCount == 0) return;

    std::vector<double> seconds(lineCount);
    TimeEstimator estimator(settings, AnswerSlots{seconds.data(), sizeof(double)}, overrides);
    std::vector<std::string> texts;
    for (size_t first = 0; first < lineCount; first += kLinesPerStep) {
        // Returning with requested_ still set sends run round again at once. This is checked once
        // per chunk: 100000 lines make seven chunks.
        if (stopping_ || requested_) return;  // newer work: the loop starts over
        const size_t last = std::min(lineCount, first + kLinesPerStep);
        {
            std::lock_guard<std::mutex> lock(client_.stateMutex);
            if (client_.programGeneration != generation) return;  // a new program came with its own estimate
            texts.clear();
            for (size_t i = first; i < last; ++i) texts.push_back(client_.programLines[i].text);
        }
        for (const std::string& text : texts) {
            const std::string* sent = &text;
            // Each rewriter takes the previous one's output, in the order of the send stages.
            for (const auto& rewriter : rewriters) sent = &rewriter->rewrite(*sent);
            estimator.addLine(*sent);
        }
    }
    const double total = estimator.finish();

    std::lock_guard<std::mutex> lock(client_.stateMutex);
    // An input changed while the work ran, so the result is discarded.
    if (client_.programGeneration != generation || client_.motionSettings != settings ||
        client_.estimateOverrides != overrides) {
        return;
    }
    for (size_t i = 0; i < lineCount; ++i) client_.programLines[i].cumulativeSeconds = seconds[i];
    client_.estimatedTotalSeconds = total;
}
