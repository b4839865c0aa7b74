// The send-time stage that makes a program fit the controller it runs on: lines converted as the
// compatibility check lists them (drilling cycles as moves, G43 Hn as G43.1, path control and output
// M-codes left out, full circles given their end), the file untouched. A job with lines that cannot be
// converted is refused, unless the operator chose to start anyway: it then halts safely before the
// first of them.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gcode/compatibility_report.h"
#include "gcode/program_conversion.h"
#include "grbl/send_stage.h"

class ConversionStage : public SendStage {
public:
    // The conversions jobs take from the next start on (the interface switches them).
    void setOptions(const ConversionOptions& options);
    ConversionOptions options() const;
    // Where G43 Hn finds a tool's measured length offset (called with the client's lock held).
    void setToolOffsets(ToolOffsetLookup offsets);
    // The next start goes ahead although lines would be refused; the job halts before the first. A
    // start takes the choice; switching it off undoes one not taken (a start refused for another reason).
    void startAnyway(bool on) {
        std::lock_guard<std::mutex> lock(mutex_);
        startAnyway_ = on;
    }

    // The program's check, made for the controller in use: jobs convert for that controller.
    void noteCompatibility(const CompatibilityReport& report) override;
    std::string prepare(const std::vector<ProgramLine>& lines, const std::map<int, std::string>& toolDescriptions,
                        int firstLine) override;
    StageDecision atLine(const std::vector<ProgramLine>& lines, int index, const std::string& text) override;
    std::string forCheck(const std::vector<ProgramLine>& lines, int index, const std::string& text) override;
    std::unique_ptr<LineRewriter> plannedRewriting() const override;

private:
    ProgramConverter converterFor(const std::vector<ProgramLine>& lines, int upTo) const;

    mutable std::mutex mutex_;  // guards what the interface sets
    ConversionOptions options_;
    ControllerDialect dialect_;
    ToolOffsetLookup offsets_;
    bool programConverts_ = false;  // the program loaded has lines the conversions in force rewrite
    bool startAnyway_ = false;

    // The running job's (the client's lock held).
    std::optional<ProgramConverter> job_;
    uint32_t warned_ = 0;  // kinds already named in the console this job
    std::optional<ProgramConverter> check_;
    int checkNext_ = 0;
};

// What a kind of finding is and what is done with it, translated.
std::string findingText(Finding finding);
// "3 lines will be refused; the job cannot run past file line 12 (G41).", or empty when none will be.
std::string refusedLinesText(const CompatibilityReport& report, const ConversionOptions& options);
