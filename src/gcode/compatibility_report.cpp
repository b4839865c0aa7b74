/*
 * Builds and queries the compatibility report. checkCompatibility runs every line through a
 * converter with all conversions on and files each line under every finding kind its verdict
 * flags, in line order, so each kind's list is sorted by line index. The queries treat a kind as
 * refused unless it is convertible and the given options convert it, and rely on that ordering for
 * their searches.
 */
#include "gcode/compatibility_report.h"

#include <algorithm>

bool CompatibilityReport::empty() const {
    return std::all_of(findings.begin(), findings.end(), [](const auto& entries) { return entries.empty(); });
}

int64_t CompatibilityReport::refusedLineCount(const ConversionOptions& options) const {
    std::vector<int32_t> refused;
    for (int kind = 0; kind < kFindingCount; ++kind) {
        if (isConvertible(Finding(kind)) && options.converts(Finding(kind))) continue;
        for (const FindingEntry& entry : findings[kind]) refused.push_back(entry.lineIndex);
    }
    std::sort(refused.begin(), refused.end());
    return std::unique(refused.begin(), refused.end()) - refused.begin();
}

const FindingEntry* CompatibilityReport::firstRefused(const ConversionOptions& options, int from) const {
    const FindingEntry* first = nullptr;
    for (int kind = 0; kind < kFindingCount; ++kind) {
        if (isConvertible(Finding(kind)) && options.converts(Finding(kind))) continue;
        const auto& entries = findings[kind];
        // Binary search is valid because each list is in line order; it finds the first entry at
        // or after `from`.
        const auto at = std::lower_bound(entries.begin(), entries.end(), from,
                                         [](const FindingEntry& entry, int index) { return entry.lineIndex < index; });
        // Across kinds the smallest line index wins; with no refused entry at or after `from` the
        // result stays nullptr.
        if (at != entries.end() && (!first || at->lineIndex < first->lineIndex)) first = &*at;
    }
    return first;
}

std::vector<Finding> CompatibilityReport::conversionsInForce(const ConversionOptions& options) const {
    std::vector<Finding> kinds;
    // Only kinds with an index below kConvertibleFindings are considered.
    for (int kind = 0; kind < kConvertibleFindings; ++kind) {
        if (!findings[kind].empty() && options.converts(Finding(kind))) kinds.push_back(Finding(kind));
    }
    return kinds;
}

CompatibilityReport checkCompatibility(const std::vector<ProgramLine>& lines, const ControllerDialect& dialect,
                                       bool (*stop)(void*), void* stopContext) {
    CompatibilityReport report;
    report.dialect = dialect;
    // Every conversion on: a line is listed under what it is, whichever conversions the operator keeps.
    ProgramConverter converter(dialect, ConversionOptions());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (stop && (i & 0xFFFF) == 0 && stop(stopContext)) return report;
        const LineVerdict verdict = converter.next(lines[i].text);
        if (verdict.findings == 0) continue;
        for (int kind = 0; kind < kFindingCount; ++kind) {
            if (verdict.findings & findingBit(Finding(kind))) {
                // Every entry of one line carries the verdict's single detail text.
                report.findings[kind].push_back({int32_t(i), lines[i].number, verdict.detail});
            }
        }
    }
    report.checked = true;
    return report;
}
