// Processor rasteriser for the interface's indexed triangles: flat and interpolated fills, an 8-bit alpha
// texture sampled at the nearest texel, integer source-over blending into 32-bit pixels, and fast paths
// for text, rectangles and filled convex shapes.
#pragma once

#include <cstdint>

// The font atlas as an 8-bit alpha image.
struct SoftwareTexture {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

struct SoftwareOptions {
    bool textFastPath = true;  // axis-aligned textured quads of one colour (glyphs) copied directly
    bool rectFastPath = true;  // axis-aligned quads of one colour and one texel filled directly
    bool polygonFastPath = true;  // fans of one colour and one texel that form a convex polygon filled row by row
};

// Row-major pixels, top row first; each pixel's bytes are R, G, B, A (0xAABBGGRR).
struct PixelTarget {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// Pixels [x0, x1) x [y0, y1) that may be written; it is clamped to the target.
struct ClipBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
};

// Same layout as the interface library's vertex: position, texture coordinate, colour 0xAABBGGRR.
struct RasterVertex {
    float x, y;
    float u, v;
    std::uint32_t color;
};

// Draws the triangles of `indexCount` indices (three per triangle) in order over what the target holds.
// Pixel centres at (x + 0.5, y + 0.5), top-left fill rule, positions snapped to 1/256 pixel. Without a
// texture every texel counts as opaque. Triangles naming a vertex outside the array are skipped.
void drawTriangles(const PixelTarget& target, const ClipBox& clip, const RasterVertex* vertices, int vertexCount,
                   const std::uint16_t* indices, int indexCount, const SoftwareTexture* texture,
                   const SoftwareOptions& options);

// Source over destination: each channel (source x alpha + destination x (255 - alpha)) / 255, truncated;
// the source's own alpha byte is ignored and counts as 255, so an opaque destination stays opaque.
std::uint32_t blendOver(std::uint32_t destination, std::uint32_t source, unsigned alpha);

// The nearest texel of a texture coordinate: coordinate x (size - 1) + 0.5, truncated, kept inside the texture.
int nearestTexel(float coordinate, int size);
