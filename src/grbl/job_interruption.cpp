/*
 * Marks the lines sent but never answered as Unconfirmed and finds them again: markUnconfirmed
 * changes only Sent lines within a range clamped to the vector, and unconfirmedLinesFrom lists
 * Unconfirmed indices up to a limit.
 */
#include "grbl/job_interruption.h"

#include <algorithm>

std::pair<int, int> markUnconfirmed(std::vector<ProgramLine>& lines, int first, int end) {
    std::pair<int, int> range{-1, -1};
    end = std::min(end, static_cast<int>(lines.size()));
    for (int i = std::max(first, 0); i < end; ++i) {
        if (lines[i].state != ProgramLineState::Sent) continue;
        lines[i].state = ProgramLineState::Unconfirmed;
        if (range.first < 0) range.first = i;
        range.second = i;
    }
    return range;
}

std::vector<int> unconfirmedLinesFrom(const std::vector<ProgramLine>& lines, int from, std::size_t limit) {
    std::vector<int> found;
    // The scan ends at the limit or at the first Pending line after a match; Pending lines before
    // any match and lines in other states are passed over.
    for (int i = std::max(from, 0); i < static_cast<int>(lines.size()) && found.size() < limit; ++i) {
        if (lines[i].state == ProgramLineState::Unconfirmed) found.push_back(i);
        else if (!found.empty() && lines[i].state == ProgramLineState::Pending) break;
    }
    return found;
}
