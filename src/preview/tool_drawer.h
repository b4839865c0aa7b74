// The tool marker: a cylinder with a cone tip at the tool position and a cross under it on Z = 0.
#pragma once

#include "preview/shader_drawable.h"

namespace preview {

class ToolDrawer : public ShaderDrawable {
public:
    bool updateData() override;

    // Stores the position and asks for a rebuild only when a coordinate differs.
    void setPosition(const Vec3f& p);
    // 0.5 diameter / tan(tipAngle / 2) for a tip angle strictly between 0 and 180 degrees, else 0.
    double tipLength() const;

    Vec3f position;
    double diameter = 3.0;
    double length = 15.0;
    double tipAngle = 15.0;  // degrees
    double rotation = 0.0;   // degrees
    Rgb colour{1.0f, 0.6f, 0.0f};
};

}  // namespace preview
