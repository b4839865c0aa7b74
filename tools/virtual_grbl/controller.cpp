/*
 * Simulates a GRBL-style CNC controller over a byte stream, driven by a host that calls receive()
 * with incoming bytes, advance() with elapsed time and takeOutput() for the replies. Real-time
 * bytes act at once. All other bytes pass through a bounded receive buffer and are assembled into
 * lines. Each line is parsed and turned into a queue of Steps that runLine logic feeds to the
 * motion planner, and "Sync" steps make non-motion actions wait until the planner has drained.
 * Only one line is in progress at a time, and its "ok" or "error" reply is written only after
 * every one of its steps has completed. Hooks such as dropLineByte, failLine, raiseAlarm,
 * setToolLengths and setProbePlate inject faults and machine conditions into the same state.
 */
#include "controller.h"

#include "grbl_codes.h"
#include "number_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vgrbl {

namespace {

constexpr double kMmPerInch = 25.4;
// Used by cycleStart when leaving the door state: the restore waits for the longer of these two
// delays for whatever was running.
constexpr double kDoorSpindleDelay = 4.0;  // seconds to spin the spindle up again after the door
constexpr double kDoorCoolantDelay = 1.0;
// Tolerance for deadline comparisons, so that a deadline reached by summing time chunks still
// counts as passed despite floating-point rounding.
constexpr double kTimeEpsilon = 1e-9;

// Feed and spindle overrides stay within 10–200 %; e.g. 200 + 10 stays 200. The rapid override is
// never clamped because it is only ever set to 100, 50 or 25.
int clampPercent(int value) { return std::clamp(value, 10, 200); }

std::string answer(int status) { return status == status::kOk ? "ok" : "error:" + std::to_string(status); }

}  // namespace

// The build options and probe surface are set before powerUp, because powerUp resets the parser
// and motion, and the reset should see them.
Controller::Controller(Settings settings, std::optional<double> plateTopZ, BuildOptions options)
    : settings_(std::move(settings)), buildOptions_(options), plateTopZ_(plateTopZ) {
    parser_.setBuildOptions(buildOptions_);
    motion_.setProbeSurface(plateTopZ_);
    powerUp();
}

void Controller::powerUp() {
    motion_.abort();
    motion_.setPosition(Vec3{});
    probePosition_ = Vec3{};
    probeSucceeded_ = false;
    // Setting $22 is the same flag that gates $H, and here it decides whether power-up starts
    // locked in Alarm.
    reinitialize(settings_.flag(22));
}

// What GRBL does after every reset: clear the buffers, the modes and the overrides, print the
// welcome line, and either lock in Alarm or run the startup lines.
void Controller::reinitialize(bool alarmLock) {
    motion_.abort();
    // Snaps the position to whole steps; e.g. with 80 steps/mm, 1.003 mm becomes round(80.24)/80 =
    // 1.000 mm.
    motion_.setPosition(quantized(motion_.position()));
    steps_.clear();
    lineActive_ = false;
    resetAfterAnswer_ = false;
    sleepAfterAnswer_ = false;
    dwellUntil_.reset();
    idleUntil_.reset();
    doorRestoreUntil_.reset();
    rx_.clear();
    rxDropping_ = false;
    line_.clear();
    inParenComment_ = inSemicolonComment_ = lineOverflow_ = false;
    internalLines_.clear();
    critical_ = false;
    feedOverride_ = rapidOverride_ = spindleOverride_ = 100;
    motion_.setOverrides(100, 100);
    spindleMode_ = SpindleMode::Off;
    spindleSpeed_ = 0;
    coolant_ = Coolant();
    spindleStopOverride_ = false;
    // A zero counter makes the next status report include the WCO and Ov fields.
    wcoCounter_ = ovrCounter_ = 0;
    parser_.reset(stored_, motion_.position());
    write("\r\n" + firmware_.welcome + "\r\n");
    if (alarmLock) {
        state_ = State::Alarm;
        message("'$H'|'$X' to unlock");
    } else {
        state_ = State::Idle;
        queueStartupLines();
    }
}

void Controller::softReset() {
    // A reset during motion loses position, so it raises an alarm and locks. Hold and Door count
    // as moving only while still decelerating.
    const bool moving = state_ == State::Run || state_ == State::Jog || state_ == State::Home ||
                        ((state_ == State::Hold || state_ == State::Door) && !motion_.atRest());
    // A reset never leaves Alarm or Sleep by itself; those states stay locked across it.
    bool lock = state_ == State::Alarm || state_ == State::Sleep;
    if (moving) {
        write("ALARM:" + std::to_string(state_ == State::Home ? alarm::kHomingFailReset : alarm::kAbortCycle) +
              "\r\n");
        lock = true;
    }
    reinitialize(lock);
}

Vec3 Controller::quantized(const Vec3& position) const {
    const Vec3 steps = settings_.stepsPerMm();
    Vec3 out = position;
    for (int i = 0; i < kAxisCount; ++i) {
        // An axis with no positive steps/mm setting keeps its exact value.
        if (steps[i] > 0) out[i] = std::round(position[i] * steps[i]) / steps[i];
    }
    return out;
}

void Controller::receive(std::string_view bytes) {
    for (const char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        // These bytes never enter the receive buffer or a line. They act immediately, even in the
        // middle of a line, and fill no buffer space.
        if (byte == 0x18 || byte == '?' || byte == '~' || byte == '!' || byte >= 0x80) {
            record_.addRealtime(byte);
            onRealtime(byte);
            continue;
        }
        record_.addLineByte(ch);
        if (loseArrivingByte(ch)) continue;
        ReceiveCounters& counters = record_.counters();
        // The buffer holds at most receiveBuffer − 1 bytes, e.g. 127 for 128. rxOverflows counts
        // runs of dropped bytes, not single bytes, because rxDropping_ stays set until a byte fits
        // again.
        if (rx_.size() + 1 >= firmware_.receiveBuffer) {
            ++counters.rxBytesDropped;
            if (!rxDropping_) ++counters.rxOverflows;
            rxDropping_ = true;
            continue;
        }
        rxDropping_ = false;
        rx_.push_back(ch);
        counters.rxMaxFill = std::max(counters.rxMaxFill, rx_.size());
    }
    processInput();
}

// Counts the lines as their bytes arrive and says whether this byte is the one to lose.
bool Controller::loseArrivingByte(char c) {
    const long line = linesArrived_ + 1;
    const bool lineFeed = c == '\n';
    bool lose = false;
    const auto drop = dropAt_.find(line);
    if (drop != dropAt_.end()) {
        lose = drop->second == kLineFeed ? lineFeed : drop->second == arrivingColumn_;
        if (lose || lineFeed) dropAt_.erase(drop);  // a position beyond the line's end loses nothing
    }
    if (lineFeed) {
        ++linesArrived_;
        arrivingColumn_ = 0;
    } else {
        ++arrivingColumn_;
    }
    return lose;
}

// k counts lines ahead of those already fully arrived, so k = 1 targets the line currently
// arriving.
void Controller::dropLineByte(long k, long position) { dropAt_[linesArrived_ + k] = position; }

// Hands over everything accumulated in output_ and leaves it empty for the next call.
std::string Controller::takeOutput() {
    std::string out;
    out.swap(output_);
    return out;
}

bool Controller::busy() const {
    if (critical_ || state_ == State::Sleep) return false;  // nothing is served until a reset
    // Any pending timer counts as work, even with the planner and buffers empty.
    return !motion_.empty() || lineActive_ || !rx_.empty() || !internalLines_.empty() || dwellUntil_ ||
           idleUntil_ || doorRestoreUntil_;
}

// ---------------------------------------------------------------------------------------------
// Real-time bytes

void Controller::onRealtime(unsigned char byte) {
    if (byte == 0x18) {
        softReset();
        return;
    }
    if (byte == '?') {
        write(statusReport());
        return;
    }
    // Only reset and status queries are served after a critical alarm or in Sleep.
    if (critical_ || state_ == State::Sleep) return;
    switch (byte) {
    case '~': cycleStart(); break;
    case '!': feedHold(); break;
    case 0x84: safetyDoor(); break;
    case 0x85: jogCancel(); break;
    // Each feed or spindle byte adjusts the current value by ±10 or ±1 or sets it to 100. The
    // other two overrides are passed through unchanged.
    case 0x90: changeOverrides(100, rapidOverride_, spindleOverride_); break;
    case 0x91: changeOverrides(feedOverride_ + 10, rapidOverride_, spindleOverride_); break;
    case 0x92: changeOverrides(feedOverride_ - 10, rapidOverride_, spindleOverride_); break;
    case 0x93: changeOverrides(feedOverride_ + 1, rapidOverride_, spindleOverride_); break;
    case 0x94: changeOverrides(feedOverride_ - 1, rapidOverride_, spindleOverride_); break;
    case 0x95: changeOverrides(feedOverride_, 100, spindleOverride_); break;
    case 0x96: changeOverrides(feedOverride_, 50, spindleOverride_); break;
    case 0x97: changeOverrides(feedOverride_, 25, spindleOverride_); break;
    case 0x99: changeOverrides(feedOverride_, rapidOverride_, 100); break;
    case 0x9A: changeOverrides(feedOverride_, rapidOverride_, spindleOverride_ + 10); break;
    case 0x9B: changeOverrides(feedOverride_, rapidOverride_, spindleOverride_ - 10); break;
    case 0x9C: changeOverrides(feedOverride_, rapidOverride_, spindleOverride_ + 1); break;
    case 0x9D: changeOverrides(feedOverride_, rapidOverride_, spindleOverride_ - 1); break;
    case 0x9E:
        // The spindle stop toggle is accepted only once a hold has fully stopped.
        if (state_ == State::Hold && motion_.atRest()) {
            spindleStopOverride_ = !spindleStopOverride_;
            // Forces the Ov and accessory fields into the next status report.
            ovrCounter_ = 0;
        }
        break;
    case 0xA0:
    case 0xA1:
        if (state_ != State::Alarm && state_ != State::Check) {
            if (byte == 0xA0) coolant_.flood = !coolant_.flood;
            else coolant_.mist = !coolant_.mist;
            ovrCounter_ = 0;
        }
        break;
    default: break;  // unknown extended bytes are thrown away
    }
}

void Controller::changeOverrides(int feed, int rapid, int spindle) {
    feed = clampPercent(feed);
    spindle = clampPercent(spindle);
    // A byte that changes nothing, e.g. +10 at 200 %, does not reset ovrCounter_, so no Ov field
    // is forced.
    if (feed == feedOverride_ && rapid == rapidOverride_ && spindle == spindleOverride_) return;
    feedOverride_ = feed;
    rapidOverride_ = rapid;
    spindleOverride_ = spindle;
    motion_.setOverrides(feed, rapid);
    ovrCounter_ = 0;
}

void Controller::feedHold() {
    switch (state_) {
    case State::Run:
    case State::Idle:
        // A hold from Idle is also accepted, so moves queued later wait until cycle start.
        motion_.hold();
        state_ = State::Hold;
        break;
    case State::Jog: jogCancel(); break;
    default: break;
    }
}

void Controller::cycleStart() {
    // Resuming a hold is allowed only after deceleration has finished. Clearing
    // spindleStopOverride_ turns the spindle back on.
    if (state_ == State::Hold && motion_.atRest()) {
        spindleStopOverride_ = false;
        motion_.resume();
        state_ = motion_.empty() ? State::Idle : State::Run;
    } else if (state_ == State::Door && motion_.atRest() && !doorRestoreUntil_) {
        // Worked delays: spindle on with flood gives max(4, 1) = 4 s, coolant alone gives 1 s, and
        // neither gives 0 s, so afterMotion below finishes the restore immediately.
        double delay = 0;
        if (spindleMode_ != SpindleMode::Off) delay = kDoorSpindleDelay;
        if (coolant_.flood || coolant_.mist) delay = std::max(delay, kDoorCoolantDelay);
        doorRestoreUntil_ = now_ + delay;
        afterMotion();
    } else if (state_ == State::Idle && !motion_.empty()) {
        state_ = State::Run;
    }
}

void Controller::safetyDoor() {
    // Opening the door again while already in Door does nothing, so a restore in progress is not
    // restarted.
    if (state_ == State::Alarm || state_ == State::Check || state_ == State::Sleep || state_ == State::Door) return;
    if (state_ == State::Home) {
        write("ALARM:7\r\n");  // homing fail: the door was opened during the cycle
        reinitialize(true);
        return;
    }
    message("Check Door");
    // A jog is cancelled outright instead of held; the state is then Door either way.
    if (state_ == State::Jog) jogCancel();
    else motion_.hold();
    state_ = State::Door;
}

void Controller::jogCancel() {
    if (state_ != State::Jog) return;
    motion_.cancel();
    // A jog line still waiting for room in the planner goes with the rest; it is answered as usual.
    steps_.erase(std::remove_if(steps_.begin(), steps_.end(),
                                [](const Step& s) { return s.kind == Step::Kind::Move; }),
                 steps_.end());
    // Lets afterMotion return Jog to Idle and resync the parser once the cancelled jog has come to
    // rest.
    afterMotion();
}

// ---------------------------------------------------------------------------------------------
// Time

void Controller::advance(double seconds) {
    processInput();
    double remaining = seconds;
    while (remaining > 0) {
        // Each pass is cut at the nearest pending deadline, so dwell, idle-delay and door-restore
        // timers fire at their exact times, not at the end of a long step.
        double chunk = remaining;
        for (const std::optional<double>& until : {dwellUntil_, idleUntil_, doorRestoreUntil_}) {
            if (until && *until > now_) chunk = std::min(chunk, *until - now_);
        }
        const bool wasMoving = !motion_.empty();
        // The kind of the running move is captured before advancing, because it is gone once the
        // planner empties.
        const MoveKind lastKind = wasMoving ? motion_.current()->kind : MoveKind::Feed;
        const double used = motion_.advance(chunk);
        now_ += used;
        remaining -= used;
        const bool stopped = wasMoving && motion_.empty();
        // Motion that ends inside this chunk starts the motor hold delay from the moment it
        // stopped.
        if (stopped) startIdleDelay(lastKind);
        if (idleUntil_ && now_ >= *idleUntil_ - kTimeEpsilon) idleUntil_.reset();
        afterMotion();
        processInput();
        // Ends the loop when a pass uses no time and nothing finished, which would otherwise
        // repeat forever.
        if (used <= 0 && !stopped) break;
    }
}

// When its motors stop, GRBL keeps them powered for $1 milliseconds before it goes on (255: they stay on,
// no wait); homing goes on at once.
void Controller::startIdleDelay(MoveKind lastKind) {
    const double delayMs = settings_.value(1);
    // E.g. $1 = 25 waits 0.025 s. A value of 0 or 255 and up never sets a delay.
    if (lastKind == MoveKind::Homing || delayMs <= 0 || delayMs >= 255) return;
    idleUntil_ = now_ + delayMs / 1000.0;
}

// State changes that follow from the motion: a finished cycle or jog, a finished door restore.
void Controller::afterMotion() {
    // A finished door restore resumes whatever the hold left in the planner.
    if (doorRestoreUntil_ && now_ >= *doorRestoreUntil_ - kTimeEpsilon) {
        doorRestoreUntil_.reset();
        motion_.resume();
        state_ = motion_.empty() ? State::Idle : State::Run;
    }
    // No state changes until the planner is empty and the motor hold delay is over.
    if (!motion_.empty() || idleUntil_) return;
    if (state_ == State::Run) {
        state_ = State::Idle;
    } else if (state_ == State::Jog || state_ == State::Door) {
        if (state_ == State::Jog) state_ = State::Idle;
        // After a jog or a door stop, the real position may differ from what the parser planned,
        // so the parser takes the quantized machine position.
        parser_.syncPosition(quantized(motion_.position()));
    }
}

void Controller::autoCycleStart() {
    if (state_ == State::Idle && !motion_.empty()) state_ = State::Run;
}

// ---------------------------------------------------------------------------------------------
// Lines

void Controller::processInput() {
    // The loop never runs during the motor hold delay, so no new line is taken until it ends.
    while (!critical_ && state_ != State::Sleep && !idleUntil_) {
        if (lineActive_) {
            // The active line is finished before anything else, so lines are answered strictly in
            // order and the next line waits until all steps of this one have run.
            if (!runSteps()) break;
            lineActive_ = false;
            write(answerPrefix_ + answer(lineStatus_) + "\r\n");
            if (resetAfterAnswer_) {
                // Set by $C when leaving Check mode and by $RST. The reset happens only after the
                // "ok" has been written.
                softReset();
            } else if (sleepAfterAnswer_) {
                sleepAfterAnswer_ = false;
                message("Sleeping");
                motion_.abort();
                spindleMode_ = SpindleMode::Off;
                coolant_ = Coolant();
                state_ = State::Sleep;
            }
            continue;
        }
        if (!internalLines_.empty()) {
            const std::string line = internalLines_.front();
            internalLines_.pop_front();
            // Startup lines are answered with their text as a prefix; e.g. stored "G20" answers
            // ">G20:ok".
            executeLine(line, false, ">" + line + ":", false);
            continue;
        }
        if (rx_.empty()) break;
        const char c = rx_.front();
        rx_.pop_front();
        // Returns true at every CR and every LF, so "\r\n" ends a line and then an empty one,
        // which is answered "ok".
        if (!assembleLine(c)) continue;
        const std::string line = line_;
        const bool overflow = lineOverflow_;
        line_.clear();
        inParenComment_ = inSemicolonComment_ = lineOverflow_ = false;
        // The comment and overflow flags are cleared before executing, so the next line starts
        // fresh whatever this one did.
        executeLine(line, overflow, "", true);
    }
    autoCycleStart();
}

// GRBL's line assembly: blanks and comments dropped, letters upper-cased, 79 characters kept.
bool Controller::assembleLine(char c) {
    if (c == '\n' || c == '\r') return true;
    // Once a ';' comment or an overflow has begun, the rest of the line is ignored. A ')' clears
    // only the parenthesis flag.
    if (inParenComment_ || inSemicolonComment_ || lineOverflow_) {
        if (c == ')') inParenComment_ = false;
        return false;
    }
    // Spaces, control characters and '/' are discarded wherever they appear.
    if (c <= ' ' || c == '/') return false;
    if (c == '(') {
        inParenComment_ = true;
    } else if (c == ';') {
        inSemicolonComment_ = true;
    } else if (line_.size() >= kLineBufferSize - 1) {
        lineOverflow_ = true;
    } else {
        line_ += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return false;
}

void Controller::executeLine(const std::string& line, bool overflow, const std::string& answerPrefix,
                             bool fromHost) {
    answerPrefix_ = answerPrefix;
    steps_.clear();
    lineActive_ = true;
    // Injected failures count only host lines, not startup lines. The injected line is not
    // executed at all, and its steps stay empty.
    if (fromHost) {
        ++linesTaken_;
        auto injected = failAt_.find(linesTaken_);
        if (injected != failAt_.end()) {
            lineStatus_ = injected->second;
            failAt_.erase(injected);
            return;
        }
    }
    int result = status::kOk;
    if (overflow) {
        result = status::kOverflow;
    } else if (line.empty()) {
        result = status::kOk;
    } else if (line[0] == '$') {
        result = executeSystemCommand(line);
    } else if (state_ == State::Alarm || state_ == State::Jog) {
        result = status::kSystemGcodeLock;
    } else {
        result = executeGcode(line);
    }
    lineStatus_ = result;
    // A failed line leaves no steps, so nothing it queued runs.
    if (result != status::kOk) steps_.clear();
}

int Controller::executeGcode(const std::string& line) {
    BlockActions actions;
    // Both values are taken before parsing: the offset to detect a WCO change, and the position to
    // undo a probe in Check mode.
    const Vec3 offsetBefore = parser_.workOffset();
    const Vec3 positionBefore = parser_.state().position;
    const int result = parser_.execute(line, settings_, stored_, actions);
    if (result != status::kOk) return result;
    noteWorkOffset(offsetBefore);
    // GRBL keeps the T word only for the block that has it; the spindle keeps its tool until the
    // next one, which goes in once the moves before it are done.
    const std::size_t toolWord = line.find('T');
    if (state_ != State::Check && toolWord != std::string::npos) {
        steps_.emplace_back().kind = Step::Kind::Sync;
        Step& mount = steps_.emplace_back();
        mount.kind = Step::Kind::ToolMount;
        // The tool number is read from the text right after the first 'T'.
        mount.tool = std::atoi(line.c_str() + toolWord + 1);
    }
    if (state_ == State::Check) {
        // Nothing moves or switches; stored offsets are still written, as GRBL writes them.
        if (actions.probe) parser_.syncPosition(positionBefore);
        if (actions.coordWrite) {
            Step write;
            write.kind = Step::Kind::CoordWrite;
            write.coordWrite = *actions.coordWrite;
            steps_.push_back(write);
        }
        if (actions.flow == ProgramFlow::End) {
            Step end;
            end.kind = Step::Kind::ProgramEnd;
            steps_.push_back(end);
        }
        return status::kOk;
    }
    queueActions(actions);
    return status::kOk;
}

void Controller::queueActions(const BlockActions& actions) {
    // Every non-motion action is preceded by a Sync so that it takes effect only after all earlier
    // moves have finished. Moves have no Sync, so consecutive moves stream into the planner.
    const auto push = [this](Step::Kind kind) -> Step& {
        steps_.emplace_back();
        steps_.back().kind = kind;
        return steps_.back();
    };
    for (const SpindleChange& change : actions.spindle) {
        push(Step::Kind::Sync);
        push(Step::Kind::Spindle).spindle = change;
    }
    if (actions.coolant) {
        push(Step::Kind::Sync);
        push(Step::Kind::Coolant).coolant = *actions.coolant;
    }
    if (actions.dwellSeconds) {
        push(Step::Kind::Sync);
        push(Step::Kind::Dwell).seconds = *actions.dwellSeconds;
    }
    // A changed work offset gets only a Sync, so the line's answer waits until motion has stopped.
    if (actions.offsetsChanged) push(Step::Kind::Sync);
    if (actions.coordWrite) {
        push(Step::Kind::Sync);
        push(Step::Kind::CoordWrite).coordWrite = *actions.coordWrite;
    }
    for (const Move& move : actions.moves) push(Step::Kind::Move).move = move;
    if (actions.probe) {
        push(Step::Kind::Sync);
        push(Step::Kind::Probe).probe = *actions.probe;
    }
    if (actions.flow == ProgramFlow::Pause) {
        push(Step::Kind::Sync);
        push(Step::Kind::Pause);
    } else if (actions.flow == ProgramFlow::End) {
        push(Step::Kind::Sync);
        push(Step::Kind::ProgramEnd);
    }
}

bool Controller::runSteps() {
    while (!steps_.empty()) {
        // A step is removed only when it reports done. Otherwise it stays at the front and is
        // retried on the next processInput.
        if (!runStep(steps_.front())) return false;
        // runStep may have cleared steps_ itself, e.g. through a critical alarm, so the queue is
        // checked before popping.
        if (!steps_.empty()) steps_.pop_front();
    }
    return true;
}

bool Controller::runStep(Step& step) {
    switch (step.kind) {
    case Step::Kind::Sync:
        // Starts any queued moves first, otherwise a Sync after moves received in Idle would wait
        // forever.
        autoCycleStart();
        return motion_.empty() && !idleUntil_;
    case Step::Kind::Move: {
        const MoveKind kind = step.move.kind;
        // Jogs are checked against travel when $J is parsed, and homing moves are exempt. Other
        // moves are checked here against soft limits when $20 is set.
        if (kind != MoveKind::Jog && kind != MoveKind::Homing && settings_.flag(20) &&
            outsideTravel(step.move.target)) {
            // Soft limit: come to a controlled stop, then lock until reset.
            if (!motion_.atRest()) {
                if (state_ == State::Run) {
                    motion_.hold();
                    state_ = State::Hold;
                }
                return false;
            }
            alarm(alarm::kSoftLimit, true);
            return false;
        }
        // The move waits for a free planner block. Starting the cycle ensures blocks are consumed.
        if (motion_.full()) {
            autoCycleStart();
            return false;
        }
        motion_.plan(step.move, settings_);
        // A jog started from Idle switches the state to Jog. A jog added while jogging keeps it.
        if (kind == MoveKind::Jog && state_ == State::Idle && !motion_.empty()) state_ = State::Jog;
        return true;
    }
    case Step::Kind::Probe: {
        if (!step.started) {
            step.started = true;
            const bool touching = motion_.probeTouching();
            // A probe toward the surface fails if already touching, and a probe away fails if not
            // touching. The alarm is not critical, so the line is still answered.
            if (touching != step.probe.away) {
                alarm(alarm::kProbeFailInitial, false);
                return true;
            }
            // Discards any contact left from before, so only a contact during this move counts.
            motion_.takeProbeContact();
            motion_.setProbeAway(step.probe.away);
            motion_.plan(step.probe.move, settings_);
            motion_.resume();
            state_ = State::Run;
            return false;
        }
        // Second phase: waits until the probe move has ended, either by contact or at its target.
        if (!motion_.empty()) return false;
        const std::optional<Vec3> contact = motion_.takeProbeContact();
        if (contact) {
            probePosition_ = quantized(*contact);
            probeSucceeded_ = true;
        } else {
            probeSucceeded_ = false;
            if (step.probe.alarmOnFail) alarm(alarm::kProbeFailContact, false);
            else probePosition_ = quantized(motion_.position());
        }
        write("[PRB:" + formatAxes(probePosition_) + ":" + (probeSucceeded_ ? "1" : "0") + "]\r\n");
        parser_.syncPosition(quantized(motion_.position()));
        return true;
    }
    case Step::Kind::Dwell:
        if (!step.started) {
            step.started = true;
            dwellUntil_ = now_ + step.seconds;
        }
        // advance() cuts its time chunks at dwellUntil_, so this normally passes on the exact
        // chunk that reaches it.
        if (now_ < *dwellUntil_ - kTimeEpsilon) return false;
        dwellUntil_.reset();
        return true;
    case Step::Kind::Spindle:
        spindleMode_ = step.spindle.mode;
        spindleSpeed_ = step.spindle.speed;
        return true;
    case Step::Kind::Coolant: coolant_ = step.coolant; return true;
    case Step::Kind::ToolMount:
        mountedTool_ = step.tool;
        mountTool();
        return true;
    case Step::Kind::CoordWrite: {
        const Vec3 before = parser_.workOffset();
        // The stored offset and the parser's active copy are updated together, and a change in the
        // active offset forces WCO into the next report.
        stored_[step.coordWrite.index] = step.coordWrite.values;
        parser_.applyCoordWrite(step.coordWrite);
        noteWorkOffset(before);
        return true;
    }
    case Step::Kind::ProgramEnd:
        parser_.finishProgram(stored_);
        wcoCounter_ = 0;
        if (state_ != State::Check) {
            spindleMode_ = SpindleMode::Off;
            coolant_ = Coolant();
        }
        // Ending a program resets every override to 100 %. A real change forces an Ov field.
        changeOverrides(100, 100, 100);
        message("Pgm End");
        return true;
    case Step::Kind::Pause:
        if (!step.started) {
            step.started = true;
            if (state_ != State::Check) feedHold();
        }
        // The step finishes when a cycle start ends the hold. In Check mode no hold occurs, so it
        // passes at once.
        return state_ != State::Hold;
    case Step::Kind::HomingDone:
        state_ = State::Idle;
        parser_.syncPosition(quantized(motion_.position()));
        // Startup lines run only after homing has finished, not while the machine is still locked.
        queueStartupLines();
        return true;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// "$" commands

int Controller::executeSystemCommand(const std::string& line) {
    if (line.size() == 1) {
        write("[HLP:$$ $# $G $I $N $x=val $Nx=line $J=line $SLP $C $X $H ~ ! ? ctrl-x]\r\n");
        return status::kOk;
    }
    // Setting $13 makes reports use inches; the stored values stay in millimetres.
    const bool inches = settings_.flag(13);
    switch (line[1]) {
    case 'J': {
        // Jogs can be added while jogging, so the planner keeps streaming them.
        if (state_ != State::Idle && state_ != State::Jog) return status::kIdleError;
        if (line.size() < 3 || line[2] != '=') return status::kInvalidStatement;
        const Vec3 before = parser_.state().position;
        Move jog;
        const int result = parser_.executeJog(std::string_view(line).substr(3), settings_, stored_, jog);
        if (result != status::kOk) return result;
        if (settings_.flag(20) && outsideTravel(jog.target)) {
            // executeJog has already moved the parser to the jog target; a rejected jog must not
            // leave it there.
            parser_.syncPosition(before);
            return status::kTravelExceeded;
        }
        steps_.emplace_back();
        steps_.back().kind = Step::Kind::Move;
        steps_.back().move = jog;
        return status::kOk;
    }
    case '$':
    case 'G':
    case 'C':
    case 'X':
        if (line.size() != 2) return status::kInvalidStatement;
        switch (line[1]) {
        case '$':
            // The settings dump is refused while a cycle is running or held; other states may read
            // it.
            if (state_ == State::Run || state_ == State::Hold) return status::kIdleError;
            write(settings_.dump());
            return status::kOk;
        case 'G': write(parser_.modesReport(inches) + "\r\n"); return status::kOk;
        case 'C':
            if (state_ == State::Check) {
                message("Disabled");
                // Check mode is left through a soft reset after the "ok", which clears everything
                // the checked program set.
                resetAfterAnswer_ = true;
                return status::kOk;
            }
            if (state_ != State::Idle) return status::kIdleError;
            state_ = State::Check;
            message("Enabled");
            return status::kOk;
        default:
            // Unlocks only a plain alarm. After a critical alarm, processInput reads no lines, so
            // this cannot be reached until a reset.
            if (state_ == State::Alarm) {
                message("Caution: Unlocked");
                state_ = State::Idle;
            }
            return status::kOk;
        }
    default: break;
    }

    // All commands below are accepted only in Idle or Alarm.
    if (state_ != State::Idle && state_ != State::Alarm) return status::kIdleError;
    switch (line[1]) {
    case '#': {
        if (line.size() != 2) return status::kInvalidStatement;
        // Stored slots 0–5 are reported as G54–G59, followed by the G28 and G30 positions and the
        // G92 offset.
        for (int i = 0; i < 6; ++i) write("[G" + std::to_string(54 + i) + ":" + formatAxes(stored_[i]) + "]\r\n");
        write("[G28:" + formatAxes(stored_[kStoredG28]) + "]\r\n");
        write("[G30:" + formatAxes(stored_[kStoredG30]) + "]\r\n");
        write("[G92:" + formatAxes(parser_.state().coordOffset) + "]\r\n");
        char tlo[48];
        const double offset = parser_.state().toolLengthOffset;
        // The tool length offset uses 4 decimals in inches and 3 in millimetres, like the axes.
        std::snprintf(tlo, sizeof tlo, "[TLO:%.*f]\r\n", inches ? 4 : 3, inches ? offset / kMmPerInch : offset);
        write(tlo);
        write("[PRB:" + formatAxes(probePosition_) + ":" + (probeSucceeded_ ? "1" : "0") + "]\r\n");
        return status::kOk;
    }
    case 'H': {
        if (!settings_.flag(22)) return status::kSettingDisabled;
        if (line.size() != 2) return status::kInvalidStatement;
        // Z first, then X and Y: seek to the switch (machine 0) and pull off by $27.
        state_ = State::Home;
        const double pullOff = settings_.value(27);
        const Vec3 start = motion_.position();
        const auto homingMove = [this](const Vec3& target, double rate) {
            steps_.emplace_back();
            steps_.back().kind = Step::Kind::Move;
            steps_.back().move.kind = MoveKind::Homing;
            steps_.back().move.target = target;
            steps_.back().move.feedMmPerMin = rate;
            steps_.emplace_back();  // each phase ends at rest
            steps_.back().kind = Step::Kind::Sync;
        };
        // With $27 = 1: Z goes to 0 at the $25 rate, Z to −1 at $24, then X and Y to 0 at $25
        // while Z stays at −1, and finally all axes to −1 at $24.
        homingMove({start[0], start[1], 0}, settings_.value(25));
        homingMove({start[0], start[1], -pullOff}, settings_.value(24));
        homingMove({0, 0, -pullOff}, settings_.value(25));
        homingMove({-pullOff, -pullOff, -pullOff}, settings_.value(24));
        steps_.emplace_back();
        steps_.back().kind = Step::Kind::HomingDone;
        return status::kOk;
    }
    case 'S':
        if (line != "$SLP") return status::kInvalidStatement;
        // The "ok" is written first, and processInput then enters Sleep.
        sleepAfterAnswer_ = true;
        return status::kOk;
    case 'I':
        if (line.size() != 2) return status::kInvalidStatement;
        // Reports the build options: V for a variable spindle, M for mist, R for parking override,
        // then the planner block count and receive buffer size.
        write("[VER:" + firmware_.version + "]\r\n[OPT:" + (variableSpindle_ ? "V" : "") + firmware_.extraOptions +
              (buildOptions_.mistCoolant ? "M" : "") + (buildOptions_.parkingOverride ? "R" : "") + "," +
              std::to_string(firmware_.plannerBlocks) + "," + std::to_string(firmware_.receiveBuffer) + "]\r\n" +
              firmware_.afterOptions);
        return status::kOk;
    case 'R':
        if (line.size() != 6 || line.compare(0, 5, "$RST=") != 0) return status::kInvalidStatement;
        switch (line[5]) {
        // The restored values take effect at once; the soft reset after the answer then
        // reinitializes around them.
        case '$': settings_ = settings_.defaults(); break;
        case '#': stored_ = StoredOffsets{}; break;
        case '*':
            settings_ = settings_.defaults();
            stored_ = StoredOffsets{};
            startupLines_ = {};
            break;
        default: return status::kInvalidStatement;
        }
        message("Restoring defaults");
        resetAfterAnswer_ = true;
        return status::kOk;
    case 'N': {
        if (line.size() == 2) {
            for (std::size_t i = 0; i < startupLines_.size(); ++i)
                write("$N" + std::to_string(i) + "=" + startupLines_[i] + "\r\n");
            return status::kOk;
        }
        // Listing the startup lines is allowed in Alarm, but storing one needs Idle, because
        // storing executes it.
        if (state_ != State::Idle) return status::kIdleError;
        std::size_t pos = 2;
        double index = 0;
        if (!readGrblNumber(line, pos, index)) return status::kBadNumberFormat;
        if (pos >= line.size() || line[pos] != '=') return status::kInvalidStatement;
        // The index must name an existing slot. A fractional index such as 1.5 is truncated to
        // slot 1 when stored.
        if (index < 0 || index >= static_cast<double>(startupLines_.size())) return status::kInvalidStatement;
        const std::string block = line.substr(pos + 1);
        const int result = executeGcode(block);  // a startup line is checked by running it
        if (result != status::kOk) return result;
        startupLines_[static_cast<std::size_t>(index)] = block;
        return status::kOk;
    }
    default: {
        std::size_t pos = 1;
        double id = 0;
        double value = 0;
        if (!readGrblNumber(line, pos, id)) return status::kBadNumberFormat;
        if (pos >= line.size() || line[pos] != '=') return status::kInvalidStatement;
        ++pos;
        if (!readGrblNumber(line, pos, value)) return status::kBadNumberFormat;
        // The whole rest of the line must be the number. A fractional id is passed on to
        // settings_.store unchanged.
        if (pos != line.size() || id > 255) return status::kInvalidStatement;
        return settings_.store(id, value);
    }
    }
}

// ---------------------------------------------------------------------------------------------
// Alarms, faults and small helpers

void Controller::alarm(int code, bool critical) {
    motion_.abort();
    dwellUntil_.reset();
    idleUntil_.reset();
    doorRestoreUntil_.reset();
    write("ALARM:" + std::to_string(code) + "\r\n");
    state_ = State::Alarm;
    if (critical) {
        // A critical alarm also drops the active line unanswered and stops all further line
        // processing until a reset.
        critical_ = true;
        steps_.clear();
        lineActive_ = false;
        message("Reset to continue");
    }
    parser_.syncPosition(quantized(motion_.position()));
}

void Controller::raiseAlarm(int code) {
    const bool critical = code == alarm::kHardLimit || code == alarm::kSoftLimit;
    // Clearing the steps lets a non-critical alarm still answer the current line once processInput
    // resumes.
    steps_.clear();  // the line being executed is still answered, unless the alarm is critical
    alarm(code, critical);
}

void Controller::failLine(long k, int code) { failAt_[linesTaken_ + k] = code; }

void Controller::setToolLengths(std::map<int, double> lengths) {
    toolLengths_ = std::move(lengths);
    // Re-applies the mounted tool so that its new length takes effect at once.
    mountTool();
}

void Controller::mountTool() {
    const int tool = mountedTool_;
    const auto found = toolLengths_.find(tool);
    // A tool with no listed length is mounted with length 0.
    motion_.setTool(tool, found == toolLengths_.end() ? 0.0 : found->second);
}

void Controller::setProbePlate(std::optional<double> topZ) {
    plateTopZ_ = topZ;
    motion_.setProbeSurface(topZ);
}

bool Controller::outsideTravel(const Vec3& target) const {
    const Vec3 travel = settings_.maxTravel();
    for (int i = 0; i < kAxisCount; ++i) {
        // Machine coordinates run from −$13x travel up to 0; e.g. with 200 mm travel, both 0.001
        // and −200.001 are outside.
        if (target[i] > 0 || target[i] < -travel[i]) return true;
    }
    return false;
}

void Controller::queueStartupLines() {
    for (const std::string& line : startupLines_) {
        // Empty slots are skipped, so they produce no ">:ok" answer.
        if (!line.empty()) internalLines_.push_back(line);
    }
}

void Controller::noteWorkOffset(const Vec3& before) {
    // A changed work offset forces WCO into the next status report.
    if (parser_.workOffset() != before) wcoCounter_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Reports

std::string Controller::formatAxes(const Vec3& values) const {
    char text[160];
    if (settings_.flag(13)) {
        std::snprintf(text, sizeof text, "%.4f,%.4f,%.4f", values[0] / kMmPerInch, values[1] / kMmPerInch,
                      values[2] / kMmPerInch);
    } else {
        std::snprintf(text, sizeof text, "%.3f,%.3f,%.3f", values[0], values[1], values[2]);
    }
    return text;
}

std::string Controller::stateWord() const {
    switch (state_) {
    case State::Idle: return "Idle";
    case State::Run: return "Run";
    // Hold:0 means the hold has fully stopped; Hold:1 means it is still decelerating.
    case State::Hold: return motion_.atRest() ? "Hold:0" : "Hold:1";
    case State::Jog: return "Jog";
    case State::Alarm: return "Alarm";
    // Door:3 means restoring after a cycle start, Door:0 means stopped, and Door:2 means still
    // decelerating.
    case State::Door: return doorRestoreUntil_ ? "Door:3" : motion_.atRest() ? "Door:0" : "Door:2";
    case State::Check: return "Check";
    case State::Home: return "Home";
    case State::Sleep: return "Sleep";
    }
    return "Idle";
}

std::string Controller::stateText() const { return stateWord(); }

double Controller::displayedSpindleSpeed() const {
    const bool doorStopped = state_ == State::Door && !doorRestoreUntil_ && motion_.atRest();
    // The spindle reads 0 when off, when stopped by the override, or when parked by an open door.
    if (spindleMode_ == SpindleMode::Off || spindleStopOverride_ || doorStopped) return 0;
    double rpm = spindleSpeed_;
    // Setting $32 selects laser mode.
    if (settings_.flag(32)) {
        // Laser mode: the power follows the move being made; M4 is dark while standing still.
        const Move* move = motion_.current();
        if (move != nullptr && !motion_.atRest()) rpm = move->spindleSpeed;
        else if (spindleMode_ == SpindleMode::CounterClockwise) rpm = 0;
    }
    if (rpm <= 0) return 0;
    rpm *= spindleOverride_ / 100.0;
    const double maxRpm = settings_.value(30);
    const double minRpm = settings_.value(31);
    // E.g. S1000 at 120 % gives 1200, which a $30 of 1000 caps to 1000. With $31 = 100, S50 at 100
    // % shows 100. A minimum at or above the maximum always shows the maximum.
    if (minRpm >= maxRpm || rpm >= maxRpm) return maxRpm;
    return std::max(rpm, minRpm);
}

std::string Controller::statusReport() {
    std::string report = "<" + stateWord();
    const int mask = static_cast<int>(settings_.value(10));
    const Vec3 machine = quantized(motion_.position());
    // Bit 0 of $10 chooses machine coordinates; otherwise the work position is the machine
    // position minus the active work offset.
    if (mask & 1) report += "|MPos:" + formatAxes(machine);
    else report += "|WPos:" + formatAxes(machine - parser_.workOffset());
    if (mask & 2) {
        // Reports free planner blocks and free receive bytes, not the used ones.
        report += "|Bf:" + std::to_string(Motion::kBlockCount - motion_.blockCount()) + "," +
                  std::to_string(firmware_.receiveBuffer - rx_.size());
    }
    char fields[96];
    const double feed = motion_.speedMmPerSec() * 60.0;
    const double shownFeed = settings_.flag(13) ? feed / kMmPerInch : feed;
    // Feed is shown with 1 decimal in inches and none in millimetres.
    const int feedDecimals = settings_.flag(13) ? 1 : 0;
    if (variableSpindle_) {
        std::snprintf(fields, sizeof fields, "|FS:%.*f,%.0f", feedDecimals, shownFeed, displayedSpindleSpeed());
    } else {
        std::snprintf(fields, sizeof fields, "|F:%.*f", feedDecimals, shownFeed);
    }
    report += fields;
    if (motion_.probeTouching()) report += "|Pn:P";

    // WCO and Ov are sent only every few reports (more rarely while busy), and at once after a change.
    const bool busy = state_ == State::Home || state_ == State::Run || state_ == State::Hold ||
                      state_ == State::Jog || state_ == State::Door;
    if (wcoCounter_ > 0) {
        --wcoCounter_;
    } else {
        // WCO appears once every 30 reports while busy and every 10 while idle. A zero counter,
        // set after any offset change, shows it on the very next report.
        wcoCounter_ = busy ? 29 : 9;
        // When WCO is due and Ov is also due, Ov is pushed to the following report, so the two
        // never appear together.
        if (ovrCounter_ == 0) ovrCounter_ = 1;
        report += "|WCO:" + formatAxes(parser_.workOffset());
    }
    if (ovrCounter_ > 0) {
        --ovrCounter_;
    } else {
        ovrCounter_ = busy ? 19 : 9;
        report += "|Ov:" + std::to_string(feedOverride_) + "," + std::to_string(rapidOverride_) + "," +
                  std::to_string(spindleOverride_);
        const bool spindleOn = spindleMode_ != SpindleMode::Off && !spindleStopOverride_;
        // The accessory field appears only with the Ov field and lists S or C for the spindle
        // direction, then F and M for flood and mist.
        if (spindleOn || coolant_.flood || coolant_.mist) {
            report += "|A:";
            if (spindleOn) report += spindleMode_ == SpindleMode::Clockwise ? "S" : "C";
            if (coolant_.flood) report += "F";
            if (coolant_.mist) report += "M";
        }
    }
    return report + ">\r\n";
}

}  // namespace vgrbl
