// The 3D view's GLSL 110 shader program as source text.
#pragma once

namespace preview {

extern const char* const kVertexShaderSource;
extern const char* const kFragmentShaderSource;

}  // namespace preview
