// The origin marker: three coloured axes with arrow heads and letters, drawn ten millimetres long.
#pragma once

#include "preview/shader_drawable.h"

namespace preview {

class OriginDrawer : public ShaderDrawable {
public:
    OriginDrawer() { setScale(10); }
    bool updateData() override;
};

}  // namespace preview
