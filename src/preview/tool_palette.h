// The fixed colours the 3D view gives each tool's cuts when it colours the toolpath by tool.
#pragma once

#include <cstddef>

#include "preview/shader_drawable.h"

namespace preview {

// Colours apart from each other and from the view's own: no red (plunges), grey (passed cuts) or black
// (rapids and cuts before any tool is named), all readable on the white background.
constexpr std::size_t kToolPaletteSize = 8;

// The colour of the n-th tool the program cuts with; after the last colour the palette starts again.
Rgb toolPaletteColour(std::size_t n);

}  // namespace preview
