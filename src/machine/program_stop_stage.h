// Program stops in a job: M0 holds the controller as GRBL does; GRBL ignores M1, so with the optional
// stop switched on this stage sends M1 as M0 and the job holds there too.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "grbl/send_stage.h"

// The line holds M0, or M1 (whether the optional stop counts is the caller's business).
enum class ProgramStopWord { None, Stop, OptionalStop };
ProgramStopWord programStopWordOf(std::string_view line);

class ProgramStopStage : public SendStage {
public:
    void setOptionalStop(bool on) { optionalStop_ = on; }
    bool optionalStop() const { return optionalStop_; }

    std::string prepare(const std::vector<ProgramLine>&, const std::map<int, std::string>&, int) override { return {}; }
    StageDecision atLine(const std::vector<ProgramLine>& lines, int index, const std::string& text) override;
    std::string forCheck(const std::vector<ProgramLine>&, int, const std::string& text) override { return text; }

private:
    std::atomic<bool> optionalStop_{false};
};
