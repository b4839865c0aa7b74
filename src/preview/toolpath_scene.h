// The 3D view's scene for the run: the viewer's toolpath, its drawables, the view, and what follows the
// client from frame to frame (a newly loaded program, the tool position, the job's progress).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gcode/toolpath.h"
#include "grbl/background_program_load.h"
#include "grbl/cnc_controller.h"
#include "preview/coarse_toolpath.h"
#include "preview/gcode_drawer.h"
#include "preview/height_map_drawer.h"
#include "preview/origin_drawer.h"
#include "preview/progress_walk.h"
#include "preview/sent_toolpath.h"
#include "preview/tool_drawer.h"
#include "preview/toolpath_view.h"
#include "preview/viewer_program.h"

namespace preview {

struct ToolpathScene {
    // The drawer reads the toolpath; the view draws origin, toolpath and tool in that order.
    ToolpathScene();

    Toolpath toolpath;
    GcodeDrawer gcodeDrawer;
    CoarseToolpath coarseToolpath{gcodeDrawer};  // drawn in its place while the view moves, when that is slow
    OriginDrawer originDrawer;
    ToolDrawer toolDrawer;
    HeightMapDrawer heightMapDrawer;  // the map jobs follow, when there is one
    ToolpathView view;
    ViewerProgram program;
    ProgressWalk progress;

    // While jobs follow a height map the toolpath is the program as sent through it, built off the
    // window's thread and put in place of the file's toolpath when done (and the file's back again when
    // the map is removed).
    struct Levelling {
        std::shared_ptr<const HeightMap> drawn;  // the map the toolpath follows; null: the file's lines
        double drawnPieceLength = 0;
        SentToolpathWork work;
        std::shared_ptr<const HeightMap> building;  // what the work builds, while it is busy
        double buildingPieceLength = 0;
        uint64_t buildingGeneration = 0;
        size_t projectedSegments = 0;  // the map's own pieces would have passed the budget: about so many
    } levelling;
    uint64_t toolpathContent = 0;  // changes whenever the toolpath is rebuilt or replaced
};

// One frame of following the client: a newly loaded program is rebuilt into the viewer's toolpath,
// the drawer asked for a full rebuild and the view fitted to it; the tool marker moves to the work
// position; the height map jobs follow is drawn, and the toolpath as sent through it; the segments
// passed since the last frame are handed to the drawer's colour update.
void followClient(ToolpathScene& scene, CncController& client);

// The hand-over during a load: builds the viewer's toolpath and the drawer's vertices from the lines
// the client is loading as `generation`, while the client estimates their time on another thread;
// the next followClient fits the view and tells the console as after any new program.
void buildAhead(ToolpathScene& scene, const std::vector<ProgramLine>& lines, uint64_t generation);

// A background load's side work for the scene: the viewer's toolpath built on the load's thread within
// the scene's budget, taken into the scene (and the drawer asked for a rebuild) once the client holds
// the program; the next followClient fits the view and tells the console as after any new program.
class SceneLoadWork : public LoadSideWork {
public:
    explicit SceneLoadWork(ToolpathScene& scene);
    void build(const std::vector<ProgramLine>& lines) override;
    void adopt(uint64_t generation) override;

private:
    ToolpathScene& scene_;
    PreviewBudget budget_;
    Toolpath toolpath_;
    PreviewBuild build_{};
};

// SceneLoadWork on the scene of the run; null when there is no scene.
std::shared_ptr<LoadSideWork> sceneLoadWork();

// The scene of the run, made by createToolpathScene at start-up (before the first frame) and freed by
// destroyToolpathScene at shutdown (while the OpenGL context still exists); nullptr otherwise.
ToolpathScene* toolpathScene();
void createToolpathScene(bool softwareMode);
void destroyToolpathScene();

}  // namespace preview
