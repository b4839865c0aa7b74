// Painting only what changed: frames are painted into a picture kept between frames, only the rectangle
// around the windows whose drawing changed is painted again, and the picture is copied to the window.
// A window that scrolled (the queue following a job) has its kept pixels moved with its content, and
// only the rows that came into view and what changed are painted. Where OpenGL runs on the processor
// (Mesa's llvmpipe) painting the whole interface costs tens of milliseconds; a typed key repaints one card.
#pragma once

#include <imgui.h>

#include <map>
#include <string>
#include <vector>

#include "app/paint_damage.h"

// A window's drawing as it was painted, to find what a later frame changed in it, with the scroll it
// was laid out with when its window scrolls.
struct DrawingCopy {
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;
    std::vector<ImDrawCmd> commands;
    unsigned long long hash = 0;  // as its window was drawn (with its place in the order)
    int order = 0;  // its place in the frame's drawing order
    bool scrolls = false;
    ImVec2 scroll;  // the window's scroll
    PaintRect scrollArea;  // where its content scrolls (the window's inner clip)
};

// A drawing's vertices, indices and commands, of a copy or of a frame's draw list.
struct DrawingView {
    const ImDrawVert* vertices;
    int vertexCount;
    const ImDrawIdx* indices;
    int indexCount;
    const ImDrawCmd* commands;
    int commandCount;
};
DrawingView viewOf(const DrawingCopy& copy);
DrawingView viewOf(const ImDrawList& list);
// The rectangle a drawing can touch: its commands' clips.
PaintRect rectOf(const DrawingView& drawing);

struct PartialPaint {
    // Paint straight into the window's framebuffer, which keeps what was painted into it (it is copied
    // to the screen in parts, never swapped): no picture of its own, and nothing to copy over.
    bool intoWindow = false;
    unsigned int framebuffer = 0;
    unsigned int colour = 0;
    int width = 0;
    int height = 0;
    PaintDamage damage;
    unsigned long long paints = 0;  // calls so far
    std::map<std::string, DrawingCopy> drawings;  // by window, from the last painted frame
    PaintRect lastPainted;  // the box around what the last call painted again (framebuffer pixels), for tests
    float lastPaintedArea = 0;  // the pixels it painted again
    std::vector<PaintRect> copiedToWindow;  // what the last call copied to the window (framebuffer pixels, rows from the top)
    float lastMovedArea = 0;  // the kept pixels the last call moved with a window's scroll instead of painting them
};

// A texture whose pixels changed since the last frame: all of them, or those in the parts named (boxes
// in texture coordinates, 0 to 1 on both axes).
struct RedrawnTexture {
    ImTextureID texture = nullptr;
    bool all = true;
    std::vector<PaintRect> parts;
};

// Paints the frame's draw data into the kept picture, the whole of it when `everything`, the size
// changed or nothing is kept yet, and copies the picture to the window's framebuffer (with
// `intoWindow`, the window's framebuffer is the kept picture, kept while `windowKeepsLast`). Where a window
// shows the redrawn texture, it counts as changed (only where the changed parts show, when the image
// is a plain rectangle). When `windowKeepsLast` (the window's framebuffer still holds the last picture
// this painted), only the parts painted again are copied to it. The draw data is left as it came.
// False when the kept picture cannot be made (then nothing was painted).
bool paintChanged(PartialPaint& paint, ImDrawData* data, const float clearColour[4], bool everything,
                  const RedrawnTexture& redrawn = RedrawnTexture(), bool windowKeepsLast = false);
// Deletes the kept picture (with the OpenGL context current).
void releasePartialPaint(PartialPaint& paint);
