#include "preview/toolpath_scene.h"

#include "grbl/cnc_controller.h"
#include "machine/send_stages_setup.h"

namespace preview {

ToolpathScene::ToolpathScene() {
    gcodeDrawer.toolpath = &toolpath;
    toolDrawer.overlay = true;  // it moves all the time: drawn over the kept picture of the rest
    view.detailed = &gcodeDrawer;
    view.coarse = &coarseToolpath;
    view.addDrawable(&originDrawer);
    view.addDrawable(&gcodeDrawer);
    view.addDrawable(&toolDrawer);
    view.addDrawable(&heightMapDrawer);
}

void followClient(ToolpathScene& scene, CncController& client) {
    const ViewerProgram::Change change = scene.program.refresh(client, scene.toolpath);
    if (change == ViewerProgram::Change::Built) scene.gcodeDrawer.requestRebuild();
    if (change != ViewerProgram::Change::None) scene.view.fitTo(&scene.gcodeDrawer);
    const StatusReport status = client.statusSnapshot();
    const Vec3f tool{status.workPos[0], status.workPos[1], status.workPos[2]};
    scene.toolDrawer.setPosition(tool);
    scene.heightMapDrawer.setMap(heightMapStage().map());
    const std::vector<int32_t> changed =
        scene.progress.update(scene.toolpath, scene.program.generation(), client.getLinesAcked(), tool);
    scene.gcodeDrawer.addColourChanges(changed);
    scene.gcodeDrawer.flagIfChanged();
    scene.coarseToolpath.follow();
}

void buildAhead(ToolpathScene& scene, const std::vector<ProgramLine>& lines, uint64_t generation) {
    scene.program.buildAhead(lines, generation, scene.toolpath);
    scene.gcodeDrawer.rebuildNow();
}

SceneLoadWork::SceneLoadWork(ToolpathScene& scene) : scene_(scene), budget_(scene.program.budget) {
    toolpath_.rapidRate = scene.toolpath.rapidRate;
}

void SceneLoadWork::build(const std::vector<ProgramLine>& lines) {
    build_ = buildPreviewToolpath(toolpath_, lines, budget_);
}

void SceneLoadWork::adopt(uint64_t generation) {
    scene_.program.adopt(toolpath_, build_, generation, scene_.toolpath);
    scene_.gcodeDrawer.requestRebuild();
}

}  // namespace preview
