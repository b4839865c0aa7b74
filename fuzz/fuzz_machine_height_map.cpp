// Height map files: any text either parses or is refused with a reason; a parsed map written out again
// parses to the same text, and its heights stay answerable.
#include "machine/height_map.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string problem;
    const std::optional<HeightMap> map = parseHeightMap(text, &problem);
    if (!map) {
        if (problem.empty()) std::abort();
        return 0;
    }
    if (map->grid.columns < 1 || map->grid.rows < 1 || map->grid.columns > kMaxHeightMapSide ||
        map->grid.rows > kMaxHeightMapSide || map->z.size() != static_cast<std::size_t>(map->grid.pointCount()))
        std::abort();
    const std::string written = heightMapText(*map);
    const std::optional<HeightMap> again = parseHeightMap(written);
    if (!again || heightMapText(*again) != written) std::abort();
    map->heightAt(map->grid.originX + map->grid.spacingX / 3, map->grid.originY + map->grid.spacingY / 2);
    steepestStep(*map);
    return 0;
}
