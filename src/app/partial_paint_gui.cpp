#include "app/partial_paint_gui.h"

#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/draw_hash_gui.h"
#include "app/scroll_move_gui.h"
#include "preview/gl_api_gui.h"

DrawingView viewOf(const DrawingCopy& copy) {
    return DrawingView{copy.vertices.data(), static_cast<int>(copy.vertices.size()), copy.indices.data(),
                       static_cast<int>(copy.indices.size()), copy.commands.data(), static_cast<int>(copy.commands.size())};
}

DrawingView viewOf(const ImDrawList& list) {
    return DrawingView{list.VtxBuffer.Data, list.VtxBuffer.Size, list.IdxBuffer.Data, list.IdxBuffer.Size,
                       list.CmdBuffer.Data, list.CmdBuffer.Size};
}

PaintRect rectOf(const DrawingView& drawing) {
    PaintRect rect;
    for (int c = 0; c < drawing.commandCount; ++c) {
        const ImDrawCmd& command = drawing.commands[c];
        if (command.UserCallback == nullptr) rect.add(PaintRect{command.ClipRect.x, command.ClipRect.y, command.ClipRect.z, command.ClipRect.w});
    }
    return rect;
}

namespace {

unsigned long long listHash(const ImDrawList& list, int order, bool redrawn) {
    unsigned long long hash = hashBytes(kDrawHashStart, &order, sizeof order);
    hash = hashBytes(hash, &redrawn, sizeof redrawn);
    return hashDrawList(hash, list);
}

DrawingCopy copyOf(const ImDrawList& list, int order, unsigned long long hash) {
    DrawingCopy copy;
    copy.hash = hash;
    copy.vertices.assign(list.VtxBuffer.begin(), list.VtxBuffer.end());
    copy.indices.assign(list.IdxBuffer.begin(), list.IdxBuffer.end());
    copy.commands.assign(list.CmdBuffer.begin(), list.CmdBuffer.end());
    copy.order = order;
    noteScroll(list, copy);
    return copy;
}

bool sameVertex(const ImDrawVert& a, const ImDrawVert& b) {
    return a.pos.x == b.pos.x && a.pos.y == b.pos.y && a.uv.x == b.uv.x && a.uv.y == b.uv.y && a.col == b.col;
}

bool sameClip(const ImVec4& a, const ImVec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// Adds the triangles of one side that the other side does not draw alike. A triangle is alike when it
// lies in the common start of both index lists and uses only vertices of the common start of both
// vertex lists, or the same for the common ends (where the other side's indices are shifted by the
// vertices added or removed before them), in the command of the same place.
int commandAt(const DrawingView& side, int position) {
    for (int c = 0; c < side.commandCount; ++c) {
        const int first = static_cast<int>(side.commands[c].IdxOffset);
        if (position >= first && position < first + static_cast<int>(side.commands[c].ElemCount)) return c;
    }
    return -1;
}

void addUnlikeTriangles(const DrawingView& side, const DrawingView& other, int vertexStart, int vertexEnd, int indexStart,
                        int indexEnd, DamageRegion& area) {
    for (int c = 0; c < side.commandCount; ++c) {
        const ImDrawCmd& command = side.commands[c];
        const int first = static_cast<int>(command.IdxOffset), last = first + static_cast<int>(command.ElemCount);
        for (int k = first; k + 2 < last; k += 3) {
            const int a = static_cast<int>(command.VtxOffset) + side.indices[k];
            const int b = static_cast<int>(command.VtxOffset) + side.indices[k + 1];
            const int d = static_cast<int>(command.VtxOffset) + side.indices[k + 2];
            const bool inStart = k + 3 <= indexStart && a < vertexStart && b < vertexStart && d < vertexStart &&
                                 commandAt(other, k) == c;
            const bool inEnd = k >= side.indexCount - indexEnd && a >= side.vertexCount - vertexEnd &&
                               b >= side.vertexCount - vertexEnd && d >= side.vertexCount - vertexEnd &&
                               commandAt(other, k - (side.indexCount - other.indexCount)) == c;
            if (inStart || inEnd) continue;
            if (a >= side.vertexCount || b >= side.vertexCount || d >= side.vertexCount) continue;
            const ImVec2 p[3] = {side.vertices[a].pos, side.vertices[b].pos, side.vertices[d].pos};
            PaintRect box{std::min({p[0].x, p[1].x, p[2].x}) - 1.0f, std::min({p[0].y, p[1].y, p[2].y}) - 1.0f,
                          std::max({p[0].x, p[1].x, p[2].x}) + 1.0f, std::max({p[0].y, p[1].y, p[2].y}) + 1.0f};
            box = PaintRect{std::max(box.x0, command.ClipRect.x), std::max(box.y0, command.ClipRect.y),
                            std::min(box.x1, command.ClipRect.z), std::min(box.y1, command.ClipRect.w)};
            area.add(box);
        }
    }
}

// What changed in a window's drawing since the last frame: the triangles not drawn alike. False when
// the commands differ in more than how much they draw (then the whole window counts as changed).
bool changedArea(const DrawingCopy& before, const ImDrawList& now, DamageRegion& area) {
    if (before.commands.size() != static_cast<std::size_t>(now.CmdBuffer.Size)) return false;
    for (int c = 0; c < now.CmdBuffer.Size; ++c) {
        const ImDrawCmd& a = before.commands[static_cast<std::size_t>(c)];
        const ImDrawCmd& b = now.CmdBuffer[c];
        if (a.UserCallback != nullptr || b.UserCallback != nullptr || a.TextureId != b.TextureId ||
            a.VtxOffset != b.VtxOffset || !sameClip(a.ClipRect, b.ClipRect)) {
            return false;
        }
    }
    const DrawingView old = viewOf(before);
    const DrawingView fresh = viewOf(now);
    const int shortestVertices = std::min(old.vertexCount, fresh.vertexCount);
    int vertexStart = 0;
    while (vertexStart < shortestVertices && sameVertex(old.vertices[vertexStart], fresh.vertices[vertexStart])) ++vertexStart;
    int vertexEnd = 0;
    while (vertexStart + vertexEnd < shortestVertices &&
           sameVertex(old.vertices[old.vertexCount - 1 - vertexEnd], fresh.vertices[fresh.vertexCount - 1 - vertexEnd])) {
        ++vertexEnd;
    }
    const int shift = fresh.vertexCount - old.vertexCount;
    const int shortestIndices = std::min(old.indexCount, fresh.indexCount);
    int indexStart = 0;
    while (indexStart < shortestIndices && old.indices[indexStart] == fresh.indices[indexStart]) ++indexStart;
    int indexEnd = 0;
    while (indexStart + indexEnd < shortestIndices &&
           static_cast<int>(old.indices[old.indexCount - 1 - indexEnd]) + shift ==
               static_cast<int>(fresh.indices[fresh.indexCount - 1 - indexEnd])) {
        ++indexEnd;
    }
    addUnlikeTriangles(old, fresh, vertexStart, vertexEnd, indexStart, indexEnd, area);
    addUnlikeTriangles(fresh, old, vertexStart, vertexEnd, indexStart, indexEnd, area);
    return true;
}

// Where a window's drawing shows the texture: the box of the triangles that sample it, within their clips.
PaintRect textureArea(const ImDrawList& list, ImTextureID texture) {
    PaintRect area;
    for (const ImDrawCmd& command : list.CmdBuffer) {
        if (command.UserCallback != nullptr || command.TextureId != texture) continue;
        PaintRect box;
        for (unsigned int k = 0; k < command.ElemCount; ++k) {
            const unsigned int at = command.VtxOffset + list.IdxBuffer[static_cast<int>(command.IdxOffset + k)];
            if (at >= static_cast<unsigned int>(list.VtxBuffer.Size)) continue;
            const ImVec2 p = list.VtxBuffer[static_cast<int>(at)].pos;
            box.add(PaintRect{p.x - 1.0f, p.y - 1.0f, p.x + 1.0f, p.y + 1.0f});
        }
        const ImVec4& clip = command.ClipRect;
        area.add(PaintRect{std::max(box.x0, clip.x), std::max(box.y0, clip.y), std::min(box.x1, clip.z),
                           std::min(box.y1, clip.w)});
    }
    return area;
}

// The image of the texture as a plain rectangle (AddImage's quad): every vertex drawing it lies on the
// linear map between the corners nearest and farthest from the origin. Nothing for any other shape.
std::optional<ImagePlacement> placementOf(const ImDrawList& list, ImTextureID texture) {
    std::vector<const ImDrawVert*> corners;
    for (const ImDrawCmd& command : list.CmdBuffer) {
        if (command.UserCallback != nullptr || command.TextureId != texture) continue;
        for (unsigned int k = 0; k < command.ElemCount; ++k) {
            const unsigned int at = command.VtxOffset + list.IdxBuffer[static_cast<int>(command.IdxOffset + k)];
            if (at < static_cast<unsigned int>(list.VtxBuffer.Size)) corners.push_back(&list.VtxBuffer[static_cast<int>(at)]);
        }
    }
    if (corners.empty()) return std::nullopt;
    const auto byPlace = [](const ImDrawVert* a, const ImDrawVert* b) { return a->pos.x + a->pos.y < b->pos.x + b->pos.y; };
    const ImDrawVert& first = **std::min_element(corners.begin(), corners.end(), byPlace);
    const ImDrawVert& last = **std::max_element(corners.begin(), corners.end(), byPlace);
    const ImagePlacement image{first.pos.x, first.pos.y, last.pos.x, last.pos.y, first.uv.x, first.uv.y, last.uv.x, last.uv.y};
    if (image.x0 == image.x1 || image.y0 == image.y1 || image.u0 == image.u1 || image.v0 == image.v1) return std::nullopt;
    for (const ImDrawVert* v : corners) {
        const float u = image.u0 + (v->pos.x - image.x0) / (image.x1 - image.x0) * (image.u1 - image.u0);
        const float w = image.v0 + (v->pos.y - image.y0) / (image.y1 - image.y0) * (image.v1 - image.v0);
        const bool onCorner = (v->pos.x == image.x0 || v->pos.x == image.x1) && (v->pos.y == image.y0 || v->pos.y == image.y1);
        if (!onCorner || std::fabs(u - v->uv.x) > 1e-4f || std::fabs(w - v->uv.y) > 1e-4f) return std::nullopt;
    }
    return image;
}

// Where a window's drawing shows what changed in the redrawn texture.
PaintRect redrawnArea(const ImDrawList& list, const RedrawnTexture& redrawn) {
    const PaintRect whole = textureArea(list, redrawn.texture);
    const std::optional<ImagePlacement> image = redrawn.all ? std::nullopt : placementOf(list, redrawn.texture);
    if (!image) return whole;
    PaintRect area;
    // A screen pixel blends the texels around its centre: one more pixel on each side.
    for (const PaintRect& part : redrawn.parts) area.add(screenBoxOf(part, *image, 1.0f));
    return PaintRect{std::max(area.x0, whole.x0), std::max(area.y0, whole.y0), std::min(area.x1, whole.x1),
                     std::min(area.y1, whole.y1)};
}

// The drawings' names: their windows', with a count added to a name seen again, so each is unique.
std::vector<std::string> drawingNames(const ImDrawData& data) {
    std::vector<std::string> names;
    std::map<std::string, int> seen;
    for (int i = 0; i < data.CmdListsCount; ++i) {
        std::string name = data.CmdLists[i]->_OwnerName != nullptr ? data.CmdLists[i]->_OwnerName : "";
        const int earlier = seen[name]++;
        if (earlier > 0) name += "#" + std::to_string(earlier);
        names.push_back(std::move(name));
    }
    return names;
}

// Each window's drawing, compared in detail with the same window's last drawing where there is one.
std::vector<DrawnWindow> drawnWindows(const ImDrawData& data, const std::vector<std::string>& names,
                                      const std::map<std::string, DrawingCopy>& before, const RedrawnTexture& texture,
                                      unsigned long long paintNumber) {
    const ImTextureID redrawnTexture = texture.texture;
    std::vector<DrawnWindow> windows;
    for (int i = 0; i < data.CmdListsCount; ++i) {
        const ImDrawList& list = *data.CmdLists[i];
        DrawnWindow window;
        window.name = names[static_cast<std::size_t>(i)];
        window.rect = rectOf(viewOf(list));
        bool redrawn = false;
        for (const ImDrawCmd& command : list.CmdBuffer) {
            redrawn = redrawn || (command.UserCallback == nullptr && redrawnTexture != nullptr && command.TextureId == redrawnTexture);
        }
        // A window showing a redrawn texture differs from every earlier paint of it, but only where
        // the texture lies when the rest compares.
        window.hash = listHash(list, i, redrawn) ^ (redrawn ? paintNumber : 0);
        const auto last = before.find(window.name);
        // An unchanged drawing needs no comparison (it paints nothing again).
        if (last != before.end() && last->second.hash != window.hash) window.compared = changedArea(last->second, list, window.changed);
        if (redrawn && window.compared) window.changed.add(redrawnArea(list, texture));
        windows.push_back(std::move(window));
    }
    return windows;
}

bool ensurePicture(PartialPaint& paint, int width, int height) {
    if (paint.framebuffer != 0 && paint.width == width && paint.height == height) return true;
    const preview::GlApi* gl = preview::glApi();
    if (gl == nullptr) return false;
    releasePartialPaint(paint);
    glGenTextures(1, &paint.colour);
    // No alpha: the interface is blended onto an opaque picture, and a picture laid out like the window's
    // own copies to it fastest.
    glBindTexture(GL_TEXTURE_2D, paint.colour);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    gl->genFramebuffers(1, &paint.framebuffer);
    gl->bindFramebuffer(GL_FRAMEBUFFER, paint.framebuffer);
    gl->framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, paint.colour, 0);
    const bool complete = gl->checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl->bindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        releasePartialPaint(paint);
        return false;
    }
    paint.width = width;
    paint.height = height;
    return true;
}

// Moves the kept pixels of each moved window with its scroll, in bands no taller than the move, taken
// in the order that reads each band before it is written over (a copy within one picture must not
// overlap itself), and notes where they landed (framebuffer pixels, rows from the top).
void moveKeptPixels(PartialPaint& paint, unsigned int framebuffer, const std::vector<ScrollMove>& moves, const PaintRect& whole,
                    ImVec2 scale, std::vector<PaintRect>& moved) {
    if (moves.empty()) return;
    const preview::GlApi& gl = *preview::glApi();
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    for (const ScrollMove& move : moves) {
        const GLint x0 = GLint(std::lround((move.to.x0 - whole.x0) * scale.x)), x1 = GLint(std::lround((move.to.x1 - whole.x0) * scale.x));
        const GLint y0 = GLint(std::lround((move.to.y0 - whole.y0) * scale.y)), y1 = GLint(std::lround((move.to.y1 - whole.y0) * scale.y));
        const GLint shift = GLint(std::lround(move.dy * scale.y));  // down the screen
        const GLint band = std::abs(shift);
        // Content moving up is copied from the top band down, content moving down from the bottom up.
        for (GLint row = 0; row < y1 - y0; row += band) {
            const GLint top = shift < 0 ? y0 + row : y1 - row - std::min(band, y1 - y0 - row);
            const GLint bottom = shift < 0 ? std::min(y0 + row + band, y1) : y1 - row;
            // In OpenGL's rows, from the bottom: the pixels come from `shift` rows higher on the screen.
            const GLint toBottom = paint.height - bottom, toTop = paint.height - top;
            gl.blitFramebuffer(x0, toBottom + shift, x1, toTop + shift, x0, toBottom, x1, toTop, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        moved.push_back(PaintRect{float(x0), float(y0), float(x1), float(y1)});
        paint.lastMovedArea += float(x1 - x0) * float(y1 - y0);
    }
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Splits every command into one per damage rectangle it reaches (in interface coordinates), clipped
// to it; commands outside every rectangle are left out. The rectangles do not overlap, so no pixel
// is drawn twice. Returns the command lists as they were, for restoreCommands.
std::vector<ImVector<ImDrawCmd>> splitToDamage(ImDrawData& data, const std::vector<PaintRect>& damage) {
    std::vector<ImVector<ImDrawCmd>> original(static_cast<std::size_t>(data.CmdListsCount));
    for (int i = 0; i < data.CmdListsCount; ++i) {
        ImVector<ImDrawCmd>& commands = data.CmdLists[i]->CmdBuffer;
        original[static_cast<std::size_t>(i)].swap(commands);
        for (const ImDrawCmd& command : original[static_cast<std::size_t>(i)]) {
            if (command.UserCallback != nullptr) {
                commands.push_back(command);
                continue;
            }
            for (const PaintRect& rect : damage) {
                const ImVec4& clip = command.ClipRect;
                ImDrawCmd part = command;
                part.ClipRect = ImVec4(std::max(clip.x, rect.x0), std::max(clip.y, rect.y0), std::min(clip.z, rect.x1),
                                       std::min(clip.w, rect.y1));
                if (part.ClipRect.z > part.ClipRect.x && part.ClipRect.w > part.ClipRect.y) commands.push_back(part);
            }
        }
    }
    return original;
}

void restoreCommands(ImDrawData& data, std::vector<ImVector<ImDrawCmd>>& original) {
    for (int i = 0; i < data.CmdListsCount; ++i) data.CmdLists[i]->CmdBuffer.swap(original[static_cast<std::size_t>(i)]);
}

}  // namespace

bool paintChanged(PartialPaint& paint, ImDrawData* data, const float clearColour[4], bool everything,
                  const RedrawnTexture& redrawn, bool windowKeepsLast) {
    const int width = static_cast<int>(data->DisplaySize.x * data->FramebufferScale.x);
    const int height = static_cast<int>(data->DisplaySize.y * data->FramebufferScale.y);
    if (width <= 0 || height <= 0) return false;
    bool fresh = paint.width != width || paint.height != height;
    if (paint.intoWindow) {
        // The window itself is the kept picture, as long as it holds the last paint.
        if (preview::glApi() == nullptr) return false;
        fresh = fresh || !windowKeepsLast;
        paint.width = width;
        paint.height = height;
    } else {
        fresh = fresh || paint.framebuffer == 0;
        if (!ensurePicture(paint, width, height)) return false;
    }
    const unsigned int target = paint.intoWindow ? 0 : paint.framebuffer;

    const std::vector<std::string> names = drawingNames(*data);
    std::vector<DrawnWindow> windows = drawnWindows(*data, names, paint.drawings, redrawn, ++paint.paints);
    std::vector<unsigned long long> hashes;
    for (const DrawnWindow& window : windows) hashes.push_back(window.hash);
    const PaintRect whole{data->DisplayPos.x, data->DisplayPos.y, data->DisplayPos.x + data->DisplaySize.x,
                          data->DisplayPos.y + data->DisplaySize.y};
    // Windows that scrolled keep their pixels, moved; only what the move does not explain is painted.
    std::vector<PaintRect> painted;  // framebuffer pixels, rows from the top
    paint.lastMovedArea = 0;
    std::vector<ScrollMove> moves = everything || fresh ? std::vector<ScrollMove>() : findScrollMoves(*data, names, paint.drawings);
    moveKeptPixels(paint, target, moves, whole, data->FramebufferScale, painted);
    for (const ScrollMove& move : moves) {
        DrawnWindow& window = windows[static_cast<std::size_t>(move.list)];
        window.changed = move.changed;
        window.compared = true;
    }
    DamageRegion changed = paint.damage.update(std::move(windows));
    // Copies of this frame's drawings; an unchanged one keeps its copy.
    std::map<std::string, DrawingCopy> drawings;
    for (int i = 0; i < data->CmdListsCount; ++i) {
        const std::string& name = names[static_cast<std::size_t>(i)];
        const auto last = paint.drawings.find(name);
        if (last != paint.drawings.end() && last->second.hash == hashes[static_cast<std::size_t>(i)]) {
            drawings.emplace(name, std::move(last->second));
        } else {
            drawings.emplace(name, copyOf(*data->CmdLists[i], i, hashes[static_cast<std::size_t>(i)]));
        }
    }
    paint.drawings = std::move(drawings);
    if (everything || fresh) {
        changed = DamageRegion();
        changed.add(whole);
    }
    // Inside the window (the region's rectangles are whole pixels already).
    std::vector<PaintRect> damage;
    for (const PaintRect& r : changed.rects()) {
        const PaintRect inside{std::max(whole.x0, r.x0), std::max(whole.y0, r.y0), std::min(whole.x1, r.x1),
                               std::min(whole.y1, r.y1)};
        if (!inside.empty()) damage.push_back(inside);
    }

    const preview::GlApi& gl = *preview::glApi();
    const ImVec2 scale = data->FramebufferScale;
    paint.lastPainted = PaintRect{};
    paint.lastPaintedArea = 0;
    gl.bindFramebuffer(GL_FRAMEBUFFER, target);
    if (!damage.empty()) {
        glViewport(0, 0, width, height);
        glEnable(GL_SCISSOR_TEST);
        glClearColor(clearColour[0] * clearColour[3], clearColour[1] * clearColour[3], clearColour[2] * clearColour[3],
                     clearColour[3]);
        for (const PaintRect& r : damage) {
            const int x0 = static_cast<int>((r.x0 - whole.x0) * scale.x), x1 = static_cast<int>((r.x1 - whole.x0) * scale.x);
            const int y0 = static_cast<int>((r.y0 - whole.y0) * scale.y), y1 = static_cast<int>((r.y1 - whole.y0) * scale.y);
            glScissor(x0, height - y1, x1 - x0, y1 - y0);
            glClear(GL_COLOR_BUFFER_BIT);
            painted.push_back(PaintRect{float(x0), float(y0), float(x1), float(y1)});
            paint.lastPainted.add(painted.back());
            paint.lastPaintedArea += float(x1 - x0) * float(y1 - y0);
        }
        glDisable(GL_SCISSOR_TEST);
        std::vector<ImVector<ImDrawCmd>> commands = splitToDamage(*data, damage);
        ImGui_ImplOpenGL3_RenderDrawData(data);
        restoreCommands(*data, commands);
    }
    if (paint.intoWindow) {
        if (everything || fresh) painted.assign(1, PaintRect{0, 0, float(width), float(height)});
        paint.copiedToWindow = std::move(painted);
        return true;
    }
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, paint.framebuffer);
    gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (windowKeepsLast && !everything && !fresh) {
        for (const PaintRect& r : painted) {
            const GLint x0 = GLint(r.x0), x1 = GLint(r.x1), y0 = height - GLint(r.y1), y1 = height - GLint(r.y0);
            gl.blitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        paint.copiedToWindow = std::move(painted);
    } else {
        gl.blitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        paint.copiedToWindow.assign(1, PaintRect{0, 0, float(width), float(height)});
    }
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

void releasePartialPaint(PartialPaint& paint) {
    const preview::GlApi* gl = preview::glApi();
    if (gl != nullptr && paint.framebuffer != 0) gl->deleteFramebuffers(1, &paint.framebuffer);
    if (paint.colour != 0) glDeleteTextures(1, &paint.colour);
    paint.framebuffer = paint.colour = 0;
    paint.width = paint.height = 0;
    paint.damage = PaintDamage();
    paint.drawings.clear();
}
