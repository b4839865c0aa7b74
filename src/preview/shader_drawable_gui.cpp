// The OpenGL half of the drawables: buffer upload, drawing and release.
#include "preview/gl_api_gui.h"
#include "preview/shader_drawable.h"

#include <algorithm>
#include <cstdint>

namespace preview {

namespace {

// Each vertex is 40 bytes. The offsets below (0, 12, 24, 36) follow Vertex's three float[3] fields
// and its float type.
constexpr GLsizei kStride = sizeof(Vertex);

void setAttributePointers(const GlApi& gl) {
    const struct {
        GLint location;
        GLint components;
        uintptr_t offset;
    } attributes[] = {
        {attributeLocations.position, 3, 0},
        {attributeLocations.colour, 3, 12},
        {attributeLocations.data, 3, 24},
        {attributeLocations.type, 1, 36},
    };
    for (const auto& attribute : attributes) {
        // A location below zero is skipped, so it is never cast to GLuint, where it would wrap to
        // a huge index.
        if (attribute.location < 0) continue;
        gl.vertexAttribPointer(GLuint(attribute.location), attribute.components, GL_FLOAT, GL_FALSE, kStride,
                               reinterpret_cast<const void*>(attribute.offset));
        gl.enableVertexAttribArray(GLuint(attribute.location));
    }
}

}  // namespace

void ShaderDrawable::upload() {
    const GlApi* gl = glApi();
    if (!gl) return;
    // The buffer and the vertex array are made together on the first upload. vertexArray may still
    // be 0 (later code checks for it); then draw sets the attribute pointers each time.
    if (vertexBuffer == 0) {
        gl->genVertexArrays(1, &vertexArray);
        gl->genBuffers(1, &vertexBuffer);
    }
    if (vertexArray) gl->bindVertexArray(vertexArray);
    gl->bindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    // The whole array is laid out as triangles, then lines, then points. draw and drawLines
    // compute their offsets from this order.
    if (updateData()) {
        // A drawable of lines only (the toolpath) is uploaded straight from its list.
        const std::vector<Vertex>* whole = &lines;
        std::vector<Vertex> joined;
        if (!triangles.empty() || !points.empty()) {
            joined.reserve(vertexCount());
            joined.insert(joined.end(), triangles.begin(), triangles.end());
            joined.insert(joined.end(), lines.begin(), lines.end());
            joined.insert(joined.end(), points.begin(), points.end());
            whole = &joined;
        }
        // An empty list leaves an empty buffer (and frees what a larger program held).
        gl->bufferData(GL_ARRAY_BUFFER, GLsizeiptr(whole->size() * sizeof(Vertex)),
                       whole->empty() ? nullptr : whole->data(), GL_STATIC_DRAW);
        setAttributePointers(*gl);
        // This is recorded for takeChanges, so the view learns that the whole array was replaced.
        changes_.whole = true;
    } else if (dirtyFirst() < dirtyEnd()) {
        // changes_ holds no range when first >= end; it then takes the dirty range. Otherwise it
        // widens to cover both ranges, until takeChanges resets it.
        const bool first = changes_.first >= changes_.end;
        changes_.first = first ? dirtyFirst() : std::min(changes_.first, dirtyFirst());
        changes_.end = first ? dirtyEnd() : std::max(changes_.end, dirtyEnd());
        // Lines follow the triangles in the buffer. With 6 triangle vertices and dirty [10, 14),
        // the write starts at (6 + 10) * 40 = 640 bytes and covers 160 bytes.
        gl->bufferSubData(GL_ARRAY_BUFFER, GLintptr((triangles.size() + dirtyFirst()) * sizeof(Vertex)),
                          GLsizeiptr((dirtyEnd() - dirtyFirst()) * sizeof(Vertex)), &lines[dirtyFirst()]);
    }
    // The range is cleared even when nothing was sent, so every dirty range is uploaded at most
    // once.
    clearDirty();
    if (vertexArray) gl->bindVertexArray(0);
    gl->bindBuffer(GL_ARRAY_BUFFER, 0);
    needsUpload = false;
}

void ShaderDrawable::draw() {
    const GlApi* gl = glApi();
    if (!visible || !gl) return;
    if (vertexArray) {
        gl->bindVertexArray(vertexArray);
    } else {
        gl->bindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        setAttributePointers(*gl);
    }
    const GLsizei triangleCount = GLsizei(triangles.size()), lineCount = GLsizei(lines.size());
    if (triangleCount > 0) glDrawArrays(GL_TRIANGLES, 0, triangleCount);
    if (lineCount > 0) {
        glLineWidth(GLfloat(lineWidth));
        // linesOnTop is clamped to the line count. With 100 line vertices and 30 on top, vertices
        // 30 to 99 are drawn first, then 0 to 29 over them.
        const GLsizei onTop = std::min(GLsizei(linesOnTop()), lineCount);
        if (onTop < lineCount) glDrawArrays(GL_LINES, triangleCount + onTop, lineCount - onTop);
        if (onTop > 0) glDrawArrays(GL_LINES, triangleCount, onTop);
    }
    // Points sit after all the lines.
    if (!points.empty()) glDrawArrays(GL_POINTS, triangleCount + lineCount, GLsizei(points.size()));
    if (vertexArray) gl->bindVertexArray(0);
    else gl->bindBuffer(GL_ARRAY_BUFFER, 0);
}

void ShaderDrawable::drawLines(size_t first, size_t end) {
    const GlApi* gl = glApi();
    // end is clamped to the list, and an empty range draws nothing.
    end = std::min(end, lines.size());
    if (!visible || !gl || first >= end) return;
    if (vertexArray) {
        gl->bindVertexArray(vertexArray);
    } else {
        gl->bindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        setAttributePointers(*gl);
    }
    glLineWidth(GLfloat(lineWidth));
    glDrawArrays(GL_LINES, GLint(triangles.size() + first), GLsizei(end - first));
    if (vertexArray) gl->bindVertexArray(0);
    else gl->bindBuffer(GL_ARRAY_BUFFER, 0);
}

// The handles are zeroed even when there is no GL, so the next upload creates new ones.
void ShaderDrawable::releaseBuffers() {
    const GlApi* gl = glApi();
    if (gl && vertexArray) gl->deleteVertexArrays(1, &vertexArray);
    if (gl && vertexBuffer) gl->deleteBuffers(1, &vertexBuffer);
    vertexArray = 0;
    vertexBuffer = 0;
}

}  // namespace preview
