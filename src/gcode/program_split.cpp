/*
 * Splits a program text into line records on two threads while the time estimate follows the
 * split. The text is cut into pieces of about 1 MiB ending at a newline, and the kept lines of
 * each are counted first, so every piece knows the index of its first record and the vector can be
 * sized before any record is written. SharedSplit hands pieces out through an atomic counter and
 * marks each done; the calling thread splits pieces as they come, while estimatePieces walks them
 * in order, splitting untaken ones while it waits. A cancel or a failure on either thread goes
 * through SharedSplit::stop.
 */
#include "gcode/program_split.h"

#include "gcode/huge_pages.h"
#include "gcode/kept_lines.h"
#include "gcode/time_estimate.h"

#include <algorithm>
#include <cstdint>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr size_t kPieceBytes = size_t(1) << 20;          // of text per piece, cut at a line end
constexpr size_t kSecondThreadBytes = size_t(1) << 20;   // below this a second thread costs more than it saves

// A run of whole lines of the text and where its kept lines go.
struct Piece {
    std::string_view text;
    size_t firstLine = 0;
    size_t lineCount = 0;
    int32_t firstFileLine = 1;  // the file's number of the piece's first line
};

// A piece ends just after the first newline at or past begin + 1 MiB; the search starts at the
// byte before that mark, so a newline on it ends the piece exactly there. With no newline left,
// the piece runs to the end of the text.
std::vector<Piece> piecesOf(std::string_view text) {
    std::vector<Piece> pieces;
    size_t lines = 0;
    int64_t fileLines = 1;
    for (size_t begin = 0; begin < text.size();) {
        size_t end = std::min(text.size(), begin + kPieceBytes);
        if (end < text.size()) {
            const size_t newline = text.find('\n', end - 1);
            end = newline == std::string_view::npos ? text.size() : newline + 1;
        }
        Piece piece{text.substr(begin, end - begin), lines, 0, int32_t(std::min<int64_t>(fileLines, INT32_MAX))};
        // Counted with blank and comment lines skipped, the same flags splitNext passes, so each
        // count matches the records that piece makes.
        forEachKeptLine(piece.text, true, true, [&](const char*, const char*) { ++piece.lineCount; });
        fileLines += int64_t(std::count(piece.text.begin(), piece.text.end(), '\n'));
        lines += piece.lineCount;
        pieces.push_back(piece);
        begin = end;
    }
    return pieces;
}

// The pieces, which thread splits which, and which are done.
class SharedSplit {
public:
    // pieces_ is declared before done_, so pieces_.size() in the initializer reads the moved-in
    // vector; every done flag then starts false.
    SharedSplit(std::vector<Piece> pieces, ProgramLine* lines)
        : pieces_(std::move(pieces)), done_(new std::atomic<bool>[pieces_.size()]), lines_(lines) {
        for (size_t i = 0; i < pieces_.size(); ++i) done_[i] = false;
    }

    const std::vector<Piece>& pieces() const { return pieces_; }
    size_t piecesDone() const { return piecesDone_.load(std::memory_order_relaxed); }
    bool stopped() const { return stop_.load(std::memory_order_relaxed); }
    // Wakes all waiters under the mutex; a wait in awaitPiece still ends only when its piece is
    // marked done, which happens to every taken piece.
    void stop() {
        stop_ = true;
        std::lock_guard<std::mutex> lock(mutex_);
        changed_.notify_all();
    }

    // Splits the next piece nobody has taken; false when none is left. A piece is marked done even when
    // its split fails (the split is then stopped), so that nobody waits for it.
    bool splitNext() {
        // Each index goes to exactly one caller; the counter may run past the piece count, which
        // just means nothing is left.
        const size_t index = nextPiece_.fetch_add(1);
        if (index >= pieces_.size()) return false;
        std::exception_ptr failure;
        // After a stop, a taken piece is skipped but is still marked done below.
        if (!stopped()) {
            try {
                const Piece& piece = pieces_[index];
                size_t line = piece.firstLine;
                forEachNumberedLine(piece.text, true, true, piece.firstFileLine,
                                    [&](const char* begin, const char* end, int32_t fileLine) {
                    // Pieces write disjoint index ranges of storage sized beforehand, so the
                    // records need no lock.
                    ProgramLine& programLine = lines_[line++];
                    programLine.number = fileLine;
                    assignProgramLineText(programLine, begin, end);
                });
            } catch (...) {
                failure = std::current_exception();
                stop_ = true;
            }
        }
        {
            // Marking done under the mutex keeps a waiter from checking its predicate, missing
            // this store and then sleeping through the notify.
            std::lock_guard<std::mutex> lock(mutex_);
            done_[index].store(true, std::memory_order_release);
            piecesDone_.fetch_add(1, std::memory_order_relaxed);
        }
        changed_.notify_all();
        // The failure leaves only after the piece is marked done and stop is set, so no thread
        // waits on that piece forever.
        if (failure) std::rethrow_exception(failure);
        return true;
    }

    // Returns once piece `index` is split, splitting others meanwhile.
    void awaitPiece(size_t index) {
        // A waiting thread first helps with untaken pieces; when none is left, the piece it needs
        // is being split elsewhere, and it blocks until that piece is marked done.
        while (!done_[index].load(std::memory_order_acquire)) {
            if (splitNext()) continue;
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return done_[index].load(std::memory_order_acquire); });
        }
    }
    void awaitAll() {
        for (size_t i = 0; i < pieces_.size(); ++i) awaitPiece(i);
    }

private:
    std::vector<Piece> pieces_;
    std::unique_ptr<std::atomic<bool>[]> done_;
    ProgramLine* lines_;
    std::atomic<size_t> nextPiece_{0};
    std::atomic<size_t> piecesDone_{0};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
};

// Estimates the lines piece by piece as they are split; reports progress and looks for a cancel
// after each piece.
double estimatePieces(SharedSplit& split, std::vector<ProgramLine>& lines, const MotionSettings& settings,
                      LoadControl* control, double progressFrom, double splitShare) {
    // Text made only of blank and comment lines still has pieces; they are awaited so that the
    // split is over when this returns.
    if (lines.empty()) {
        split.awaitAll();
        return 0;
    }
    // Times go straight into each record's cumulativeSeconds, one ProgramLine apart, so lines must
    // already have its final size.
    TimeEstimator estimator(settings, AnswerSlots{&lines.front().cumulativeSeconds, sizeof(ProgramLine)});
    const double estimateShare = 1 - progressFrom - splitShare;
    const double pieceCount = double(split.pieces().size()), lineCount = double(lines.size());
    for (const Piece& piece : split.pieces()) {
        split.awaitPiece(size_t(&piece - split.pieces().data()));
        if (control) {
            control->report(progressFrom + splitShare * double(split.piecesDone()) / pieceCount +
                            estimateShare * double(piece.firstLine) / lineCount);
            if (control->cancelled()) split.stop();
        }
        // A cancel and a failed split both give 0; the caller tells them apart by the exception.
        if (split.stopped()) return 0;
        for (size_t i = piece.firstLine; i < piece.firstLine + piece.lineCount; ++i) estimator.addLine(lines[i].text);
    }
    return estimator.finish();
}

}  // namespace

SplitAndEstimate splitAndEstimate(std::string_view text, const MotionSettings& settings,
                                  std::vector<ProgramLine>& lines, const std::function<void()>& afterSplit,
                                  LoadControl* control, double progressFrom, double splitShare) {
    text = withoutByteOrderMark(text);
    SplitAndEstimate result;
    std::vector<Piece> pieces = piecesOf(text);
    // The last piece's first index plus its count is the total number of kept lines.
    const size_t lineCount = pieces.empty() ? 0 : pieces.back().firstLine + pieces.back().lineCount;
    lines.reserve(lineCount);
    adviseHugePages(lines.data(), lineCount * sizeof(ProgramLine));

    // The line records are made here; their upper half has its memory mapped on the other thread
    // meanwhile, where one is to be had.
    std::mutex mutex;
    std::condition_variable madeChanged;
    bool made = false;
    // Taken after reserve; the resize below stays within that capacity, so this pointer remains
    // the vector's storage.
    ProgramLine* const storage = lines.data();
    SharedSplit split(std::move(pieces), storage);
    double total = 0;
    std::exception_ptr estimateFailure;
    std::thread estimating;
    // Below 1 MiB, or when no thread can be started, everything runs in turn on this thread.
    if (text.size() >= kSecondThreadBytes) {
        try {
            estimating = std::thread([&] {
                const size_t half = lineCount / 2;
                populatePages(storage + half, (lineCount - half) * sizeof(ProgramLine));
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    // The estimate reads lines.size() and writes into the records, so it must not
                    // start before the resize below.
                    madeChanged.wait(lock, [&] { return made; });
                }
                try {
                    total = estimatePieces(split, lines, settings, control, progressFrom, splitShare);
                } catch (...) {
                    estimateFailure = std::current_exception();
                    // Stopping lets the calling thread leave its split loop and its waits soon.
                    split.stop();
                }
            });
        } catch (const std::system_error&) {
            // no thread to be had: one after the other on this one
        }
    }
    // Must run on every path, the failing resize included, or the thread waits for made forever
    // and the join below never returns.
    auto letEstimateGo = [&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            made = true;
        }
        madeChanged.notify_all();
    };

    std::exception_ptr failure;
    try {
        try {
            lines.resize(lineCount);
        } catch (...) {
            split.stop();
            letEstimateGo();
            throw;
        }
        letEstimateGo();
        // This thread looks for a cancel after each piece it splits; the estimate thread looks
        // after each piece it estimates.
        while (!split.stopped() && split.splitNext()) {
            if (control && control->cancelled()) split.stop();
        }
        // Pieces the estimate thread took may still be in progress.
        split.awaitAll();
        ExtentScan extent;
        // Scanned over the whole text on this thread after the split, even when stopped; the
        // extent needs no record.
        forEachKeptLine(text, true, true, [&](const char* begin, const char* end) { extent.scan(begin, end); });
        result.bounds = extent.bounds;
        if (!split.stopped() && afterSplit) afterSplit();
        // Without a second thread, the estimate runs only now, after afterSplit.
        if (!estimating.joinable() && !split.stopped()) total = estimatePieces(split, lines, settings, control, progressFrom, splitShare);
    } catch (...) {
        failure = std::current_exception();
        // Stop so that the estimate thread ends soon, then join it, since its lambda uses this
        // frame's locals.
        split.stop();
    }
    if (estimating.joinable()) estimating.join();
    if (failure) std::rethrow_exception(failure);
    // A failure on this thread wins over one on the estimate thread.
    if (estimateFailure) std::rethrow_exception(estimateFailure);
    result.totalSeconds = total;
    // Failures were rethrown above, so a stop seen here came from a cancel.
    result.cancelled = split.stopped();
    return result;
}
