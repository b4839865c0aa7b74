/*
 * Computes the screen box that a range of vertices can touch, which the view uses to redraw only
 * part of its picture. Each vertex goes through the clip matrix, the perspective divide and the
 * viewport mapping to pixels. The boxes around the points are then merged and clipped to the
 * picture.
 */
#include "preview/picture_damage.h"

#include <algorithm>
#include <cmath>

namespace preview {

std::optional<PaintRect> projectedBox(const std::vector<Vertex>& vertices, size_t first, size_t end, const Mat4& clip,
                                      int width, int height, float pad) {
    PaintRect box;
    bool any = false;
    end = std::min(end, vertices.size());
    for (size_t i = first; i < end; ++i) {
        const Vertex& v = vertices[i];
        const Vec4d p = transform(clip, Vec4d{v.position[0], v.position[1], v.position[2], 1.0});
        // Written as a negated comparison, so a NaN w also returns nothing.
        if (!(p.w > 1e-9)) return std::nullopt;
        // Maps normalised -1..1 to 0..width; for example x / w = 0 at a width of 800 gives 400.
        const float x = float((p.x / p.w + 1.0) * 0.5 * width);
        const float y = float((p.y / p.w + 1.0) * 0.5 * height);
        if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
        // A point vertex also grows by half of data[0], which is read as its size.
        const float grow = pad + (v.type == float(VertexPoint) ? v.data[0] * 0.5f : 0.0f);
        const PaintRect around{x - grow, y - grow, x + grow, y + grow};
        // The first vertex seeds the box, so the default PaintRect values never enter the min and
        // max.
        if (!any) box = around;
        box.x0 = std::min(box.x0, around.x0);
        box.y0 = std::min(box.y0, around.y0);
        box.x1 = std::max(box.x1, around.x1);
        box.y1 = std::max(box.y1, around.y1);
        any = true;
    }
    // An empty range gives an empty box, not nothing.
    if (!any) return PaintRect{};
    const PaintRect inside{std::max(box.x0, 0.0f), std::max(box.y0, 0.0f), std::min(box.x1, float(width)),
                           std::min(box.y1, float(height))};
    return inside.empty() ? PaintRect{} : inside;
}

}  // namespace preview
