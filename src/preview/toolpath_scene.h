// The 3D view's scene for the run: the viewer's toolpath, its drawables, the view, and what follows the
// client from frame to frame (a newly loaded program, the tool position, the job's progress).
#pragma once

#include <cstdint>
#include <vector>

#include "gcode/toolpath.h"
#include "grbl/cnc_controller.h"
#include "preview/coarse_toolpath.h"
#include "preview/gcode_drawer.h"
#include "preview/origin_drawer.h"
#include "preview/progress_walk.h"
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
    ToolpathView view;
    ViewerProgram program;
    ProgressWalk progress;
};

// One frame of following the client: a newly loaded program is rebuilt into the viewer's toolpath,
// the drawer asked for a full rebuild and the view fitted to it; the tool marker moves to the work
// position; the segments passed since the last frame are handed to the drawer's colour update.
void followClient(ToolpathScene& scene, CncController& client);

// The hand-over during a load: builds the viewer's toolpath and the drawer's vertices from the lines
// the client is loading as `generation`, while the client estimates their time on another thread;
// the next followClient fits the view and tells the console as after any new program.
void buildAhead(ToolpathScene& scene, const std::vector<ProgramLine>& lines, uint64_t generation);

// buildAhead on the scene of the run for the client's loadProgram; empty when there is no scene.
CncController::ProgramLoadHandOver sceneLoadHandOver();

// The scene of the run, made by createToolpathScene at start-up (before the first frame) and freed by
// destroyToolpathScene at shutdown (while the OpenGL context still exists); nullptr otherwise.
ToolpathScene* toolpathScene();
void createToolpathScene(bool softwareMode);
void destroyToolpathScene();

}  // namespace preview
