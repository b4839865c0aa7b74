/*
 * Allocates, frees and hands over the blocks that the header's push_back and locate index into.
 * Each block is allocated with an alignment equal to its byte size and must be freed with that
 * same alignment, which freeBlocksFrom recomputes from the block's position. capacity_ is the sum
 * of the held blocks' segment counts, so push_back calls addBlock only when it is reached.
 */
#include "gcode/toolpath_segments.h"

#include "gcode/huge_pages.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

// Blocks are aligned to their own size (at most 2 MiB), so a full block is exactly one huge page.
std::align_val_t blockAlignment(size_t bytes) { return std::align_val_t(bytes); }

}  // namespace

// The moved-from list ends with no blocks and zero size, so its destructor frees nothing the new
// owner now holds.
ToolpathSegments::ToolpathSegments(ToolpathSegments&& other) noexcept
    : blocks_(std::move(other.blocks_)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {
    other.blocks_.clear();
}

ToolpathSegments& ToolpathSegments::operator=(ToolpathSegments&& other) noexcept {
    if (this != &other) {
        // This list's own blocks are freed first; otherwise they would leak when blocks_ is
        // overwritten.
        clear();
        blocks_ = std::move(other.blocks_);
        other.blocks_.clear();
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void ToolpathSegments::clear() {
    size_ = 0;
    freeBlocksFrom(0);
}

void ToolpathSegments::releaseUnusedBlocks() {
    // Walks block sizes until they cover size_: with 300 segments, block 0 (256) and block 1 (512)
    // are counted, used becomes 2, and blocks from index 2 on are freed. An empty list frees them
    // all.
    size_t used = 0, filled = 0;
    while (filled < size_) filled += blockSegments(used++);
    freeBlocksFrom(used);
}

void ToolpathSegments::freeBlocksFrom(size_t first) {
    for (size_t block = first; block < blocks_.size(); ++block) {
        const size_t segments = blockSegments(block);
        ::operator delete(blocks_[block], blockAlignment(segments * sizeof(ToolpathSegment)));
        capacity_ -= segments;
    }
    // min keeps a first past the end from growing the vector.
    blocks_.resize(std::min(first, blocks_.size()));
}

void ToolpathSegments::addBlock() {
    const size_t segments = blockSegments(blocks_.size());
    const size_t bytes = segments * sizeof(ToolpathSegment);
    // Reserving before the block exists means a failing vector growth throws with nothing
    // allocated, and the push_back below cannot throw, so the block is never lost.
    blocks_.reserve(blocks_.size() + 1);
    void* memory = ::operator new(bytes, blockAlignment(bytes));
    if (bytes == kBlockBytes) adviseHugePages(memory, bytes);
    blocks_.push_back(static_cast<ToolpathSegment*>(memory));
    capacity_ += segments;
}
