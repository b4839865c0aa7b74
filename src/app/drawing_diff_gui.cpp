#include "app/drawing_diff_gui.h"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "app/draw_hash_gui.h"

namespace {

PaintRect intersect(const PaintRect& a, const PaintRect& b) {
    const PaintRect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    return r.empty() ? PaintRect{} : r;
}

bool contains(const PaintRect& outer, const PaintRect& inner) {
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1 && outer.y1 >= inner.y1;
}

PaintRect clipOf(const ImDrawCmd& command, float dy) {
    return PaintRect{command.ClipRect.x, command.ClipRect.y + dy, command.ClipRect.z, command.ClipRect.w + dy};
}

}  // namespace

void addOutside(const PaintRect& a, const PaintRect& b, DamageRegion& region) {
    for (const PaintRect& part : partsOutside(a, b)) region.add(part);
}

namespace {

// The corners of the triangle at a command's `first` index, moved down by dy; false for an index beyond
// the vertices.
bool cornersOf(const DrawingView& drawing, const ImDrawCmd& command, unsigned int first, float dy, ImDrawVert corners[3]) {
    for (unsigned int j = 0; j < 3; ++j) {
        const unsigned int at = command.VtxOffset + drawing.indices[command.IdxOffset + first + j];
        if (at >= static_cast<unsigned int>(drawing.vertexCount)) return false;
        corners[j] = drawing.vertices[at];
        corners[j].pos.y += dy;
    }
    return true;
}

PaintRect boxOf(const ImDrawVert corners[3]) {
    // A pixel more on each side: edges blend into their neighbours.
    return PaintRect{std::min({corners[0].pos.x, corners[1].pos.x, corners[2].pos.x}) - 1.0f,
                     std::min({corners[0].pos.y, corners[1].pos.y, corners[2].pos.y}) - 1.0f,
                     std::max({corners[0].pos.x, corners[1].pos.x, corners[2].pos.x}) + 1.0f,
                     std::max({corners[0].pos.y, corners[1].pos.y, corners[2].pos.y}) + 1.0f};
}

// A piece of what a drawing shows inside the compared area: a triangle; or a strip, two triangles
// filling a quadrilateral between two vertical edges each drawn alike along its length (a table's
// border, a row's background), of which the band where it spans its full width is compared: there its
// pixels depend on x alone; or an end of such a strip, which is compared with nothing.
struct Shape {
    enum Kind : unsigned char { kTriangle, kStrip, kStripEnd };
    Kind kind = kTriangle;
    ImDrawVert corners[3] = {};  // a strip's: its left and right edges' top corners, with the bottom ones' x as y
    ImTextureID texture = nullptr;
    PaintRect clip;  // its command's clip within the area
    PaintRect box;  // the pixels it can touch there (a strip's: its band)
    unsigned long long key = 0;
};

bool sameShape(const Shape& a, const Shape& b) {
    return a.kind == b.kind && a.kind != Shape::kStripEnd && a.texture == b.texture &&
           std::memcmp(a.corners, b.corners, sizeof a.corners) == 0;
}

void keyShape(Shape& shape) {
    unsigned long long key = hashBytes(kDrawHashStart, &shape.kind, sizeof shape.kind);
    key = hashBytes(key, shape.corners, sizeof shape.corners);
    shape.key = hashBytes(key, &shape.texture, sizeof shape.texture);
}

bool sameLook(const ImDrawVert& a, const ImDrawVert& b) { return a.uv.x == b.uv.x && a.uv.y == b.uv.y && a.col == b.col; }

// Two triangles as a strip: their four corners on two vertical edges, each edge's two corners alike,
// the triangles meeting along a diagonal. From `top` to `bottom` it spans its full width; `whole` is
// its box.
bool stripOf(const ImDrawVert first[3], const ImDrawVert second[3], ImDrawVert& left, ImDrawVert& right, float& top,
             float& bottom, PaintRect& whole) {
    // Quickly out for the common case, a letter: no two of the first triangle's corners form an edge
    // drawn alike (a letter's corners above each other differ in texture position).
    constexpr float kVertical = 1.0f / 1024.0f;
    bool edge = false;
    for (int i = 0; i < 3 && !edge; ++i) {
        for (int j = i + 1; j < 3 && !edge; ++j) {
            edge = std::fabs(first[i].pos.x - first[j].pos.x) <= kVertical && first[i].pos.y != first[j].pos.y && sameLook(first[i], first[j]);
        }
    }
    if (!edge) return false;
    ImDrawVert corners[4];
    int count = 0;
    for (const ImDrawVert* triangle : {first, second}) {
        for (int j = 0; j < 3; ++j) {
            const ImDrawVert& v = triangle[j];
            int at = 0;
            while (at < count && !(corners[at].pos.x == v.pos.x && corners[at].pos.y == v.pos.y)) ++at;
            if (at < count) {
                if (!sameLook(corners[at], v)) return false;
            } else if (count == 4) {
                return false;
            } else {
                corners[count++] = v;
            }
        }
    }
    if (count != 4) return false;
    // Left top, left bottom, right top, right bottom. A line's edges are vertical to within rounding
    // (its corners lie a few units in the last place apart). Alike strips have the very same corner x,
    // so moving one down shifts such an edge by thousandths of a pixel, while the lines drawn here lie
    // on whole or half pixels, half a pixel from any pixel centre.
    std::sort(corners, corners + 4, [](const ImDrawVert& a, const ImDrawVert& b) { return a.pos.x < b.pos.x; });
    if (corners[0].pos.y > corners[1].pos.y) std::swap(corners[0], corners[1]);
    if (corners[2].pos.y > corners[3].pos.y) std::swap(corners[2], corners[3]);
    if (std::fabs(corners[0].pos.x - corners[1].pos.x) > kVertical || std::fabs(corners[2].pos.x - corners[3].pos.x) > kVertical ||
        corners[2].pos.x - corners[1].pos.x < 0.5f || corners[0].pos.y == corners[1].pos.y ||
        corners[2].pos.y == corners[3].pos.y || !sameLook(corners[0], corners[1]) || !sameLook(corners[2], corners[3])) {
        return false;
    }
    int missing[2];
    for (int t = 0; t < 2; ++t) {
        const ImDrawVert* triangle = t == 0 ? first : second;
        bool seen[4] = {false, false, false, false};
        for (int j = 0; j < 3; ++j) {
            for (int c = 0; c < 4; ++c) seen[c] = seen[c] || (corners[c].pos.x == triangle[j].pos.x && corners[c].pos.y == triangle[j].pos.y);
        }
        if (std::count(seen, seen + 4, true) != 3) return false;
        missing[t] = static_cast<int>(std::find(seen, seen + 4, false) - seen);
    }
    // The diagonals: left top to right bottom (0, 3), left bottom to right top (1, 2).
    if (missing[0] + missing[1] != 3 || missing[0] == missing[1]) return false;
    top = std::max(corners[0].pos.y, corners[2].pos.y);
    bottom = std::min(corners[1].pos.y, corners[3].pos.y);
    if (top >= bottom) return false;
    // Alike strips have the same four x: the bottom corners' go where the y would be.
    left = corners[0];
    right = corners[2];
    left.pos.y = corners[1].pos.x;
    right.pos.y = corners[3].pos.x;
    whole = PaintRect{corners[0].pos.x, std::min(corners[0].pos.y, corners[2].pos.y), corners[2].pos.x,
                      std::max(corners[1].pos.y, corners[3].pos.y)};
    return true;
}

double side(ImVec2 a, ImVec2 b, ImVec2 p) {
    return (double(b.x) - a.x) * (double(p.y) - a.y) - (double(b.y) - a.y) * (double(p.x) - a.x);
}

using Corners = std::array<ImVec2, 3>;

// Whether triangles drawn in one colour (a fan: a plain rectangle, a window's rounded background)
// paint every pixel of `area`: their union is convex (every edge on its rim has all their corners on
// its inner side) and holds the centres of the area's corner pixels.
bool covers(const std::vector<Corners>& fan, const PaintRect& area) {
    constexpr std::size_t kMostTriangles = 512;
    if (fan.empty() || fan.size() > kMostTriangles) return false;
    PaintRect box{fan[0][0].x, fan[0][0].y, fan[0][0].x, fan[0][0].y};
    for (const Corners& t : fan) {
        for (const ImVec2& p : t) box = PaintRect{std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
    }
    if (!contains(box, area)) return false;  // a row's or a button's background
    struct Edge {
        ImVec2 a, b, third;
        int count;
    };
    std::vector<Edge> edges;
    const auto samePoint = [](ImVec2 p, ImVec2 q) { return p.x == q.x && p.y == q.y; };
    for (const Corners& t : fan) {
        if (side(t[0], t[1], t[2]) == 0.0) continue;  // no area: paints nothing, bounds nothing
        for (int e = 0; e < 3; ++e) {
            const ImVec2 a = t[static_cast<std::size_t>(e)], b = t[static_cast<std::size_t>((e + 1) % 3)];
            const ImVec2 third = t[static_cast<std::size_t>((e + 2) % 3)];
            const auto same = std::find_if(edges.begin(), edges.end(), [&](const Edge& edge) {
                return (samePoint(edge.a, a) && samePoint(edge.b, b)) || (samePoint(edge.a, b) && samePoint(edge.b, a));
            });
            if (same != edges.end()) ++same->count;
            else edges.push_back(Edge{a, b, third, 1});
        }
    }
    for (const Edge& rim : edges) {
        if (rim.count != 1) continue;
        const double inward = side(rim.a, rim.b, rim.third) > 0 ? 1.0 : -1.0;
        const double tolerance = 1e-4 * std::hypot(double(rim.b.x) - rim.a.x, double(rim.b.y) - rim.a.y);
        for (const Corners& t : fan) {
            for (const ImVec2& p : t) {
                if (inward * side(rim.a, rim.b, p) < -tolerance) return false;
            }
        }
    }
    const ImVec2 pixelCentres[4] = {{area.x0 + 0.5f, area.y0 + 0.5f}, {area.x1 - 0.5f, area.y0 + 0.5f},
                                    {area.x1 - 0.5f, area.y1 - 0.5f}, {area.x0 + 0.5f, area.y1 - 0.5f}};
    for (const ImVec2& p : pixelCentres) {
        const bool inside = std::any_of(fan.begin(), fan.end(), [&](const Corners& t) {
            const double a = side(t[0], t[1], p), b = side(t[1], t[2], p), c = side(t[2], t[0], p);
            return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
        });
        if (!inside) return false;
    }
    return true;
}

// A triangle drawn in one opaque colour of the interface (the font atlas' white pixel).
bool plainOpaque(const ImDrawVert corners[3], ImTextureID texture) {
    const ImFontAtlas& fonts = *ImGui::GetIO().Fonts;
    if (texture != fonts.TexID) return false;
    for (int j = 0; j < 3; ++j) {
        if (corners[j].col != corners[0].col || corners[j].uv.x != fonts.TexUvWhitePixel.x ||
            corners[j].uv.y != fonts.TexUvWhitePixel.y) {
            return false;
        }
    }
    return (corners[0].col >> IM_COL32_A_SHIFT & 0xFFu) == 0xFFu;
}

// What a frame shows inside `area`: the shapes of its drawings (in drawing order, moved down by dy)
// that reach the area; with `findCover` only those after the last plain fill that covers it, and that
// fill's colour. False when a drawing there holds a callback (it draws what no triangle says) or, with
// `findCover`, no such fill exists.
bool visibleShapes(const std::vector<DrawingView>& drawings, float dy, const PaintRect& area, bool findCover,
                   std::vector<Shape>& out, ImU32& cover) {
    bool covered = false;
    std::vector<Corners> fan;
    ImU32 fanColour = 0;
    unsigned int fanApex = 0;
    const auto endFan = [&](bool coveringClip) {
        if (findCover && coveringClip && covers(fan, area)) {
            out.clear();
            covered = true;
            cover = fanColour;
        }
        fan.clear();
    };
    const auto emit = [&](Shape shape) {
        if (shape.box.empty()) return;
        if (shape.kind != Shape::kStripEnd) keyShape(shape);
        out.push_back(shape);
    };
    std::vector<std::array<ImDrawVert, 3>> triangles;
    for (const DrawingView& drawing : drawings) {
        for (int c = 0; c < drawing.commandCount; ++c) {
            const ImDrawCmd& command = drawing.commands[c];
            const PaintRect clip = intersect(clipOf(command, dy), area);
            if (clip.empty()) continue;
            if (command.UserCallback != nullptr) return false;
            const bool coveringClip = contains(clipOf(command, dy), area);
            triangles.clear();
            std::vector<unsigned int> apexes;
            for (unsigned int k = 0; k + 2 < command.ElemCount; k += 3) {
                std::array<ImDrawVert, 3> corners;
                if (!cornersOf(drawing, command, k, dy, corners.data())) continue;
                triangles.push_back(corners);
                apexes.push_back(command.VtxOffset + drawing.indices[command.IdxOffset + k]);
            }
            bool stripPending = false;
            for (std::size_t k = 0; k < triangles.size(); ++k) {
                const ImDrawVert* corners = triangles[k].data();
                const bool plain = plainOpaque(corners, command.TextureId);
                if (!fan.empty() && (!plain || corners[0].col != fanColour || apexes[k] != fanApex)) endFan(coveringClip);
                if (plain) {
                    if (fan.empty()) {
                        fanColour = corners[0].col;
                        fanApex = apexes[k];
                    }
                    fan.push_back(Corners{corners[0].pos, corners[1].pos, corners[2].pos});
                }
                Shape shape;
                shape.texture = command.TextureId;
                shape.clip = clip;
                if (stripPending) {
                    // The strip of this triangle and the last one, counted once both are drawn.
                    stripPending = false;
                    float top = 0, bottom = 0;
                    PaintRect whole;
                    stripOf(triangles[k - 1].data(), corners, shape.corners[0], shape.corners[1], top, bottom, whole);
                    shape.kind = Shape::kStrip;
                    shape.box = intersect(PaintRect{whole.x0 - 1.0f, top, whole.x1 + 1.0f, bottom}, clip);
                    emit(shape);
                    shape.kind = Shape::kStripEnd;
                    shape.box = intersect(PaintRect{whole.x0 - 1.0f, whole.y0, whole.x1 + 1.0f, top}, clip);
                    emit(shape);
                    shape.box = intersect(PaintRect{whole.x0 - 1.0f, bottom, whole.x1 + 1.0f, whole.y1}, clip);
                    emit(shape);
                    continue;
                }
                ImDrawVert left, right;
                float top = 0, bottom = 0;
                PaintRect whole;
                if (k + 1 < triangles.size() && stripOf(corners, triangles[k + 1].data(), left, right, top, bottom, whole)) {
                    stripPending = true;
                    continue;
                }
                std::copy(corners, corners + 3, shape.corners);
                shape.box = intersect(boxOf(corners), clip);
                emit(shape);
            }
            if (!fan.empty()) endFan(coveringClip);
        }
    }
    return covered || !findCover;
}

}  // namespace

bool drawingDifference(const std::vector<DrawingView>& before, const std::vector<DrawingView>& now, float dy,
                       const PaintRect& to, bool behindCover, DamageRegion& changed) {
    std::vector<Shape> old, fresh;
    ImU32 oldCover = 0, newCover = 0;
    if (!visibleShapes(before, dy, to, behindCover, old, oldCover) || !visibleShapes(now, 0.0f, to, behindCover, fresh, newCover) ||
        oldCover != newCover) {
        return false;
    }
    std::vector<std::pair<unsigned long long, int>> byKey(old.size());
    for (std::size_t i = 0; i < old.size(); ++i) byKey[i] = {old[i].key, static_cast<int>(i)};
    std::sort(byKey.begin(), byKey.end());
    std::vector<char> taken(old.size(), 0);
    int lastMatched = -1;
    for (const Shape& t : fresh) {
        if (t.kind == Shape::kStripEnd) {
            changed.add(t.box);
            continue;
        }
        // The first alike shape not yet taken; for a strip, the one in the same band (a row's background
        // among the other rows'), else the first one whose band overlaps.
        int match = -1, overlappingBand = -1;
        for (auto it = std::lower_bound(byKey.begin(), byKey.end(), std::make_pair(t.key, INT_MIN));
             it != byKey.end() && it->first == t.key; ++it) {
            const Shape& candidate = old[static_cast<std::size_t>(it->second)];
            if (taken[static_cast<std::size_t>(it->second)] != 0 || !sameShape(candidate, t)) continue;
            if (t.kind == Shape::kTriangle || candidate.box == t.box) {
                match = it->second;
                break;
            }
            if (overlappingBand < 0 && !intersect(candidate.box, t.box).empty()) overlappingBand = it->second;
        }
        if (match < 0) match = overlappingBand;
        if (match < 0) {
            changed.add(t.box);
            continue;
        }
        if (match < lastMatched) return false;
        lastMatched = match;
        taken[static_cast<std::size_t>(match)] = 1;
        const Shape& same = old[static_cast<std::size_t>(match)];
        if (!(same.clip == t.clip) || !(same.box == t.box)) {
            addOutside(same.box, t.box, changed);
            addOutside(t.box, same.box, changed);
        }
    }
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (taken[i] == 0) changed.add(old[i].box);
    }
    return true;
}
