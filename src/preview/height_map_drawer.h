// The height map in the 3D view: a mesh through its points, coloured from blue (lowest) to red (highest);
// points without contact are left out.
#pragma once

#include <memory>

#include "machine/height_map.h"
#include "preview/shader_drawable.h"

namespace preview {

class HeightMapDrawer : public ShaderDrawable {
public:
    // The map to draw (null: none); asks for an upload when it is another than the one drawn.
    void setMap(std::shared_ptr<const HeightMap> map);
    bool updateData() override;

private:
    std::shared_ptr<const HeightMap> map_;
};

}  // namespace preview
