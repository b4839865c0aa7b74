/*
 * Works out a drawable's sizes from its bounds, packs vertices into the 40-byte layout, and keeps
 * one range of line vertices rewritten in place for the next partial upload. Subclasses call
 * markDirty as they rewrite line vertices. The upload sends that range and then clears it.
 * takeChanges hands the view what the uploads recorded since its last call.
 */
#include "preview/shader_drawable.h"

#include <algorithm>
#include <cmath>

namespace preview {

namespace {

// A NaN from either bound, or from infinity minus infinity, gives 0 rather than NaN.
float differenceOrZero(float high, float low) {
    const float size = high - low;
    return std::isnan(size) ? 0.0f : size;
}

Vec3f difference(const Vec3f& high, const Vec3f& low) {
    return {differenceOrZero(high.x, low.x), differenceOrZero(high.y, low.y), differenceOrZero(high.z, low.z)};
}

}  // namespace

Vertex makeVertex(const Vec3f& position, const Rgb& colour, VertexType type, const Vec3f& data) {
    return {{position.x, position.y, position.z}, {colour.r, colour.g, colour.b}, {data.x, data.y, data.z},
            float(type)};
}

Vec3f ShaderDrawable::sizes() const { return difference(boundsMax(), boundsMin()); }

Vec3f ShaderDrawable::rawSizes() const { return difference(rawBoundsMax(), rawBoundsMin()); }

void ShaderDrawable::setScale(double s) {
    scale = s;
    modelMatrix = scaleMatrix(s);
}

// An empty or inverted range is ignored. The first range after clearDirty is taken as it is; later
// ones widen it to one span covering both. For example, [4, 6) then [10, 12) gives [4, 12), so
// vertices 6 to 9 are sent again as well.
void ShaderDrawable::markDirty(size_t first, size_t end) {
    if (first >= end) return;
    if (dirtyFirst_ == dirtyEnd_) {
        dirtyFirst_ = first;
        dirtyEnd_ = end;
        return;
    }
    dirtyFirst_ = std::min(dirtyFirst_, first);
    dirtyEnd_ = std::max(dirtyEnd_, end);
}

// Returns and resets in one step, so each change is reported once.
VertexChanges ShaderDrawable::takeChanges() {
    const VertexChanges taken = changes_;
    changes_ = VertexChanges();
    return taken;
}

}  // namespace preview
