// Creation and destruction of the run's 3D scene; destruction deletes its OpenGL objects.
#include "preview/toolpath_scene.h"

#include <memory>

namespace preview {

namespace {

// The run's one scene lives in this function-local static, made on first use of the holder and
// shared by every caller; it stays empty until createToolpathScene and again after
// destroyToolpathScene.
std::unique_ptr<ToolpathScene>& sceneHolder() {
    static std::unique_ptr<ToolpathScene> scene;
    return scene;
}

}  // namespace

ToolpathScene* toolpathScene() { return sceneHolder().get(); }

// With no scene yet this gives null rather than work bound to a missing scene.
std::shared_ptr<LoadSideWork> sceneLoadWork() {
    ToolpathScene* scene = toolpathScene();
    if (!scene) return nullptr;
    return std::make_shared<SceneLoadWork>(*scene);
}

void createToolpathScene(bool softwareMode) {
    sceneHolder() = std::make_unique<ToolpathScene>();
    sceneHolder()->view.softwareMode = softwareMode;
}

void destroyToolpathScene() {
    std::unique_ptr<ToolpathScene>& scene = sceneHolder();
    if (!scene) return;
    // The view's GL objects are deleted only when a GL context exists, and before reset, which
    // destroys the view that holds their names.
    if (!scene->view.softwareMode) scene->view.release();
    scene.reset();
}

}  // namespace preview
