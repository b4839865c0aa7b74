#include "app/software_raster.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr std::int64_t kSub = 256;  // positions are snapped to 1/256 pixel
constexpr std::int64_t kHalf = kSub / 2;
// Beyond this the edge arithmetic could overflow; no interface shape reaches it.
constexpr double kMaxCoordinate = 1.0e6;
// Triangles whose box holds at most this many pixels test every pixel centre instead of walking edges.
constexpr std::int64_t kSmallBox = 96;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {  // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

std::int64_t ceilDiv(std::int64_t a, std::int64_t b) { return -floorDiv(-a, b); }

struct Point {
    std::int64_t x, y;
};

std::int64_t floorToInt(double value) {
    const auto truncated = static_cast<std::int64_t>(value);
    return static_cast<double>(truncated) > value ? truncated - 1 : truncated;
}

std::int64_t nearestSubpixel(double position) { return floorToInt(position * kSub + 0.5); }

bool snap(const RasterVertex& vertex, Point& point) {
    const double x = vertex.x, y = vertex.y;
    if (!(std::fabs(x) <= kMaxCoordinate && std::fabs(y) <= kMaxCoordinate)) return false;
    point.x = nearestSubpixel(x);
    point.y = nearestSubpixel(y);
    return true;
}

// First and one-past-last pixel whose centre lies in [low, high) (snapped units).
std::pair<int, int> centresWithin(std::int64_t low, std::int64_t high) {
    return {static_cast<int>(ceilDiv(low - kHalf, kSub)), static_cast<int>(ceilDiv(high - kHalf, kSub))};
}

unsigned alphaOf(std::uint32_t color) { return color >> 24; }

unsigned scaleAlpha(unsigned alpha, unsigned texel) { return (alpha * texel + 127) / 255; }

int channel(float value) { return std::clamp(static_cast<int>(value + 0.5f), 0, 255); }

struct Canvas {
    const PixelTarget& target;
    int x0, y0, x1, y1;  // the clip box inside the target
    const SoftwareTexture* texture;

    std::uint32_t* row(int y) const { return target.pixels + static_cast<std::size_t>(y) * target.width; }
    unsigned texel(float u, float v) const {
        if (texture == nullptr) return 255;
        return texture->pixels[static_cast<std::size_t>(nearestTexel(v, texture->height)) * texture->width +
                               nearestTexel(u, texture->width)];
    }
};

void putPixel(std::uint32_t& pixel, std::uint32_t color, unsigned alpha) {
    if (alpha == 255) pixel = color | 0xFF000000u;
    else if (alpha != 0) pixel = blendOver(pixel, color, alpha);
}

void fillSpan(std::uint32_t* pixel, int count, std::uint32_t color, unsigned alpha) {
    if (alpha == 255) {
        std::fill(pixel, pixel + count, color | 0xFF000000u);
    } else if (alpha != 0) {
        for (int i = 0; i < count; ++i) pixel[i] = blendOver(pixel[i], color, alpha);
    }
}

// A value across the triangle: f(x, y) = base + dx (x - x0) + dy (y - y0), from its first corner (x0, y0).
struct Plane {
    double base = 0.0, dx = 0.0, dy = 0.0;
};

// floor(numerator / denominator) for a positive denominator, from a floating-point estimate corrected exactly.
std::int64_t quotientFloor(std::int64_t numerator, std::int64_t denominator) {
    std::int64_t q = floorToInt(static_cast<double>(numerator) / static_cast<double>(denominator));
    while (q * denominator > numerator) --q;
    while ((q + 1) * denominator <= numerator) ++q;
    return q;
}

// One edge a x + b y + c (inside where positive, or zero on a top or left edge) walked down the rows:
// on each row, the first (a > 0) or last (a < 0) pixel column whose centre is inside, as the exact
// quotient floor(m / d) of a numerator that changes by the same amount every row.
struct EdgeWalk {
    int side = 0;          // +1: the edge bounds the span on the left; -1: on the right; 0: horizontal
    std::int64_t q = 0;    // the bounding column on the current row
    std::int64_t r = 0;    // remainder, 0 <= r < d
    std::int64_t d = 1;
    std::int64_t stepQ = 0, stepR = 0;
    std::int64_t k = 0, stepK = 0;  // horizontal edges: inside while k >= 0

    EdgeWalk(const Point& from, const Point& to, int firstRow) {
        const std::int64_t a = from.y - to.y, b = to.x - from.x;
        const std::int64_t c = -(a * from.x + b * from.y);
        const std::int64_t bias = (a > 0 || (a == 0 && b > 0)) ? 0 : -1;
        // a (column * sub + half) + k >= 0 with k = b (row * sub + half) + c + bias.
        const std::int64_t k0 = b * (firstRow * kSub + kHalf) + c + bias;
        std::int64_t m = 0, step = 0;
        if (a > 0) {  // column >= ceil((-k - a half) / (a sub))
            side = 1;
            d = a * kSub;
            m = -k0 - a * kHalf + d - 1;
            step = -b * kSub;
        } else if (a < 0) {  // column <= floor((k + a half) / (-a sub))
            side = -1;
            d = -a * kSub;
            m = k0 + a * kHalf;
            step = b * kSub;
        } else {
            k = k0;
            stepK = b * kSub;
            return;
        }
        q = quotientFloor(m, d);
        r = m - q * d;
        stepQ = quotientFloor(step, d);
        stepR = step - stepQ * d;
    }

    void narrow(std::int64_t& low, std::int64_t& high) const {
        if (side > 0) low = std::max(low, q);
        else if (side < 0) high = std::min(high, q);
        else if (k < 0) high = low - 1;
    }

    void nextRow() {
        if (side == 0) {
            k += stepK;
            return;
        }
        q += stepQ;
        r += stepR;
        if (r >= d) {
            r -= d;
            ++q;
        }
    }
};

void fillTriangle(const Canvas& canvas, const RasterVertex* v0, const RasterVertex* v1, const RasterVertex* v2) {
    Point p[3];
    const RasterVertex* vertex[3] = {v0, v1, v2};
    for (int i = 0; i < 3; ++i) {
        if (!snap(*vertex[i], p[i])) return;
    }
    const std::int64_t area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
    if (area == 0) return;
    if (area < 0) {  // one winding for all: the inside is where every edge function is positive
        std::swap(p[1], p[2]);
        std::swap(vertex[1], vertex[2]);
    }
    const auto [firstRow, endRow] = centresWithin(std::min({p[0].y, p[1].y, p[2].y}), std::max({p[0].y, p[1].y, p[2].y}) + 1);
    const auto [firstColumn, endColumn] =
        centresWithin(std::min({p[0].x, p[1].x, p[2].x}), std::max({p[0].x, p[1].x, p[2].x}) + 1);
    const int rowFrom = std::max(firstRow, canvas.y0), rowTo = std::min(endRow, canvas.y1);
    const int columnFrom = std::max(firstColumn, canvas.x0), columnTo = std::min(endColumn, canvas.x1);
    if (rowFrom >= rowTo || columnFrom >= columnTo) return;

    const std::uint32_t color0 = vertex[0]->color;
    const bool flatColor = vertex[1]->color == color0 && vertex[2]->color == color0;
    const bool sameRgb = ((vertex[1]->color ^ color0) & 0x00FFFFFFu) == 0 && ((vertex[2]->color ^ color0) & 0x00FFFFFFu) == 0;
    const bool flatTexel = canvas.texture == nullptr || (vertex[1]->u == vertex[0]->u && vertex[2]->u == vertex[0]->u &&
                                                         vertex[1]->v == vertex[0]->v && vertex[2]->v == vertex[0]->v);

    // Interpolation planes over pixel positions (snapped vertices, in pixels).
    const double x0 = static_cast<double>(p[0].x) / kSub, y0 = static_cast<double>(p[0].y) / kSub;
    const double ex1 = static_cast<double>(p[1].x) / kSub - x0, ey1 = static_cast<double>(p[1].y) / kSub - y0;
    const double ex2 = static_cast<double>(p[2].x) / kSub - x0, ey2 = static_cast<double>(p[2].y) / kSub - y0;
    const double inverseDet = 1.0 / (ex1 * ey2 - ex2 * ey1);
    const auto plane = [&](double f0, double f1, double f2) {
        Plane result;
        result.base = f0;
        result.dx = ((f1 - f0) * ey2 - (f2 - f0) * ey1) * inverseDet;
        result.dy = (ex1 * (f2 - f0) - ex2 * (f1 - f0)) * inverseDet;
        return result;
    };
    const auto byteOf = [&](int i, int shift) { return static_cast<double>((vertex[i]->color >> shift) & 0xFF); };
    Plane channels[4];  // R, G, B, A; with one colour of changing alpha the others stay flat
    const int firstChannel = flatColor ? 4 : sameRgb ? 3 : 0;
    for (int c = firstChannel; c < 4; ++c) channels[c] = plane(byteOf(0, 8 * c), byteOf(1, 8 * c), byteOf(2, 8 * c));
    Plane u, v;
    if (!flatTexel) {
        u = plane(vertex[0]->u, vertex[1]->u, vertex[2]->u);
        v = plane(vertex[0]->v, vertex[1]->v, vertex[2]->v);
    }
    const unsigned flatTexelValue = flatTexel ? canvas.texel(vertex[0]->u, vertex[0]->v) : 0;
    const unsigned flatAlpha = scaleAlpha(alphaOf(color0), flatTexelValue);
    if (flatColor && flatTexel && flatAlpha == 0) return;
    const bool fadingOnly = !flatColor && sameRgb && flatTexel;

    // Paints the covered pixels [first, first + count) of a row.
    const auto shadeSpan = [&](int row, int first, int count) {
        std::uint32_t* pixels = canvas.row(row);
        if (flatColor && flatTexel) {
            fillSpan(pixels + first, count, color0, flatAlpha);
            return;
        }
        const double dxStart = first + 0.5 - x0, dyRow = row + 0.5 - y0;
        const auto startOf = [&](const Plane& q) { return static_cast<float>(q.base + q.dx * dxStart + q.dy * dyRow); };
        float value[4] = {0, 0, 0, 0}, step[4] = {0, 0, 0, 0};
        for (int c = firstChannel; c < 4; ++c) {
            value[c] = startOf(channels[c]);
            step[c] = static_cast<float>(channels[c].dx);
        }
        if (fadingOnly) {
            // The faded edge of a shape: one colour whose alpha changes.
            const std::uint32_t color = color0 & 0x00FFFFFFu;
            for (int i = 0; i < count; ++i) {
                const auto alpha = static_cast<unsigned>(channel(value[3] + step[3] * i));
                putPixel(pixels[first + i], color, flatTexelValue == 255 ? alpha : scaleAlpha(alpha, flatTexelValue));
            }
            return;
        }
        const float uStart = flatTexel ? 0.0f : startOf(u), vStart = flatTexel ? 0.0f : startOf(v);
        const float uStep = static_cast<float>(u.dx), vStep = static_cast<float>(v.dx);
        for (int i = 0; i < count; ++i) {
            std::uint32_t color = color0;
            if (!flatColor) {
                const auto alpha = static_cast<std::uint32_t>(channel(value[3] + step[3] * i)) << 24;
                color = sameRgb ? (color0 & 0x00FFFFFFu) | alpha
                                : static_cast<std::uint32_t>(channel(value[0] + step[0] * i)) |
                                      static_cast<std::uint32_t>(channel(value[1] + step[1] * i)) << 8 |
                                      static_cast<std::uint32_t>(channel(value[2] + step[2] * i)) << 16 | alpha;
            }
            const unsigned texel = flatTexel ? flatTexelValue : canvas.texel(uStart + uStep * i, vStart + vStep * i);
            const unsigned alpha = scaleAlpha(alphaOf(color), texel);
            putPixel(pixels[first + i], color, alpha);
        }
    };

    if (static_cast<std::int64_t>(rowTo - rowFrom) * (columnTo - columnFrom) <= kSmallBox) {
        // A small triangle (most are the faded edges of shapes): every pixel centre of its box is tested.
        std::int64_t rowValue[3], stepX[3], stepY[3];
        for (int i = 0; i < 3; ++i) {
            const Point& from = p[i];
            const Point& to = p[(i + 1) % 3];
            const std::int64_t a = from.y - to.y, b = to.x - from.x;
            const std::int64_t bias = (a > 0 || (a == 0 && b > 0)) ? 0 : -1;
            rowValue[i] = a * (columnFrom * kSub + kHalf - from.x) + b * (rowFrom * kSub + kHalf - from.y) + bias;
            stepX[i] = a * kSub;
            stepY[i] = b * kSub;
        }
        for (int row = rowFrom; row < rowTo; ++row) {
            std::int64_t e0 = rowValue[0], e1 = rowValue[1], e2 = rowValue[2];
            int first = -1, last = -1;
            for (int column = columnFrom; column < columnTo; ++column) {
                if ((e0 | e1 | e2) >= 0) {
                    if (first < 0) first = column;
                    last = column;
                } else if (first >= 0) {
                    break;  // the inside of a row is one run
                }
                e0 += stepX[0];
                e1 += stepX[1];
                e2 += stepX[2];
            }
            if (first >= 0) shadeSpan(row, first, last - first + 1);
            for (int i = 0; i < 3; ++i) rowValue[i] += stepY[i];
        }
        return;
    }
    EdgeWalk edge[3] = {{p[0], p[1], rowFrom}, {p[1], p[2], rowFrom}, {p[2], p[0], rowFrom}};
    for (int row = rowFrom; row < rowTo; ++row) {
        std::int64_t low = columnFrom, high = columnTo - 1;
        for (EdgeWalk& e : edge) {
            e.narrow(low, high);
            e.nextRow();
        }
        if (low <= high) shadeSpan(row, static_cast<int>(low), static_cast<int>(high - low + 1));
    }
}

// The four corners of two triangles (a, b, c) and (a, c, d) that form an axis-aligned quad of one colour
// whose texture coordinates follow its axes, as the interface library writes rectangles and glyphs.
bool isAxisQuad(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, const RasterVertex& d) {
    return a.y == b.y && b.x == c.x && c.y == d.y && d.x == a.x && a.x != b.x && a.y != d.y && a.color == b.color &&
           a.color == c.color && a.color == d.color && a.v == b.v && b.u == c.u && c.v == d.v && d.u == a.u;
}

bool hasOneTexel(const RasterVertex& a, const RasterVertex& c) { return a.u == c.u && a.v == c.v; }

// Fills the quad's pixel centres directly: the same pixels the two triangles cover under the fill rule.
// Returns false when the quad has to go through the triangle path.
bool fillQuad(const Canvas& canvas, const RasterVertex& a, const RasterVertex& b, const RasterVertex& d,
              bool textured) {
    Point pa, pb, pd;
    if (!snap(a, pa) || !snap(b, pb) || !snap(d, pd)) return false;
    const auto [firstColumn, endColumn] = centresWithin(std::min(pa.x, pb.x), std::max(pa.x, pb.x));
    const auto [firstRow, endRow] = centresWithin(std::min(pa.y, pd.y), std::max(pa.y, pd.y));
    const int columnFrom = std::max(firstColumn, canvas.x0), columnTo = std::min(endColumn, canvas.x1);
    const int rowFrom = std::max(firstRow, canvas.y0), rowTo = std::min(endRow, canvas.y1);
    if (columnFrom >= columnTo || rowFrom >= rowTo) return true;
    const std::uint32_t color = a.color;
    if (!textured) {
        const unsigned alpha = scaleAlpha(alphaOf(color), canvas.texel(a.u, a.v));
        for (int row = rowFrom; row < rowTo; ++row) fillSpan(canvas.row(row) + columnFrom, columnTo - columnFrom, color, alpha);
        return true;
    }
    const SoftwareTexture& texture = *canvas.texture;
    const double ax = static_cast<double>(pa.x) / kSub, ay = static_cast<double>(pa.y) / kSub;
    const double dudx = (b.u - a.u) / (static_cast<double>(pb.x) / kSub - ax);
    const double dvdy = (d.v - a.v) / (static_cast<double>(pd.y) / kSub - ay);
    const unsigned colorAlpha = alphaOf(color);
    // Every row samples the same texel columns.
    thread_local std::vector<int> texelColumns;
    texelColumns.resize(static_cast<std::size_t>(columnTo - columnFrom));
    const float uStart = static_cast<float>(a.u + dudx * (columnFrom + 0.5 - ax));
    const float uStep = static_cast<float>(dudx);
    for (int i = 0; i < columnTo - columnFrom; ++i) texelColumns[i] = nearestTexel(uStart + uStep * i, texture.width);
    for (int row = rowFrom; row < rowTo; ++row) {
        const int texelRow = nearestTexel(static_cast<float>(a.v + dvdy * (row + 0.5 - ay)), texture.height);
        const std::uint8_t* texels = texture.pixels + static_cast<std::size_t>(texelRow) * texture.width;
        std::uint32_t* pixels = canvas.row(row) + columnFrom;
        for (int i = 0; i < columnTo - columnFrom; ++i) {
            const unsigned texel = texels[texelColumns[i]];
            if (texel != 0) putPixel(pixels[i], color, colorAlpha == 255 ? texel : scaleAlpha(colorAlpha, texel));
        }
    }
    return true;
}

std::int64_t cross(const Point& o, const Point& a, const Point& b) {
    return (a.x - o.x) * (b.y - o.y) - (b.x - o.x) * (a.y - o.y);
}

int signOf(std::int64_t value) { return (value > 0) - (value < 0); }

// The triangles of a fan (p0, p1, p2), (p0, p2, p3), ... cover exactly the pixel centres of the polygon
// p0 ... pn when it is convex and winds once: the edges inside the fan are shared by two triangles of
// opposite direction, so the fill rule gives their pixels to one of them. Returns false when the
// polygon is not such a one; `points` is then left for the triangle path.
bool fillConvexPolygon(const Canvas& canvas, std::vector<Point>& points, std::uint32_t color, unsigned alpha) {
    points.erase(std::unique(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }),
                 points.end());
    while (points.size() > 1 && points.back().x == points.front().x && points.back().y == points.front().y) points.pop_back();
    const std::size_t n = points.size();
    if (n < 3) return false;
    // Every fan triangle and every corner turns the same way, and the outline rises and falls once.
    int orientation = 0, ySwitches = 0, lastDy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point& previous = points[(i + n - 1) % n];
        const Point& here = points[i];
        const Point& next = points[(i + 1) % n];
        const int turn = signOf(cross(previous, here, next));
        const int fan = i + 1 < n ? signOf(cross(points[0], here, next)) : 0;
        for (int sign : {turn, fan}) {
            if (sign == 0) continue;
            if (orientation == 0) orientation = sign;
            else if (sign != orientation) return false;
        }
        const int dy = signOf(next.y - here.y);
        if (dy != 0) {
            ySwitches += lastDy != 0 && dy != lastDy;
            lastDy = dy;
        }
    }
    if (orientation == 0) return true;  // no area: nothing to draw
    // Closing the outline: compare the last direction with the first one.
    for (std::size_t i = 0; i < n; ++i) {
        const int dy = signOf(points[(i + 1) % n].y - points[i].y);
        if (dy != 0) {
            ySwitches += dy != lastDy;
            break;
        }
    }
    if (ySwitches > 2) return false;
    if (orientation < 0) std::reverse(points.begin(), points.end());

    // Scan the rows; on each, only the edges that reach it bound the span (the others hold there anyway).
    struct Rows {
        int first, end;  // rows whose pixel centres lie within the edge's height, inside the canvas
    };
    thread_local std::vector<Rows> rows;
    thread_local std::vector<EdgeWalk> active;
    rows.clear();
    int top = canvas.y1, bottom = canvas.y0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point& a = points[i];
        const Point& b = points[(i + 1) % n];
        const auto [first, end] = centresWithin(std::min(a.y, b.y), std::max(a.y, b.y) + 1);
        rows.push_back(Rows{std::max(first, canvas.y0), std::min(end, canvas.y1)});
        if (rows.back().first < rows.back().end) {
            top = std::min(top, rows.back().first);
            bottom = std::max(bottom, rows.back().end);
        }
    }
    for (int band = top; band < bottom;) {
        // Rows [band, bandEnd) are reached by the same edges.
        int bandEnd = bottom;
        active.clear();
        for (std::size_t i = 0; i < n; ++i) {
            if (rows[i].first >= rows[i].end) continue;
            if (rows[i].first > band) {
                bandEnd = std::min(bandEnd, rows[i].first);
            } else if (rows[i].end > band) {
                bandEnd = std::min(bandEnd, rows[i].end);
                active.emplace_back(points[i], points[(i + 1) % n], band);
            }
        }
        for (int row = band; row < bandEnd; ++row) {
            std::int64_t low = canvas.x0, high = canvas.x1 - 1;
            for (EdgeWalk& e : active) {
                e.narrow(low, high);
                e.nextRow();
            }
            if (low <= high) fillSpan(canvas.row(row) + low, static_cast<int>(high - low + 1), color, alpha);
        }
        band = bandEnd;
    }
    return true;
}

bool sameLook(const RasterVertex& a, const RasterVertex& b) { return a.color == b.color && a.u == b.u && a.v == b.v; }

// The number of triangles from `first` on that form a fan (p0, p1, p2), (p0, p2, p3), ... of one colour
// and one texture coordinate, as the interface library writes filled convex shapes.
int flatFanLength(const std::uint16_t* indices, int first, int triangles, const RasterVertex* vertices, int vertexCount) {
    const std::uint16_t* start = indices + 3 * first;
    const RasterVertex& apex = vertices[start[0]];
    if (!sameLook(apex, vertices[start[1]]) || !sameLook(apex, vertices[start[2]])) return 0;
    int length = 1;
    while (first + length < triangles) {
        const std::uint16_t* next = indices + 3 * (first + length);
        if (next[0] != start[0] || next[1] != next[-1] || next[2] >= vertexCount || !sameLook(apex, vertices[next[2]])) break;
        ++length;
    }
    return length;
}

bool fillFan(const Canvas& canvas, const RasterVertex* vertices, const std::uint16_t* indices, int length) {
    thread_local std::vector<Point> points;
    points.resize(static_cast<std::size_t>(length) + 2);
    const auto corner = [&](int k) { return k == 0 ? indices[0] : k == 1 ? indices[1] : indices[3 * (k - 2) + 2]; };
    for (int k = 0; k < length + 2; ++k) {
        if (!snap(vertices[corner(k)], points[k])) return false;
    }
    const RasterVertex& apex = vertices[indices[0]];
    const unsigned alpha = scaleAlpha(alphaOf(apex.color), canvas.texel(apex.u, apex.v));
    if (alpha == 0) return true;
    return fillConvexPolygon(canvas, points, apex.color, alpha);
}

}  // namespace

std::uint32_t blendOver(std::uint32_t destination, std::uint32_t source, unsigned alpha) {
    const std::uint32_t inverse = 255 - alpha;
    // Two channels per 32-bit word, 16 bits each; (x + 1 + (x >> 8)) >> 8 is x / 255 for x <= 255 * 255.
    std::uint32_t redBlue = (source & 0x00FF00FFu) * alpha + (destination & 0x00FF00FFu) * inverse;
    std::uint32_t greenAlpha = (((source >> 8) & 0xFFu) | 0x00FF0000u) * alpha + ((destination >> 8) & 0x00FF00FFu) * inverse;
    redBlue = ((redBlue + 0x00010001u + ((redBlue >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    greenAlpha = ((greenAlpha + 0x00010001u + ((greenAlpha >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    return redBlue | (greenAlpha << 8);
}

int nearestTexel(float coordinate, int size) {
    const float position = coordinate * static_cast<float>(size - 1) + 0.5f;
    if (!(position >= 0.0f)) return 0;  // NaN too
    return std::min(static_cast<int>(position), size - 1);
}

void drawTriangles(const PixelTarget& target, const ClipBox& clip, const RasterVertex* vertices, int vertexCount,
                   const std::uint16_t* indices, int indexCount, const SoftwareTexture* texture,
                   const SoftwareOptions& options) {
    const Canvas canvas{target,
                        std::max(clip.x0, 0),
                        std::max(clip.y0, 0),
                        std::min(clip.x1, target.width),
                        std::min(clip.y1, target.height),
                        texture != nullptr && texture->pixels != nullptr && texture->width > 0 && texture->height > 0 ? texture
                                                                                                                      : nullptr};
    if (canvas.x0 >= canvas.x1 || canvas.y0 >= canvas.y1) return;
    const int triangles = indexCount / 3;
    for (int t = 0; t < triangles; ++t) {
        const std::uint16_t* i = indices + 3 * t;
        if (i[0] >= vertexCount || i[1] >= vertexCount || i[2] >= vertexCount) continue;
        if (t + 1 < triangles && i[3] == i[0] && i[4] == i[2] && i[5] < vertexCount &&
            (options.rectFastPath || options.textFastPath)) {
            const RasterVertex &a = vertices[i[0]], &b = vertices[i[1]], &c = vertices[i[2]], &d = vertices[i[5]];
            if (isAxisQuad(a, b, c, d)) {
                const bool oneTexel = canvas.texture == nullptr || hasOneTexel(a, c);
                if ((oneTexel && options.rectFastPath) || (!oneTexel && options.textFastPath)) {
                    if (fillQuad(canvas, a, b, d, !oneTexel)) {
                        ++t;
                        continue;
                    }
                }
            }
        }
        if (options.polygonFastPath) {
            const int length = flatFanLength(indices, t, triangles, vertices, vertexCount);
            if (length >= 2 && fillFan(canvas, vertices, i, length)) {
                t += length - 1;
                continue;
            }
        }
        fillTriangle(canvas, &vertices[i[0]], &vertices[i[1]], &vertices[i[2]]);
    }
}
