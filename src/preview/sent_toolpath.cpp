/*
 * Builds the toolpath of what is actually sent to the controller, optionally on a worker thread.
 * SentToolpathBuilder rewrites each program line, splits the result at newlines into pieces and
 * notes which program line owns each piece. It builds the pieces in batches, then maps piece-based
 * line indices and command counts back to program lines. SentToolpathWork runs either that builder
 * or a plain preview build on a thread. It copies the client's lines in blocks under stateMutex,
 * rechecks the program generation for each block, and hands the result over through take.
 */
#include "preview/sent_toolpath.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>

#include "grbl/cnc_controller.h"

namespace preview {

namespace {

constexpr size_t kPiecesPerBuild = 16384;  // pieces interpreted at once
constexpr size_t kLinesPerStep = 16384;    // program lines copied per hold of the client's lock

}  // namespace

SentToolpathBuilder::SentToolpathBuilder(Toolpath& toolpath, LineRewriter& rewriter)
    : toolpath_(toolpath), rewriter_(rewriter) {
    // Starts from an empty toolpath but keeps its storage.
    toolpath_.resetKeepingStorage();
    pieces_.reserve(kPiecesPerBuild);
    owners_.reserve(kPiecesPerBuild);
}

void SentToolpathBuilder::add(const std::string& programLine) {
    // Bound by reference to what rewrite returns, and read only before the next call to rewrite.
    const std::string& sent = rewriter_.rewrite(programLine);
    const size_t piecesBefore = pieces_.size();
    size_t start = 0;
    for (size_t end = sent.find('\n'); end != std::string::npos; end = sent.find('\n', start)) {
        // Example: "G1 X1\nG1 X2" gives two pieces, both owned by the current line; a trailing
        // newline adds an empty last piece.
        pieces_.emplace_back(sent, start, end - start);
        owners_.push_back(lines_);
        start = end + 1;
    }
    pieces_.emplace_back(sent, start);
    owners_.push_back(lines_);
    piecesAdded_ += pieces_.size() - piecesBefore;
    ++lines_;
    // Builds in batches, so the pending pieces never grow much past kPiecesPerBuild.
    if (pieces_.size() >= kPiecesPerBuild) buildPieces();
}

void SentToolpathBuilder::buildPieces() {
    if (pieces_.empty()) return;
    const size_t firstSegment = toolpath_.segments.size();
    // Arcs are lines by now, unless one the rewriter left as written: those at the preview's detail.
    toolpath_.build(pieces_, previewDetail(PreviewBudget(), 1), std::numeric_limits<size_t>::max());
    lineCommands_.resize(size_t(lines_));
    for (size_t piece = 0; piece < pieces_.size(); ++piece)
        lineCommands_[size_t(owners_[piece])] = toolpath_.lineCommandCount[piece];
    for (size_t i = firstSegment; i < toolpath_.segments.size(); ++i) {
        ToolpathSegment& segment = toolpath_.segments[i];
        // The build numbered segments by piece within the batch; this turns each one into its
        // owning program line.
        segment.lineIndex = owners_[size_t(segment.lineIndex)];
    }
    pieces_.clear();
    owners_.clear();
}

void SentToolpathBuilder::finish() {
    buildPieces();
    // Ensures one entry per added line even when no batch was left to build.
    lineCommands_.resize(size_t(lines_));
    toolpath_.lineCommandCount = std::move(lineCommands_);
    // Resets the moved-from vector to a known empty state.
    lineCommands_ = std::vector<int32_t>();
    toolpath_.segments.releaseUnusedBlocks();
}

void buildSentToolpath(Toolpath& toolpath, const std::vector<ProgramLine>& lines, LineRewriter& rewriter) {
    SentToolpathBuilder builder(toolpath, rewriter);
    for (const ProgramLine& line : lines) builder.add(line.text);
    builder.finish();
}

SentToolpathWork::~SentToolpathWork() { stop(); }

void SentToolpathWork::stop() {
    // The worker checks this flag between blocks of lines; flags and result are reset only after
    // the join, once no thread is using them.
    cancelled_ = true;
    if (thread_.joinable()) thread_.join();
    cancelled_ = false;
    finished_ = false;
    result_ = Result();
}

void SentToolpathWork::start(CncController& client, uint64_t generation, std::unique_ptr<LineRewriter> rewriter,
                             const PreviewBudget& budget, double rapidRate, void (*ended)()) {
    // Any running build is cancelled and its result dropped before the new one starts.
    stop();
    result_.generation = generation;
    result_.toolpath.rapidRate = rapidRate;
    // client is captured by reference, so it must outlive the thread, which stop or the destructor
    // joins.
    thread_ = std::thread([this, &client, generation, rewriter = std::move(rewriter), budget, ended] {
        std::unique_ptr<SentToolpathBuilder> builder;
        if (rewriter) builder = std::make_unique<SentToolpathBuilder>(result_.toolpath, *rewriter);
        std::vector<ProgramLine> fileLines;  // without a rewriter: the file's lines, built as a load builds them
        std::vector<std::string> texts;
        bool current = true;
        bool pastCap = false;
        size_t lineCount = 0;
        {
            std::lock_guard<std::mutex> lock(client.stateMutex);
            // If the program changed since the request, nothing is built and the result stays
            // incomplete.
            current = client.programGeneration == generation;
            lineCount = client.programLines.size();
        }
        for (size_t first = 0; current && first < lineCount; first += kLinesPerStep) {
            if (cancelled_) break;
            const size_t last = std::min(lineCount, first + kLinesPerStep);
            texts.clear();
            {
                std::lock_guard<std::mutex> lock(client.stateMutex);
                current = client.programGeneration == generation;
                // Only the copying happens under the lock; building runs outside it, so the client
                // is not held for the whole program.
                for (size_t i = first; current && i < last; ++i) texts.push_back(client.programLines[i].text);
            }
            for (size_t i = 0; i < texts.size() && !pastCap; ++i) {
                if (!builder) {
                    fileLines.emplace_back();
                    fileLines.back().text = std::move(texts[i]);
                    continue;
                }
                builder->add(texts[i]);
                const size_t pieces = builder->piecesAdded();
                if (pieces > budget.segmentCap) {
                    // What the lines read so far made, for the whole program: pieces go with the moves.
                    const double share = double(lineCount) / double(first + i + 1);
                    result_.projectedSegments = std::max(pieces, size_t(double(pieces) * share));
                    pastCap = true;
                }
            }
            if (pastCap) break;
        }
        if (current && !cancelled_) {
            if (pastCap) {
                const double rapidRate = result_.toolpath.rapidRate;
                // Past the cap the toolpath is discarded, but its rapidRate is kept.
                result_.toolpath = Toolpath();
                result_.toolpath.rapidRate = rapidRate;
            } else if (builder) {
                builder->finish();
                // The builder path fills only the segment counts, so coarseness stays 1.
                result_.build.count.segments = result_.toolpath.segments.size();
                result_.build.fullDetailSegments = result_.build.count.segments;
            } else {
                result_.build = buildPreviewToolpath(result_.toolpath, fileLines, budget);
            }
            result_.complete = true;
        }
        // Set after the result is written; take joins the thread before reading the result.
        finished_ = true;
        // ended runs on the worker thread, not the caller's.
        if (ended) ended();
    });
}

SentToolpathWork::Result SentToolpathWork::take() {
    // While the worker is still running, this returns an empty Result and leaves the thread alone.
    if (!finished()) return Result();
    thread_.join();
    Result result = std::move(result_);
    // A cancellation that arrived after the work finished still marks the result incomplete.
    if (cancelled_) result.complete = false;
    stop();
    return result;
}

}  // namespace preview
