// Storage of a toolpath's segments: large fixed blocks, so addresses never move while it grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <vector>

struct Vec3f {
    float x = 0, y = 0, z = 0;
};

// Bits of ToolpathSegment::flags. Bits 3, 5 and 9 to 15 are left to the viewer.
enum ToolpathSegmentFlag : uint16_t {
    SegmentAbsolute = 1u << 0,
    SegmentArc = 1u << 1,
    SegmentClockwise = 1u << 2,
    SegmentRapid = 1u << 4,
    SegmentMetric = 1u << 6,
    SegmentSpline = 1u << 7,
    SegmentZOnly = 1u << 8,
};

// One straight piece of the toolpath, end points after the rotary transform.
struct ToolpathSegment {
    double feedRate = 0;
    double spindleSpeed = 0;
    Vec3f start;
    Vec3f end;
    int32_t index = 0;         // advances once per straight move and once per arc or spline piece
    int32_t lineIndex = 0;     // program line the move came from
    int32_t commandIndex = 0;  // motion command it belongs to
    int32_t vertexIndex = -1;  // written by the viewer
    int32_t plane = 0;         // the arc's plane; 0 for straight and spline pieces
    uint16_t flags = 0;
    int16_t tool = -1;         // T number of the tool cutting it; -1 before the program names one
};
static_assert(sizeof(ToolpathSegment) == 64, "a segment fills 64 bytes");

// A growing list of segments in blocks that double from 16 KiB up to 2 MiB, then stay at 2 MiB.
// Millions of segments cost one allocation per block instead of one per segment, a short program
// stays small, and a segment's address stays valid until clear().
class ToolpathSegments {
public:
    static constexpr size_t kFirstBlockSegments = 256;
    static constexpr size_t kBlockBytes = size_t(2) << 20;
    static constexpr size_t kBlockSegments = kBlockBytes / sizeof(ToolpathSegment);
    static_assert((kBlockSegments & (kBlockSegments - 1)) == 0, "block holds a power of two of segments");
    static_assert(std::is_trivially_copyable_v<ToolpathSegment>, "segments are copied as bytes");

    ToolpathSegments() = default;
    ToolpathSegments(ToolpathSegments&& other) noexcept;
    ToolpathSegments& operator=(ToolpathSegments&& other) noexcept;
    ToolpathSegments(const ToolpathSegments&) = delete;
    ToolpathSegments& operator=(const ToolpathSegments&) = delete;
    ~ToolpathSegments() { clear(); }

    template <bool Const>
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = ToolpathSegment;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const ToolpathSegment*, ToolpathSegment*>;
        using reference = std::conditional_t<Const, const ToolpathSegment&, ToolpathSegment&>;
        using Owner = std::conditional_t<Const, const ToolpathSegments, ToolpathSegments>;

        Iterator() = default;
        Iterator(Owner* owner, size_t index) : owner_(owner), index_(index) {}
        reference operator*() const { return (*owner_)[index_]; }
        pointer operator->() const { return &(*owner_)[index_]; }
        reference operator[](difference_type n) const { return (*owner_)[size_t(difference_type(index_) + n)]; }
        Iterator& operator++() { ++index_; return *this; }
        Iterator operator++(int) { Iterator old = *this; ++index_; return old; }
        Iterator& operator--() { --index_; return *this; }
        Iterator operator--(int) { Iterator old = *this; --index_; return old; }
        Iterator& operator+=(difference_type n) { index_ = size_t(difference_type(index_) + n); return *this; }
        Iterator& operator-=(difference_type n) { return *this += -n; }
        Iterator operator+(difference_type n) const { Iterator i = *this; return i += n; }
        friend Iterator operator+(difference_type n, Iterator i) { return i += n; }
        Iterator operator-(difference_type n) const { Iterator i = *this; return i -= n; }
        difference_type operator-(const Iterator& other) const { return difference_type(index_) - difference_type(other.index_); }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }
        bool operator!=(const Iterator& other) const { return index_ != other.index_; }
        bool operator<(const Iterator& other) const { return index_ < other.index_; }
        bool operator>(const Iterator& other) const { return index_ > other.index_; }
        bool operator<=(const Iterator& other) const { return index_ <= other.index_; }
        bool operator>=(const Iterator& other) const { return index_ >= other.index_; }

    private:
        Owner* owner_ = nullptr;
        size_t index_ = 0;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    ToolpathSegment& operator[](size_t i) { return *locate(i); }
    const ToolpathSegment& operator[](size_t i) const { return *locate(i); }
    ToolpathSegment& front() { return (*this)[0]; }
    const ToolpathSegment& front() const { return (*this)[0]; }
    ToolpathSegment& back() { return (*this)[size_ - 1]; }
    const ToolpathSegment& back() const { return (*this)[size_ - 1]; }
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size_}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

    void push_back(const ToolpathSegment& segment) {
        if (size_ == capacity_) addBlock();
        new (locate(size_)) ToolpathSegment(segment);
        ++size_;
    }
    void clear();
    // Empties the list but keeps its blocks for the segments added next (their pages are in memory).
    void clearKeepingBlocks() { size_ = 0; }
    // Frees the blocks past those the segments fill.
    void releaseUnusedBlocks();

private:
    void freeBlocksFrom(size_t first);
    // Blocks 0 to kGrowingBlocks - 1 hold 256, 512, ... kBlockSegments segments; the rest kBlockSegments.
    static constexpr size_t kGrowingBlocks = 8;
    static constexpr size_t kGrowingSegments = kFirstBlockSegments * ((size_t(1) << kGrowingBlocks) - 1);
    static_assert(kFirstBlockSegments << (kGrowingBlocks - 1) == kBlockSegments, "growth ends at a full block");

    static size_t blockSegments(size_t block) {
        return block < kGrowingBlocks ? kFirstBlockSegments << block : kBlockSegments;
    }
    ToolpathSegment* locate(size_t i) const {
        if (i < kGrowingSegments) {
            const size_t doubled = i / kFirstBlockSegments + 1;
            const size_t block = size_t(63 - __builtin_clzll(doubled));
            return blocks_[block] + (i - kFirstBlockSegments * ((size_t(1) << block) - 1));
        }
        const size_t rest = i - kGrowingSegments;
        return blocks_[kGrowingBlocks + rest / kBlockSegments] + rest % kBlockSegments;
    }
    void addBlock();

    std::vector<ToolpathSegment*> blocks_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};
