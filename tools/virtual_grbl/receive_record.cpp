/*
 * Builds lines from single bytes and keeps real-time bytes apart, for tests. When disabled it
 * stores no items, but each completed line is still counted.
 */
#include "receive_record.h"

namespace vgrbl {

void ReceiveRecord::addLineByte(char c) {
    if (c != '\n') {
        if (enabled_) partial_ += c;
        return;
    }
    ++counters_.linesReceived;
    if (enabled_) items_.push_back({false, partial_, std::chrono::steady_clock::now()});
    partial_.clear();
}

void ReceiveRecord::addRealtime(unsigned char byte) {
    if (enabled_) items_.push_back({true, std::string(1, static_cast<char>(byte)), std::chrono::steady_clock::now()});
}

void ReceiveRecord::clear() {
    items_.clear();  // a line still arriving is kept whole
    counters_ = ReceiveCounters();
}

}  // namespace vgrbl
