#include "preview/tool_palette.h"

namespace preview {

namespace {

constexpr Rgb kColours[kToolPaletteSize] = {
    {0.122f, 0.467f, 0.706f},  // blue
    {1.000f, 0.498f, 0.055f},  // orange
    {0.173f, 0.627f, 0.173f},  // green
    {0.580f, 0.404f, 0.741f},  // violet
    {0.090f, 0.745f, 0.812f},  // cyan
    {0.890f, 0.467f, 0.761f},  // pink
    {0.549f, 0.337f, 0.294f},  // brown
    {0.737f, 0.741f, 0.133f},  // olive
};

}  // namespace

Rgb toolPaletteColour(std::size_t n) { return kColours[n % kToolPaletteSize]; }

}  // namespace preview
