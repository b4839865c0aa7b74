// Waiting on a condition with a deadline, instead of sleeping a fixed time.
#pragma once

#include <chrono>
#include <thread>

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif
#else
constexpr bool kSanitizedBuild = false;
#endif

// Every deadline is stretched by this much: the tests run beside other work on every core, and the
// sanitizers make the code several times slower. A condition that holds ends the wait at once, so only
// a wait that fails (or one that checks something does not happen) takes the longer time.
constexpr int kDeadlineStretch = kSanitizedBuild ? 4 : 2;

// Polls `condition` every millisecond until it holds or `timeout` (stretched) passes; returns its last value.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout * kDeadlineStretch;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace testsupport
