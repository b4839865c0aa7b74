/*
 * Turns the finished futures of the shared task pair into applied results. pollBackgroundTasks
 * never blocks; waitForBackgroundTasks blocks on each present task, then polls once to apply what
 * finished.
 */
#include "consent/background_tasks.h"

#include <chrono>

#include "consent/environment_report.h"

namespace {

template <typename T>
bool isFinished(const std::future<T>& task) {
    // A zero wait does not block; a deferred task reports deferred rather than ready, so it is
    // left in place.
    return task.valid() && task.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The task's result; a task that ended with an exception gives `failed`.
template <typename T>
T takeResult(std::future<T>& task, T failed) {
    try {
        // get() leaves the future invalid, so later polls skip this task until a new one is
        // stored.
        return task.get();
    } catch (...) {
        return failed;
    }
}

}  // namespace

BackgroundTasks& backgroundTasks() {
    static BackgroundTasks tasks;
    return tasks;
}

void pollBackgroundTasks() {
    BackgroundTasks& tasks = backgroundTasks();
    if (isFinished(tasks.updateCheck)) {
        applyUpdateCheckResult(updateState(), takeResult(tasks.updateCheck, UpdateCheckResult{}));
    }
    if (isFinished(tasks.delivery)) applyDeliveryResult(takeResult(tasks.delivery, false));
}

void waitForBackgroundTasks() {
    BackgroundTasks& tasks = backgroundTasks();
    if (tasks.updateCheck.valid()) tasks.updateCheck.wait();
    if (tasks.delivery.valid()) tasks.delivery.wait();
    pollBackgroundTasks();
}
