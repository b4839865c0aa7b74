/*
 * Runs over a job's lines at send time. prepare copies the settings and refuses a job whose
 * changes lack a required position. atLine strips each M6 and starts a ToolChangeInterlude when a
 * real change is due, forCheck only strips M6, and forResume puts a measured offset back. The last
 * T word and the tool in the spindle live in the stage, while sensor measurements live in the
 * MeasuredTools shared with every interlude.
 */
#include "machine/tool_change_stage.h"

#include <algorithm>

#include "app/i18n.h"
#include "grbl/resume_scan.h"
#include "grbl/tool_change_words.h"
#include "machine/tool_change_interlude.h"

namespace {

// Only lines with an M or a T can change or name a tool; the others are not read for words.
bool mayNameTool(const std::string& text) { return text.find_first_of("MmTt") != std::string::npos; }

std::string toolText(int tool) { return tool >= 0 ? "T" + std::to_string(tool) : "T?"; }

}  // namespace

void ToolChangeStage::setSettings(const ToolChangeSettings& settings) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_ = settings;
}

ToolChangeSettings ToolChangeStage::settings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
}

void ToolChangeStage::setPlateThickness(double millimetres) {
    std::lock_guard<std::mutex> lock(mutex_);
    plateThickness_ = millimetres;
}

std::optional<double> ToolChangeStage::measuredOffset(int tool) const {
    const auto found = measured_->offsets.find(tool);
    if (found == measured_->offsets.end()) return std::nullopt;
    return found->second;
}

std::string ToolChangeStage::prepare(const std::vector<ProgramLine>& lines,
                                     const std::map<int, std::string>& toolDescriptions, int firstLine) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The job runs on these copies, so settings changed from the interface take effect only at
        // the next prepare.
        job_ = settings_;
        jobPlateThickness_ = plateThickness_;
    }
    jobDescriptions_ = toolDescriptions;
    bool changes = false;
    // Only lines from firstLine on are searched, so a job with no M6 there may start with
    // positions missing.
    for (std::size_t i = static_cast<std::size_t>(std::max(firstLine, 0)); i < lines.size() && !changes; ++i) {
        changes = mayNameTool(lines[i].text) && hasToolChangeWord(lines[i].text);
    }
    if (changes && job_.strategy != ToolChangeStrategy::Ignore) {
        std::string missing = missingToolChangeSetting(job_);
        if (!missing.empty()) return missing;
    }
    // A job from the top measures its first tool afresh; a resumed one keeps what was measured.
    if (firstLine <= 0) *measured_ = MeasuredTools();
    selectedTool_.reset();
    selectedComment_.clear();
    toolInSpindle_.reset();
    // For a resume, the tool in the spindle and the last T word come from the lines before
    // firstLine.
    if (firstLine > 0) toolInSpindle_ = scanProgramTo(lines, firstLine).toolInSpindle;
    for (int i = 0; i < firstLine && i < static_cast<int>(lines.size()); ++i) {
        if (!mayNameTool(lines[i].text)) continue;
        if (const auto tool = toolWordOf(lines[i].text)) {
            selectedTool_ = tool;
            selectedComment_ = commentOf(lines[i].text);
        }
    }
    return {};
}

StageDecision ToolChangeStage::atLine(const std::vector<ProgramLine>& lines, int index, const std::string& text) {
    StageDecision decision;
    decision.text = text;
    if (!mayNameTool(text)) return decision;
    const std::optional<int> tool = toolWordOf(text);
    // A T word on any line selects the tool, even without M6 on that line.
    if (tool) {
        selectedTool_ = tool;
        selectedComment_ = commentOf(text);
    }
    if (!hasToolChangeWord(text)) return decision;

    decision.text = withoutToolChangeWord(text);
    ToolChangePoint point;
    point.lineIndex = index;
    point.fileLine = lines[index].number;
    point.lineText = lines[index].text;
    point.tool = selectedTool_ ? *selectedTool_ : -1;
    point.toolComment = selectedComment_;
    // Without a comment at the T word, the job's description for that tool number is used.
    if (point.toolComment.empty()) {
        const auto found = jobDescriptions_.find(point.tool);
        if (found != jobDescriptions_.end()) point.toolComment = found->second;
    }
    const std::string where = toolText(point.tool) + " · " + std::to_string(point.fileLine);
    if (job_.strategy == ToolChangeStrategy::Ignore) {
        decision.note = formatMessage("tool_change.log_ignored", where);
        return decision;
    }
    // T0 (no tool) or the tool already in the spindle: nothing to change, nothing to ask.
    if (point.tool == 0 || (toolInSpindle_ && point.tool == *toolInSpindle_)) {
        decision.note = formatMessage("tool_change.log_no_change", where);
        return decision;
    }
    // The spindle tool is recorded as the change starts, so a later M6 for the same tool only logs
    // that nothing changes.
    toolInSpindle_ = point.tool;
    decision.note = formatMessage("tool_change.log_started", where);
    decision.interlude =
        std::make_unique<ToolChangeInterlude>(job_, jobPlateThickness_, std::move(point), measured_);
    return decision;
}

void ToolChangeStage::forResume(const std::vector<ProgramLine>& lines, int lineIndex, ResumeOptions& options) const {
    // An offset already set in the options, or a line out of range, leaves the options as they
    // are.
    if (lineIndex < 0 || lineIndex >= static_cast<int>(lines.size()) || options.toolLengthOffset) return;
    const std::optional<int> tool = scanProgramTo(lines, lineIndex).toolInSpindle;
    if (!tool) return;
    // Only a tool that the fixed sensor measured this session has an offset; any other tool gets
    // none here.
    if (const std::optional<double> offset = measuredOffset(*tool)) {
        options.toolLengthOffset = offset;
        options.tool = *tool;
    }
}

std::string ToolChangeStage::forCheck(const std::vector<ProgramLine>&, int, const std::string& text) {
    if (!mayNameTool(text) || !hasToolChangeWord(text)) return text;
    return withoutToolChangeWord(text);
}
