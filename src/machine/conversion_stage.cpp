/*
 * Applies ProgramConverter to the lines a job sends. The interface sets the options, tool offsets
 * and dialect under mutex_. prepare builds job_, replayed up to the first line, and scans ahead
 * for lines it would refuse. atLine runs each sent line through job_: a refused line becomes a
 * RefusedLineHalt interlude, and a kind that leaves words out is named once per job. forCheck
 * keeps a separate check_ converter for the dry run, and plannedRewriting hands out a
 * ConvertedLines. Converters carry state from line to line, so converterFor replays the earlier
 * lines to rebuild it.
 */
#include "machine/conversion_stage.h"

#include <utility>

#include "app/i18n.h"

namespace {

// The translated text of `key` with each "%s" filled from `arguments` in turn.
std::string fillIn(const char* key, std::initializer_list<std::string> arguments) {
    // Searching resumes after each inserted argument, so a "%s" inside an argument stays as it is.
    // Arguments beyond the last "%s" are ignored, and any "%s" left unfilled stays in the text.
    std::string text = tr(key);
    std::size_t at = 0;
    for (const std::string& argument : arguments) {
        at = text.find("%s", at);
        if (at == std::string::npos) break;
        text.replace(at, 2, argument);
        at += argument.size();
    }
    return text;
}

// This array is indexed by int(Finding), so its order must follow the enum's.
const char* const kFindingKeys[kFindingCount] = {
    "compat.kind_canned_cycle", "compat.kind_tool_length", "compat.kind_path_control", "compat.kind_full_circle",
    "compat.kind_output_mcode", "compat.kind_mist", "compat.kind_cutter_comp", "compat.kind_subroutine",
    "compat.kind_parameter", "compat.kind_expression", "compat.kind_spline", "compat.kind_unknown_g",
    "compat.kind_unknown_m", "compat.kind_cycle_not", "compat.kind_arc_not",
};

// Stops a job before a line the controller would refuse: spindle and coolant off, answered, then the halt.
class RefusedLineHalt : public Interlude {
public:
    explicit RefusedLineHalt(std::string reason) : reason_(std::move(reason)) {}
    // The feedback is ignored: the first call sends M5 and M9, and every later call fails with the
    // reason.
    InterludeStep next(const InterludeFeedback&) override {
        if (!stopped_) {
            stopped_ = true;
            return InterludeStep::send({"M5", "M9"});
        }
        InterludeStep step;
        step.kind = InterludeStep::Kind::Fail;
        step.failure = reason_;
        return step;
    }

private:
    std::string reason_;
    bool stopped_ = false;
};

// The lines as a job sends them with these conversions (refused lines as written).
class ConvertedLines : public LineRewriter {
public:
    ConvertedLines(const ControllerDialect& dialect, const ConversionOptions& options, ToolOffsetLookup offsets)
        : converter_(dialect, options) {
        converter_.setToolOffsets(std::move(offsets));
    }
    // The returned reference is either the caller's own text or sent_, which the next call
    // overwrites.
    const std::string& rewrite(const std::string& text) override {
        LineVerdict verdict = converter_.next(text);
        if (!verdict.rewritten) return text;
        sent_ = std::move(verdict.text);
        return sent_;
    }

private:
    ProgramConverter converter_;
    std::string sent_;
};

}  // namespace

std::string findingText(Finding finding) { return tr(kFindingKeys[int(finding)]); }

std::string refusedLinesText(const CompatibilityReport& report, const ConversionOptions& options) {
    const FindingEntry* first = report.firstRefused(options);
    if (!first) return {};
    return fillIn("compat.preflight_refused", {std::to_string(report.refusedLineCount(options)),
                                               std::to_string(first->fileLine), first->detail});
}

void ConversionStage::setOptions(const ConversionOptions& options) {
    std::lock_guard<std::mutex> lock(mutex_);
    options_ = options;
}

ConversionOptions ConversionStage::options() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return options_;
}

void ConversionStage::setToolOffsets(ToolOffsetLookup offsets) {
    std::lock_guard<std::mutex> lock(mutex_);
    offsets_ = std::move(offsets);
}

void ConversionStage::noteCompatibility(const CompatibilityReport& report) {
    std::lock_guard<std::mutex> lock(mutex_);
    dialect_ = report.dialect;
    // programConverts_ follows the options in force when the report arrives; a later setOptions
    // does not recompute it.
    programConverts_ = !report.conversionsInForce(options_).empty();
}

// Verdicts are discarded during the replay; only the converter's state up to upTo matters. A
// negative upTo replays nothing.
ProgramConverter ConversionStage::converterFor(const std::vector<ProgramLine>& lines, int upTo) const {
    ProgramConverter converter(dialect_, options_);
    converter.setToolOffsets(offsets_);
    for (int i = 0; i < upTo && i < static_cast<int>(lines.size()); ++i) converter.next(lines[i].text);
    return converter;
}

std::string ConversionStage::prepare(const std::vector<ProgramLine>& lines, const std::map<int, std::string>&,
                                     int firstLine) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Every prepare consumes the flag, whether or not lines would be refused.
    const bool anyway = std::exchange(startAnyway_, false);
    warned_ = 0;
    // job_ is set even when this call returns a refusal message.
    job_ = converterFor(lines, firstLine);
    check_.reset();
    // The rest of the program as the job will read it: the first line it would have to refuse.
    ProgramConverter ahead = *job_;
    int refused = 0;
    int first = -1;
    std::string detail;
    for (int i = std::max(firstLine, 0); i < static_cast<int>(lines.size()); ++i) {
        const LineVerdict verdict = ahead.next(lines[i].text);
        if (!verdict.refused) continue;
        if (refused++ == 0) {
            first = i;
            detail = verdict.detail;
        }
    }
    // For example, 3 refused lines, the first with file number 42, fill the message with "3", "42"
    // and that line's detail.
    if (refused == 0 || anyway) return {};
    return fillIn("compat.start_refused",
                  {std::to_string(refused), std::to_string(lines[first].number), detail});
}

StageDecision ConversionStage::atLine(const std::vector<ProgramLine>& lines, int index, const std::string& text) {
    StageDecision decision;
    decision.text = text;
    // Without a prepared job, every line passes unchanged.
    if (!job_) return decision;
    LineVerdict verdict = job_->next(text);
    const std::string fileLine = std::to_string(lines[index].number);
    if (verdict.refused) {
        decision.interlude = std::make_unique<RefusedLineHalt>(fillIn("compat.halted_at", {fileLine, verdict.detail}));
        return decision;
    }
    if (!verdict.rewritten) return decision;
    decision.text = std::move(verdict.text);
    // Each kind that leaves words out is named once a job, at its first line.
    const uint32_t fresh = verdict.leftOut ? verdict.findings & ~warned_ : 0;
    warned_ |= verdict.findings;
    // A line gets at most one note, for the lowest fresh kind below kConvertibleFindings.
    for (int kind = 0; kind < kConvertibleFindings && fresh; ++kind) {
        if (fresh & findingBit(Finding(kind))) {
            decision.note = fillIn("compat.left_out", {fileLine, verdict.detail, findingText(Finding(kind))});
            break;
        }
    }
    return decision;
}

std::string ConversionStage::forCheck(const std::vector<ProgramLine>& lines, int index, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!check_ || index != checkNext_) check_ = converterFor(lines, index);
    checkNext_ = index + 1;
    LineVerdict verdict = check_->next(text);
    // A refused line goes to the controller as written: the dry run names it too.
    return verdict.rewritten && !verdict.refused ? verdict.text : text;
}

std::unique_ptr<LineRewriter> ConversionStage::plannedRewriting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // A null result means nothing in the loaded program is rewritten.
    if (!programConverts_) return nullptr;
    return std::make_unique<ConvertedLines>(dialect_, options_, offsets_);
}
