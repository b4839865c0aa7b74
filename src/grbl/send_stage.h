// Send-time stages: units that see each program line of a job before it is sent, may rewrite it, and
// may stop the stream before it for an interlude of their own while the machine rests.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gcode/compatibility_report.h"
#include "gcode/program_line.h"
#include "grbl/probe_report.h"
#include "grbl/resume_plan.h"

// What an interlude asks of the operator while it waits: the program line it stopped before and, for
// a tool change, the tool to put in. The client only carries it to the interface.
struct OperatorPrompt {
    int lineIndex = -1;      // 0-based program line the job stopped before
    int fileLine = -1;       // that line's number in the file
    std::string lineText;    // that line as the program has it
    int tool = -1;           // the tool to put in; -1 when the program never named one
    std::string toolComment; // what the program says about that tool ("D=0.8 CR=0. - drill"), or empty
    bool rezeroAfter = false;  // a Z probe on the touch plate follows the operator's Continue
};

// What the client tells an interlude each time it asks for the next step: the machine at rest after
// everything sent so far was answered "ok". Positions are in millimetres whatever unit the controller
// reports in.
struct InterludeFeedback {
    std::array<float, 3> machinePos{};
    std::array<float, 3> workOffset{};          // as the last status report gave it (offsets in force)
    std::optional<ProbeContact> probe;          // the last probe of the step just done, if it had one
    bool operatorContinued = false;             // the step just done was the operator's
    const std::vector<ProgramLine>* lines = nullptr;  // the program (read only, for the modal state)
};

struct InterludeStep {
    enum class Kind { Send, AwaitOperator, Done, Fail };
    Kind kind = Kind::Done;
    std::vector<std::string> lines;  // Send: command lines, without line feeds
    OperatorPrompt prompt;           // AwaitOperator
    std::string failure;             // Fail: the console line (translated)

    static InterludeStep send(std::vector<std::string> lines) {
        InterludeStep step;
        step.kind = Kind::Send;
        step.lines = std::move(lines);
        return step;
    }
};

// A series of steps run between two program lines. The client asks for the first step once every
// line before is answered and a status report shows the machine Idle, and for each next one after
// the step's lines are all answered "ok" and the machine is Idle again (or the operator continued).
// An error answer, an alarm, a reset or a lost connection ends it: the job is then halted.
class Interlude {
public:
    virtual ~Interlude() = default;
    virtual InterludeStep next(const InterludeFeedback& feedback) = 0;
};

// What a stage makes of one program line.
struct StageDecision {
    std::string text;                     // what to send for the line (the line itself, or rewritten); a
                                          // stage that makes several lines of it joins them with "\n"
    std::unique_ptr<Interlude> interlude; // run before the line when set
    std::string note;                     // a console line about it, or empty
};

// Rewrites a program's lines in order from its first as a stage will send them in a job, without its
// checks and interludes: for the time estimate and the 3D view.
class LineRewriter {
public:
    virtual ~LineRewriter() = default;
    // What the stage sends for the program's next line; several lines joined with "\n".
    virtual const std::string& rewrite(const std::string& text) = 0;
};

class SendStage {
public:
    virtual ~SendStage() = default;
    // A program was installed, or checked again for another controller: what its check found.
    virtual void noteCompatibility(const CompatibilityReport& /*report*/) {}
    // Just before `prepare`: the work offset in force, as the last status report gave it.
    virtual void noteWorkOffset(const std::array<float, 3>& /*workOffset*/) {}
    // A job is about to start (or resume) at `firstLine`. Empty: it may; otherwise the text says why
    // not (translated), and nothing is sent.
    // `toolDescriptions` are the program's tool comment lines by tool number.
    virtual std::string prepare(const std::vector<ProgramLine>& lines,
                                const std::map<int, std::string>& toolDescriptions, int firstLine) = 0;
    // What to do for line `index`; `text` is what earlier stages made of it.
    virtual StageDecision atLine(const std::vector<ProgramLine>& lines, int index, const std::string& text) = 0;
    // The line as a dry run should check it (the rewriting without any interlude).
    virtual std::string forCheck(const std::vector<ProgramLine>& lines, int index, const std::string& text) = 0;
    // A resume from `lineIndex` is being planned: the stage may add what it knows (a measured tool
    // length offset) to the options.
    virtual void forResume(const std::vector<ProgramLine>&, int /*lineIndex*/, ResumeOptions&) const {}
    // After `prepare` for a resume: the preamble sent before the first line, which the stage may
    // rewrite as it rewrites program lines (one entry per line sent).
    virtual void forPreamble(std::vector<std::string>& /*preamble*/) {}
    // How the next job's lines will be rewritten, from the program's first line; null when the stage
    // sends them as they are. Any thread.
    virtual std::unique_ptr<LineRewriter> plannedRewriting() const { return nullptr; }
};
