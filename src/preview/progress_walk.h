// Job progress on the toolpath: marks the segments the tool has passed, resuming where it stopped.
#pragma once

#include <cstdint>
#include <vector>

#include "gcode/toolpath.h"

namespace preview {

class ProgressWalk {
public:
    // One frame of progress. `generation` names the toolpath's current content (it changes whenever the
    // toolpath is rebuilt); linesAcked is the client's count of answered program lines and tool the
    // work position. Sets or clears the passed mark of segments and returns their indices, for the
    // drawer's colour update.
    std::vector<int32_t> update(Toolpath& toolpath, uint64_t generation, int linesAcked, const Vec3f& tool);

    size_t nextSegment() const { return next_; }

private:
    bool seen_ = false;
    uint64_t generation_ = 0;
    size_t next_ = 0;
    int lastAcked_ = 0;
};

}  // namespace preview
