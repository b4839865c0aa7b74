#include "preview/origin_drawer.h"

namespace preview {

namespace {

struct MarkerLine {
    Vec3f from, to;
    Rgb colour;
};

constexpr Rgb kRed{1, 0, 0};
constexpr Rgb kGreen{0, 1, 0};
constexpr Rgb kBlue{0, 0, 1};

// Unit coordinates; the model matrix scales them.
const MarkerLine kMarker[] = {
    // X axis with its head (each head line twice).
    {{0, 0, 0}, {1, 0, 0}, kRed},
    {{0.8f, 0.05f, 0}, {1, 0, 0}, kRed},
    {{0.8f, 0.05f, 0}, {1, 0, 0}, kRed},
    {{0.8f, -0.05f, 0}, {1, 0, 0}, kRed},
    {{0.8f, -0.05f, 0}, {1, 0, 0}, kRed},
    // Y axis.
    {{0, 0, 0}, {0, 1, 0}, kGreen},
    {{-0.05f, 0.8f, 0}, {0, 1, 0}, kGreen},
    {{-0.05f, 0.8f, 0}, {0, 1, 0}, kGreen},
    {{0.05f, 0.8f, 0}, {0, 1, 0}, kGreen},
    {{0.05f, 0.8f, 0}, {0, 1, 0}, kGreen},
    // Z axis with a triangular head.
    {{0, 0, 0}, {0, 0, 1}, kBlue},
    {{0, 0, 1}, {-0.05f, 0, 0.8f}, kBlue},
    {{-0.05f, 0, 0.8f}, {0.05f, 0, 0.8f}, kBlue},
    {{0.05f, 0, 0.8f}, {0, 0, 1}, kBlue},
    // Origin square.
    {{0.1f, 0.1f, 0}, {-0.1f, 0.1f, 0}, kRed},
    {{-0.1f, 0.1f, 0}, {-0.1f, -0.1f, 0}, kRed},
    {{-0.1f, -0.1f, 0}, {0.1f, -0.1f, 0}, kRed},
    {{0.1f, -0.1f, 0}, {0.1f, 0.1f, 0}, kRed},
    // Letters X, Y and Z.
    {{0.85f, 0.3f, 0}, {1, 0.1f, 0}, kRed},
    {{0.85f, 0.1f, 0}, {1, 0.3f, 0}, kRed},
    {{0.1f, 1, 0}, {0.175f, 0.9f, 0}, kGreen},
    {{0.175f, 0.9f, 0}, {0.25f, 1, 0}, kGreen},
    {{0.175f, 0.9f, 0}, {0.175f, 0.8f, 0}, kGreen},
    {{0.1f, 0, 0.8f}, {0.25f, 0, 0.8f}, kBlue},
    {{0.1f, 0, 0.8f}, {0.25f, 0, 1}, kBlue},
    {{0.1f, 0, 1}, {0.25f, 0, 1}, kBlue},
};

}  // namespace

bool OriginDrawer::updateData() {
    lines.clear();
    for (const MarkerLine& line : kMarker) {
        lines.push_back(makeVertex(line.from, line.colour));
        lines.push_back(makeVertex(line.to, line.colour));
    }
    return true;
}

}  // namespace preview
