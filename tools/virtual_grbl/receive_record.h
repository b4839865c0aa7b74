// What a virtual controller received, for tests: every line and real-time byte in order, and counters.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace vgrbl {

// One received item: a line as sent (without its "\n") or one real-time byte.
struct ReceivedItem {
    bool realtime = false;
    std::string text;  // the line, or the single real-time byte
    std::chrono::steady_clock::time_point at{};  // when it reached the controller whole
};

struct ReceiveCounters {
    long linesReceived = 0;      // lines ended by "\n"
    long rxOverflows = 0;        // times the receive buffer ran full and bytes were lost
    long rxBytesDropped = 0;     // bytes lost that way
    std::size_t rxMaxFill = 0;   // most bytes ever waiting in the receive buffer
};

class ReceiveRecord {
public:
    void setEnabled(bool on) { enabled_ = on; }
    // A byte of a line (real-time bytes go to `addRealtime`).
    void addLineByte(char c);
    void addRealtime(unsigned char byte);
    void clear();

    const std::vector<ReceivedItem>& items() const { return items_; }
    const ReceiveCounters& counters() const { return counters_; }
    ReceiveCounters& counters() { return counters_; }

private:
    bool enabled_ = true;
    std::vector<ReceivedItem> items_;
    std::string partial_;
    ReceiveCounters counters_;
};

}  // namespace vgrbl
