/*
 * Applies a height map to each job as it is sent. The interface sets the map under the mutex, and
 * prepare copies it for the job, refusing when points are missing, the work offset differs or any
 * line cannot be levelled. prepare also keeps a copy of the leveller as it stands at the first
 * line to be sent. atLine then levels each sent line through that copy. forPreamble works on a
 * further copy, so the job's copy is not moved on. forCheck keeps a separate leveller for the dry
 * run, and plannedRewriting hands out a LevelledLines built on the map set now.
 */
#include "machine/height_map_stage.h"

#include <cmath>

#include "app/i18n.h"

namespace {

// An interlude that only stops the job with its message: for a line the map cannot take after all.
class StopJob : public Interlude {
public:
    explicit StopJob(std::string message) : message_(std::move(message)) {}
    // Each call fails the job with the same message; it has no other outcome.
    InterludeStep next(const InterludeFeedback&) override {
        InterludeStep step;
        step.kind = InterludeStep::Kind::Fail;
        step.failure = message_;
        return step;
    }

private:
    std::string message_;
};

// The lines as the map makes them; it holds the map it follows.
class LevelledLines : public LineRewriter {
public:
    // map_ is declared before leveller_, so it is initialised first and map_.get() already points
    // at the map when leveller_ is built.
    LevelledLines(std::shared_ptr<const HeightMap> map, double pieceLength)
        : map_(std::move(map)), leveller_(map_.get(), pieceLength) {}
    const std::string& rewrite(const std::string& text) override {
        // On failure out_ is the line unchanged; the returned reference stays valid until the next
        // rewrite call replaces out_.
        if (!leveller_.level(text, &out_, problem_, detail_)) out_ = text;
        return out_;
    }

private:
    std::shared_ptr<const HeightMap> map_;
    HeightMapLeveller leveller_;
    std::string out_, problem_, detail_;
};

std::string refusal(const std::string& problem, const std::string& detail, int index) {
    // index is 0-based, so the problem's text gets a 1-based line number: index 4 with detail "d"
    // becomes "5: d".
    return formatMessage(problem.c_str(), std::to_string(index + 1) + ": " + detail);
}

}  // namespace

std::unique_ptr<LineRewriter> levelledLines(std::shared_ptr<const HeightMap> map, double pieceLength) {
    return std::make_unique<LevelledLines>(std::move(map), pieceLength);
}

std::string heightMapOffsetProblem(const HeightMap& map, const std::array<float, 3>& workOffset) {
    for (int axis = 0; axis < 3; ++axis) {
        // Each axis may differ by up to kHeightMapOffsetTolerance (0.005 mm): a map X of 10.000
        // against an offset of 10.004 passes, and 10.006 refuses the map.
        if (std::fabs(map.workOffset[axis] - workOffset[axis]) > kHeightMapOffsetTolerance)
            return tr("height_map.other_offset");
    }
    return {};
}

void HeightMapStage::setMap(std::shared_ptr<const HeightMap> map, double pieceLength) {
    std::lock_guard<std::mutex> lock(mutex_);
    map_ = std::move(map);
    pieceLength_ = pieceLength;
}

std::shared_ptr<const HeightMap> HeightMapStage::map() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return map_;
}

double HeightMapStage::pieceLength() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pieceLength_;
}

std::unique_ptr<LineRewriter> HeightMapStage::plannedRewriting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // No map, or one with points missing, gives null, so the plan shows the lines as written.
    if (!map_ || !map_->complete()) return nullptr;
    return levelledLines(map_, pieceLength_);
}

// Not taken under mutex_: this field belongs to the running job's copies.
void HeightMapStage::noteWorkOffset(const std::array<float, 3>& workOffset) { workOffset_ = workOffset; }

std::string HeightMapStage::prepare(const std::vector<ProgramLine>& lines, const std::map<int, std::string>&,
                                    int firstLine) {
    double pieceLength = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The job works on its own copy, so a setMap during the job does not change the map it
        // follows.
        jobMap_ = map_;
        pieceLength = pieceLength_;
    }
    // Cleared first, so when there is no map or the job is refused, no leveller is left behind
    // from an earlier job.
    job_.reset();
    if (!jobMap_) return {};
    if (!jobMap_->complete()) return tr("height_map.incomplete");
    std::string problem = heightMapOffsetProblem(*jobMap_, workOffset_);
    if (!problem.empty()) return problem;
    // Every line is checked before anything is sent; the job's leveller starts with the modes in force
    // at the first line.
    HeightMapLeveller leveller(jobMap_.get(), pieceLength);
    std::string detail;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        if (i == firstLine) job_ = leveller;
        // A null output only checks the line; the first line that fails refuses the whole job.
        if (!leveller.level(lines[i].text, nullptr, problem, detail)) return refusal(problem, detail, i);
    }
    // A firstLine at or past the end never matched inside the loop, so the copy is taken after
    // every line.
    if (!job_) job_ = leveller;
    return {};
}

StageDecision HeightMapStage::atLine(const std::vector<ProgramLine>&, int index, const std::string& text) {
    StageDecision decision;
    if (!job_) {
        decision.text = text;
        return decision;
    }
    std::string problem, detail;
    if (!job_->level(text, &decision.text, problem, detail)) {
        decision.text = text;
        // The line goes out unchanged, and the interlude then stops the job with the line's number
        // and detail.
        decision.interlude = std::make_unique<StopJob>(refusal(problem, detail, index));
    }
    return decision;
}

void HeightMapStage::forPreamble(std::vector<std::string>& preamble) {
    if (!job_) return;
    // The modes and position the program has at the resumed line: the preamble puts the machine there.
    HeightMapLeveller leveller = *job_;
    std::vector<std::string> levelled;
    std::string out, problem, detail;
    for (const std::string& line : preamble) {
        if (!leveller.level(line, &out, problem, detail)) out = line;
        std::size_t start = 0;
        // One levelled line may hold several lines joined by '\n'; each becomes its own preamble
        // entry, so "a\nb" gives "a" and "b".
        for (std::size_t end = out.find('\n'); end != std::string::npos; end = out.find('\n', start)) {
            levelled.push_back(out.substr(start, end - start));
            start = end + 1;
        }
        levelled.push_back(out.substr(start));
    }
    preamble = std::move(levelled);
}

std::string HeightMapStage::forCheck(const std::vector<ProgramLine>& lines, int index, const std::string& text) {
    std::string problem, detail, out;
    if (index == 0 || index != checkNext_) {
        // A dry run from the top, or not the line after the last one checked: the map set now, and the
        // modes read again from the top.
        check_.reset();
        std::lock_guard<std::mutex> lock(mutex_);
        checkMap_ = map_;
        if (checkMap_ && checkMap_->complete()) check_.emplace(checkMap_.get(), pieceLength_);
        // Replays the lines before index only to set up the modes and position; their output and
        // failures are discarded.
        for (int i = 0; check_ && i < index && i < static_cast<int>(lines.size()); ++i)
            check_->level(lines[i].text, nullptr, problem, detail);
    }
    checkNext_ = index + 1;
    // With no usable map, or when the line fails, the dry run sees the line as written.
    if (!check_ || !check_->level(text, &out, problem, detail)) return text;
    return out;
}
