// Recomputes the loaded program's time estimate on a thread of its own when the motion settings or the overrides change.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class CncController;

// The program is read in short locked steps and the result applied in one, so the client's lock is never
// held for long; a new request or a program load meanwhile makes the work start over or stop.
class EstimateRefresher {
public:
    explicit EstimateRefresher(CncController& client) : client_(client) {}
    ~EstimateRefresher();
    EstimateRefresher(const EstimateRefresher&) = delete;
    EstimateRefresher& operator=(const EstimateRefresher&) = delete;

    // Asks for the estimate to be made again with the client's motion settings and override plan. Any
    // thread; the caller may hold the client's lock.
    void request();

private:
    void run();
    void refresh();

    CncController& client_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> requested_{false};
    std::atomic<bool> stopping_{false};
    std::thread thread_;  // started by the first request
};
