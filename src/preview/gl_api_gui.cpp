/*
 * Fills one process-wide GlApi table on the first call to glApi by asking GLFW for each entry
 * point by name, and defines the attribute locations the drawables share. Every lookup is tried
 * even after one fails, so the console lists every missing function at once. A single missing
 * function makes glApi return nullptr from then on. glfwGetProcAddress needs a current OpenGL
 * context, so the first call must come after one is made current.
 */
#include "preview/gl_api_gui.h"

#include <GLFW/glfw3.h>

#include <cstdio>

namespace preview {

AttributeLocations attributeLocations;

namespace {

template <typename Function>
bool lookUp(Function& function, const char* name) {
    // Casts GLFW's generic function pointer to the member's typed pointer; a name GLFW cannot find
    // leaves the member null.
    function = reinterpret_cast<Function>(glfwGetProcAddress(name));
    if (!function) std::printf("OpenGL function missing: %s\n", name);
    return function != nullptr;
}

bool loadAll(GlApi& gl) {
    // &= instead of && keeps every lookup running after a failure.
    bool ok = true;
    ok &= lookUp(gl.createShader, "glCreateShader");
    ok &= lookUp(gl.shaderSource, "glShaderSource");
    ok &= lookUp(gl.compileShader, "glCompileShader");
    ok &= lookUp(gl.getShaderiv, "glGetShaderiv");
    ok &= lookUp(gl.getShaderInfoLog, "glGetShaderInfoLog");
    ok &= lookUp(gl.deleteShader, "glDeleteShader");
    ok &= lookUp(gl.createProgram, "glCreateProgram");
    ok &= lookUp(gl.attachShader, "glAttachShader");
    ok &= lookUp(gl.linkProgram, "glLinkProgram");
    ok &= lookUp(gl.getProgramiv, "glGetProgramiv");
    ok &= lookUp(gl.getProgramInfoLog, "glGetProgramInfoLog");
    ok &= lookUp(gl.deleteProgram, "glDeleteProgram");
    ok &= lookUp(gl.useProgram, "glUseProgram");
    ok &= lookUp(gl.getUniformLocation, "glGetUniformLocation");
    ok &= lookUp(gl.getAttribLocation, "glGetAttribLocation");
    ok &= lookUp(gl.uniformMatrix4fv, "glUniformMatrix4fv");
    ok &= lookUp(gl.genBuffers, "glGenBuffers");
    ok &= lookUp(gl.deleteBuffers, "glDeleteBuffers");
    ok &= lookUp(gl.bindBuffer, "glBindBuffer");
    ok &= lookUp(gl.bufferData, "glBufferData");
    ok &= lookUp(gl.bufferSubData, "glBufferSubData");
    ok &= lookUp(gl.genVertexArrays, "glGenVertexArrays");
    ok &= lookUp(gl.deleteVertexArrays, "glDeleteVertexArrays");
    ok &= lookUp(gl.bindVertexArray, "glBindVertexArray");
    ok &= lookUp(gl.vertexAttribPointer, "glVertexAttribPointer");
    ok &= lookUp(gl.enableVertexAttribArray, "glEnableVertexAttribArray");
    ok &= lookUp(gl.genFramebuffers, "glGenFramebuffers");
    ok &= lookUp(gl.deleteFramebuffers, "glDeleteFramebuffers");
    ok &= lookUp(gl.bindFramebuffer, "glBindFramebuffer");
    ok &= lookUp(gl.framebufferTexture2D, "glFramebufferTexture2D");
    ok &= lookUp(gl.framebufferRenderbuffer, "glFramebufferRenderbuffer");
    ok &= lookUp(gl.checkFramebufferStatus, "glCheckFramebufferStatus");
    ok &= lookUp(gl.genRenderbuffers, "glGenRenderbuffers");
    ok &= lookUp(gl.deleteRenderbuffers, "glDeleteRenderbuffers");
    ok &= lookUp(gl.bindRenderbuffer, "glBindRenderbuffer");
    ok &= lookUp(gl.renderbufferStorage, "glRenderbufferStorage");
    ok &= lookUp(gl.blitFramebuffer, "glBlitFramebuffer");
    return ok;
}

}  // namespace

const GlApi* glApi() {
    static GlApi gl;
    // A function-local static is initialised once, even with concurrent first calls, so the result
    // of the first lookup is kept and never retried.
    static const bool loaded = loadAll(gl);
    return loaded ? &gl : nullptr;
}

}  // namespace preview
