// Where the 3D view's picture changed from one picture to the next, in the picture's pixels (rows
// counted from the bottom, as OpenGL does): the screen boxes of what was drawn anew, or all of it.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "app/paint_damage.h"
#include "preview/matrix4.h"
#include "preview/shader_drawable.h"

namespace preview {

// The box of a width x height picture that the vertices [first, end) of `vertices` can touch when drawn
// under `clip` (projection * view * model): their projected points, grown by `pad` pixels (and by half
// a point's size for points), clipped to the picture; empty when they lie outside it. Nothing when a
// vertex lies at or behind the eye, where its place on the screen says nothing about the line's.
std::optional<PaintRect> projectedBox(const std::vector<Vertex>& vertices, size_t first, size_t end, const Mat4& clip,
                                      int width, int height, float pad);

// The changes of the pictures since the last take: all of the picture, or the parts named.
struct PictureDamage {
    bool all = true;
    DamageRegion parts;

    void addAll() {
        all = true;
        parts = DamageRegion();
    }
    void add(const PaintRect& part) {
        if (!all) parts.add(part);
    }
    void add(const PictureDamage& other) {
        if (other.all) addAll();
        for (const PaintRect& part : other.parts.rects()) add(part);
    }
};

}  // namespace preview
