// The toolpath as a job will send the program (a height map's pieces, with Z moved by the map), built
// on a thread of its own; its segments and per-line command counts belong to the program lines the
// pieces come from, so the job's progress colours them as it answers those lines.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gcode/toolpath.h"
#include "grbl/send_stage.h"
#include "preview/preview_budget.h"

class CncController;

namespace preview {

// Builds program lines, as `rewriter` makes them, into a toolpath. Segments carry the program line
// they come from, and lineCommandCount has one entry per program line: the command count after its
// last piece.
class SentToolpathBuilder {
public:
    // Resets the toolpath (its storage kept for the build).
    SentToolpathBuilder(Toolpath& toolpath, LineRewriter& rewriter);
    void add(const std::string& programLine);
    size_t piecesAdded() const { return piecesAdded_; }
    // Builds what is left; the toolpath is then complete.
    void finish();

private:
    void buildPieces();

    Toolpath& toolpath_;
    LineRewriter& rewriter_;
    std::vector<std::string> pieces_;
    std::vector<int32_t> owners_;        // program line of each piece in pieces_
    std::vector<int32_t> lineCommands_;  // per program line
    int32_t lines_ = 0;
    size_t piecesAdded_ = 0;
};

void buildSentToolpath(Toolpath& toolpath, const std::vector<ProgramLine>& lines, LineRewriter& rewriter);

// A toolpath built from the client's program on a thread of its own, reading the lines in short
// locked steps: through a rewriter, or (without one) the file's lines within the preview's budget.
class SentToolpathWork {
public:
    SentToolpathWork() = default;
    ~SentToolpathWork();  // calls a build off and waits for its thread
    SentToolpathWork(const SentToolpathWork&) = delete;
    SentToolpathWork& operator=(const SentToolpathWork&) = delete;

    // Starts a build of program `generation` (a build under way is called off first). `ended`, when
    // given, is called on the build's thread as it ends (to wake a screen that sleeps between frames).
    // Through a rewriter the build stops as soon as it passes the budget's segment cap: its result is
    // then complete, with no toolpath and an estimate of what the whole build would have made.
    void start(CncController& client, uint64_t generation, std::unique_ptr<LineRewriter> rewriter,
               const PreviewBudget& budget, double rapidRate, void (*ended)() = nullptr);
    bool busy() const { return thread_.joinable(); }
    bool finished() const { return busy() && finished_; }
    void cancel() { cancelled_ = true; }

    struct Result {
        bool complete = false;  // false: the program changed or the build was called off
        uint64_t generation = 0;
        Toolpath toolpath;
        PreviewBuild build{};
        size_t projectedSegments = 0;  // stopped at the cap: about the segments of the whole build
    };
    // Once the build has ended: its result, and the worker is free again. Else a result not complete.
    Result take();

private:
    void stop();

    std::thread thread_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> finished_{false};
    Result result_;
};

}  // namespace preview
