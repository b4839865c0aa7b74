#include "preview/shader_sources.h"

namespace preview {

// The type attribute arrives as a float; 0.1 is added before taking its integer part, so 2.9999 still
// counts as 3. A point goes through p_matrix x v_matrix x m_matrix as three matrix-vector products
// rather than two matrix products per vertex: the same result for a third of the work, which counts
// in a software renderer.
#define PREVIEW_SHADER_TYPES            \
    "#define DATA_TYPE_LINE 0\n"        \
    "#define DATA_TYPE_DASH 1\n"        \
    "#define DATA_TYPE_DASH_DOT 2\n"    \
    "#define DATA_TYPE_POINT 3\n"       \
    "#define DATA_TYPE_TRIANGLE 4\n"

const char* const kVertexShaderSource =
    "#version 110\n" PREVIEW_SHADER_TYPES
    "uniform mat4 p_matrix;\n"
    "uniform mat4 v_matrix;\n"
    "uniform mat4 m_matrix;\n"
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    "attribute vec4 a_data;\n"
    "attribute float a_type;\n"
    "varying vec2 v_position;\n"
    "varying vec4 v_color;\n"
    "varying vec2 v_texcoord;\n"
    "varying float v_type;\n"
    "varying vec2 v_start;\n"
    "vec4 toClip(vec4 point) {\n"
    "    return p_matrix * (v_matrix * (m_matrix * point));\n"
    "}\n"
    "void main() {\n"
    "    gl_Position = toClip(a_position);\n"
    "    v_color = a_color;\n"
    "    v_type = a_type;\n"
    "    int type = int(a_type + 0.1);\n"
    "    if (type == DATA_TYPE_DASH || type == DATA_TYPE_DASH_DOT) {\n"
    "        v_start = toClip(a_data).xy;\n"
    "        v_position = gl_Position.xy;\n"
    "    } else if (type == DATA_TYPE_POINT) {\n"
    "        gl_PointSize = a_data.x;\n"
    "    } else if (type == DATA_TYPE_TRIANGLE) {\n"
    "        v_texcoord = vec2(a_data.y, a_data.z);\n"
    "    }\n"
    "}\n";

// Dashes repeat every 4 pi pixels along the segment's dominant screen axis, half of each period drawn.
const char* const kFragmentShaderSource =
    "#version 110\n" PREVIEW_SHADER_TYPES
    "uniform sampler2D texture0;\n"
    "varying vec2 v_position;\n"
    "varying vec4 v_color;\n"
    "varying vec2 v_texcoord;\n"
    "varying float v_type;\n"
    "varying vec2 v_start;\n"
    "const float factor = 2.0;\n"
    "void main() {\n"
    "    int type = int(v_type + 0.1);\n"
    "    if (type == DATA_TYPE_DASH || type == DATA_TYPE_DASH_DOT) {\n"
    "        vec2 d = v_position - v_start;\n"
    "        float coordinate = abs(d.x) > abs(d.y) ? gl_FragCoord.x : gl_FragCoord.y;\n"
    "        if (type == DATA_TYPE_DASH) {\n"
    "            if (cos(coordinate / factor) > 0.0) discard;\n"
    "        } else {\n"
    "            float v = cos(coordinate / factor * 0.5);\n"
    "            if (v > 0.0 && v < 0.95) discard;\n"
    "        }\n"
    "        gl_FragColor = v_color;\n"
    "    } else if (type == DATA_TYPE_TRIANGLE) {\n"
    "        gl_FragColor = texture2D(texture0, v_texcoord);\n"
    "    } else {\n"
    "        gl_FragColor = v_color;\n"
    "    }\n"
    "}\n";

#undef PREVIEW_SHADER_TYPES

}  // namespace preview
