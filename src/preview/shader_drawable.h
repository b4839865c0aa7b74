// A drawable of the 3D view: vertex lists in the shared 40-byte format, its GPU buffer and model matrix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gcode/toolpath_segments.h"
#include "preview/matrix4.h"

namespace preview {

// How the shaders draw a vertex (its type attribute).
enum VertexType : int {
    VertexLine = 0,
    VertexDash = 1,      // data = the segment's start point
    VertexDashDot = 2,   // data = the segment's start point
    VertexPoint = 3,     // data.x = point size in pixels
    VertexTriangle = 4,  // data.y, data.z = texture coordinates
};

struct Vertex {
    float position[3];
    float colour[3];
    float data[3];
    float type;
};
static_assert(sizeof(Vertex) == 40, "the shaders read 40-byte vertices");

struct Rgb {
    float r = 0, g = 0, b = 0;
};

Vertex makeVertex(const Vec3f& position, const Rgb& colour, VertexType type = VertexLine,
                  const Vec3f& data = Vec3f());

// What a drawable's uploads changed since the view last took note: the whole array, or line vertices
// [first, end) rewritten in place.
struct VertexChanges {
    bool whole = false;
    size_t first = 0, end = 0;
    bool any() const { return whole || first < end; }
};

class ShaderDrawable {
public:
    ShaderDrawable() = default;
    virtual ~ShaderDrawable() = default;
    ShaderDrawable(const ShaderDrawable&) = delete;
    ShaderDrawable& operator=(const ShaderDrawable&) = delete;

    // boundsMax() - boundsMin(), a NaN component read as 0; the raw ones likewise.
    Vec3f sizes() const;
    virtual Vec3f boundsMin() const { return {}; }
    virtual Vec3f boundsMax() const { return {}; }
    Vec3f rawSizes() const;
    virtual Vec3f rawBoundsMin() const { return {}; }
    virtual Vec3f rawBoundsMax() const { return {}; }
    size_t vertexCount() const { return triangles.size() + lines.size() + points.size(); }

    // Rebuilds the lists; true when the whole array must be uploaded. Line vertices rewritten in place
    // are named by markDirty instead, for a partial upload.
    virtual bool updateData() { return false; }

    // Line vertices [0, n) are drawn after the other lines, on top of them (a toolpath's passed part,
    // so that newly passed segments can be drawn over a kept picture with the same result).
    virtual size_t linesOnTop() const { return 0; }

    // OpenGL side: upload (creates the buffer on first use, then the whole array or the dirty range),
    // draw (lines [linesOnTop(), end) before [0, linesOnTop())), draw only the line vertices
    // [first, end), and delete the buffer and vertex array.
    void upload();
    void draw();
    void drawLines(size_t first, size_t end);
    void releaseBuffers();

    // What the uploads changed since the last call.
    VertexChanges takeChanges();

    void setScale(double s);

    // The line vertices [first, end) that changed since the last upload.
    size_t dirtyFirst() const { return dirtyFirst_; }
    size_t dirtyEnd() const { return dirtyEnd_; }

    double lineWidth = 1.0;
    bool visible = true;
    std::vector<Vertex> lines;
    std::vector<Vertex> points;
    std::vector<Vertex> triangles;
    Mat4 modelMatrix;
    double scale = 1.0;
    bool needsUpload = true;
    bool overlay = false;  // drawn over the kept picture of the others each time (the tool marker)
    unsigned int vertexBuffer = 0;
    unsigned int vertexArray = 0;

protected:
    void markDirty(size_t first, size_t end);
    void clearDirty() { dirtyFirst_ = dirtyEnd_ = 0; }

private:
    size_t dirtyFirst_ = 0;
    size_t dirtyEnd_ = 0;
    VertexChanges changes_;
};

}  // namespace preview
