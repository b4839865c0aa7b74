// The send-time stage for tool changes: a job line with M6 is never sent as it stands (GRBL answers
// error:20); the stage drops the word and, under every strategy but Ignore, runs a tool change
// before the line: stop, lift, the strategy's moves and probes, the operator, then the modal state.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "grbl/send_stage.h"
#include "machine/tool_change_settings.h"

// What the fixed sensor has measured in this session: the reference tool's contact and each tool's
// length offset. Read and written with the client's state lock held.
struct MeasuredTools {
    std::optional<double> referenceZ;   // machine Z of the first tool's contact
    std::map<int, double> offsets;      // tool number -> the offset put in force for it (mm)
};

class ToolChangeStage : public SendStage {
public:
    // The settings a job takes when it starts (the interface changes them between jobs).
    void setSettings(const ToolChangeSettings& settings);
    ToolChangeSettings settings() const;
    // The Z probe's plate thickness, for the re-zero.
    void setPlateThickness(double millimetres);
    // The tool length offset measured for a tool in this session, if any (lock held).
    std::optional<double> measuredOffset(int tool) const;

    std::string prepare(const std::vector<ProgramLine>& lines, const std::map<int, std::string>& toolDescriptions,
                        int firstLine) override;
    StageDecision atLine(const std::vector<ProgramLine>& lines, int index, const std::string& text) override;
    std::string forCheck(const std::vector<ProgramLine>& lines, int index, const std::string& text) override;
    // After a change the fixed sensor measured, the resume puts that tool's offset back in force.
    void forResume(const std::vector<ProgramLine>& lines, int lineIndex, ResumeOptions& options) const override;

private:
    mutable std::mutex mutex_;  // guards the settings, thickness and descriptions set from the interface
    ToolChangeSettings settings_;
    double plateThickness_ = 10;

    // The running job's copies (lock held).
    ToolChangeSettings job_;
    double jobPlateThickness_ = 10;
    std::map<int, std::string> jobDescriptions_;
    std::optional<int> selectedTool_;   // the last T word passed
    std::optional<int> toolInSpindle_;  // the tool the last change of this job put in
    std::string selectedComment_;
    std::shared_ptr<MeasuredTools> measured_ = std::make_shared<MeasuredTools>();
};
