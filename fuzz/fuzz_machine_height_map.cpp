// Height map files: any text either parses or is refused with a reason; a parsed map written out reads
// back with the same grid, and its heights stay answerable.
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
    // Written out, it reads back as a map of the same grid (heights far beyond any machine, which the
    // parser takes, do not print back digit for digit).
    const std::optional<HeightMap> again = parseHeightMap(heightMapText(*map));
    if (!again || again->grid.columns != map->grid.columns || again->grid.rows != map->grid.rows ||
        again->z.size() != map->z.size())
        std::abort();
    map->heightAt(map->grid.originX + map->grid.spacingX / 3, map->grid.originY + map->grid.spacingY / 2);
    steepestStep(*map);
    return 0;
}
