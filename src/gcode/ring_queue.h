// A first-in first-out queue on one growing array: no allocation once it has grown to its working size.
#pragma once

#include <cstddef>
#include <vector>

// The capacity is always 0 or a power of two (16, 32, ...), so mask_ = capacity - 1 wraps an index
// with an AND: with capacity 16, head 14 and index 3, 17 & 15 gives 1.
template <class T>
class RingQueue {
public:
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    T& front() { return items_[head_]; }
    const T& front() const { return items_[head_]; }
    T& back() { return items_[(head_ + size_ - 1) & mask_]; }
    T& operator[](size_t i) { return items_[(head_ + i) & mask_]; }
    const T& operator[](size_t i) const { return items_[(head_ + i) & mask_]; }

    void push_back(const T& item) {
        if (size_ == items_.size()) grow();
        items_[(head_ + size_) & mask_] = item;
        ++size_;
    }
    // Neither pop checks for emptiness; the caller must.
    void pop_front() {
        head_ = (head_ + 1) & mask_;
        --size_;
    }
    void pop_back() { --size_; }
    // Keeps the array and leaves the old items in it.
    void clear() { head_ = size_ = 0; }

private:
    void grow() {
        std::vector<T> bigger(items_.empty() ? 16 : items_.size() * 2);
        // Copied out in queue order, so the items start at 0 and head_ resets; T must be
        // default-constructible and copy-assignable.
        for (size_t i = 0; i < size_; ++i) bigger[i] = (*this)[i];
        items_.swap(bigger);
        head_ = 0;
        mask_ = items_.size() - 1;
    }

    std::vector<T> items_;
    size_t head_ = 0;
    size_t size_ = 0;
    size_t mask_ = 0;
};
