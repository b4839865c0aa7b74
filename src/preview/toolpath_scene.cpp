#include "preview/toolpath_scene.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <string>

#include "app/i18n.h"
#include "grbl/cnc_controller.h"
#include "machine/height_map_leveller.h"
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

namespace {

// Puts a finished build of the toolpath as sent in place when it is still the one wanted, and starts
// the build wanted when the toolpath follows another map than the one applied (or none).
void followLevelling(ToolpathScene& scene, CncController& client) {
    ToolpathScene::Levelling& l = scene.levelling;
    std::shared_ptr<const HeightMap> map = heightMapStage().map();
    if (map && !map->complete()) map = nullptr;  // jobs refuse it: the file's toolpath
    const double pieceLength = map ? heightMapStage().pieceLength() : 0;
    const uint64_t generation = scene.program.generation();
    if (l.work.finished()) {
        SentToolpathWork::Result result = l.work.take();
        if (result.complete && result.generation == generation && l.building == map &&
            l.buildingPieceLength == pieceLength) {
            if (result.projectedSegments > 0) {
                // Past the preview's budget: drawn again in pieces long enough to fit it, with no cap
                // (a move is still one piece at least). Jobs send the map's own pieces all the same.
                l.projectedSegments = result.projectedSegments;
                const double cap = double(std::max<size_t>(scene.program.budget.segmentCap, 1));
                const double longer = std::max(2.0, 1.25 * double(result.projectedSegments) / cap);
                const double shownPieceLength = HeightMapLeveller(map.get(), pieceLength).pieceLength() * longer;
                PreviewBudget uncapped = scene.program.budget;
                uncapped.segmentCap = std::numeric_limits<size_t>::max();
                l.work.start(client, generation, levelledLines(map, shownPieceLength), uncapped,
                             scene.toolpath.rapidRate, client.changeListener.load());
                return;
            }
            std::swap(scene.toolpath, result.toolpath);
            l.drawn = map;
            l.drawnPieceLength = pieceLength;
            scene.gcodeDrawer.requestRebuild();
            ++scene.toolpathContent;
            if (l.projectedSegments > 0) {
                std::lock_guard<std::mutex> lock(client.stateMutex);
                client.logReceived(
                    formatMessage("log.levelled_preview_simplified", std::to_string(l.projectedSegments)));
            }
        }
    }
    const bool wanted = l.drawn != map || l.drawnPieceLength != pieceLength;
    const bool buildingIt = l.work.busy() && l.building == map && l.buildingPieceLength == pieceLength &&
                            l.buildingGeneration == generation;
    if (l.work.busy()) {
        if (!wanted || !buildingIt) l.work.cancel();  // taken (and dropped) once it has stopped
        return;
    }
    if (!wanted || generation == 0) return;
    l.building = map;
    l.buildingPieceLength = pieceLength;
    l.buildingGeneration = generation;
    l.projectedSegments = 0;
    l.work.start(client, generation, map ? levelledLines(map, pieceLength) : nullptr, scene.program.budget,
                 scene.toolpath.rapidRate, client.changeListener.load());
}

}  // namespace

void followClient(ToolpathScene& scene, CncController& client) {
    const ViewerProgram::Change change = scene.program.refresh(client, scene.toolpath);
    if (change == ViewerProgram::Change::Built) scene.gcodeDrawer.requestRebuild();
    if (change != ViewerProgram::Change::None) {
        scene.view.fitTo(&scene.gcodeDrawer);
        scene.levelling.drawn = nullptr;  // the file's toolpath of the new program
        ++scene.toolpathContent;
    }
    followLevelling(scene, client);
    const StatusReport status = client.statusSnapshot();
    // The toolpath is in millimetres; a controller set to report inches ($13=1) is converted.
    const MotionSettings reports = client.getMotionSettings();
    const Vec3f tool{float(reports.reportedMm(status.workPos[0])), float(reports.reportedMm(status.workPos[1])),
                     float(reports.reportedMm(status.workPos[2]))};
    scene.toolDrawer.setPosition(tool);
    scene.heightMapDrawer.setMap(heightMapStage().map());
    const std::vector<int32_t> changed =
        scene.progress.update(scene.toolpath, scene.toolpathContent, client.getLinesAcked(), tool);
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
