#include "gcode/toolpath_segments.h"

#include "gcode/huge_pages.h"

#include <new>

void ToolpathSegments::BlockDelete::operator()(ToolpathSegment* block) const {
    ::operator delete(block, std::align_val_t(kBlockBytes));
}

void ToolpathSegments::addBlock() {
    void* memory = ::operator new(kBlockBytes, std::align_val_t(kBlockBytes));
    // The first block stays in small pages so that short programs stay small.
    if (!blocks_.empty()) adviseHugePages(memory, kBlockBytes);
    blocks_.emplace_back(static_cast<ToolpathSegment*>(memory));
}
