// The GRBL client: one controller behind one link (a serial port or a network connection), with its worker thread, command queues,
// job progress, console and the state of the multi-step machine operations.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <map>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config/config_operation.h"
#include "gcode/motion_settings.h"
#include "gcode/program_line.h"
#include "gcode/time_estimate.h"
#include "grbl/console_entry.h"
#include "grbl/controller_line.h"
#include "grbl/dry_run.h"
#include "grbl/estimate_refresh.h"
#include "grbl/firmware_info.h"
#include "grbl/job_interruption.h"
#include "grbl/machine_routine.h"
#include "grbl/machine_feedback.h"
#include "grbl/pending_command.h"
#include "grbl/realtime_overrides.h"
#include "grbl/resume_plan.h"
#include "grbl/safe_halt.h"
#include "grbl/send_stage.h"
#include "grbl/serial_diagnosis_state.h"
#include "grbl/stall_watchdog.h"
#include "grbl/status_report.h"
#include "serial/link.h"

struct LoadedProgram;

// GRBL's serial receive buffer: at most RX_BUFFER_SIZE - 1 bytes may be in flight. A controller that
// reports another size in its "[OPT:" line gets its own (receiveWindowBytes).
constexpr int RX_BUFFER_SIZE = 128;
constexpr std::size_t kConsoleMaxEntries = 1000;
// Lines kept with one waiting command (a "$$" dump has 34; "$#" about a dozen).
constexpr std::size_t kMaxResponseLines = 1000;

// Pace of the worker: the pause after each cycle, the least time between two status queries (closer
// while the machine moves, so position and tool follow at least ten times a second with the worker's
// cycle on top), and the pause per cycle while disconnected.
constexpr std::chrono::milliseconds kWorkerCyclePause{5};
constexpr std::chrono::milliseconds kStatusPollInterval{201};
constexpr std::chrono::milliseconds kMovingStatusPollInterval{90};
constexpr std::chrono::milliseconds kDisconnectedPause{100};

struct WorkerTiming {
    std::chrono::milliseconds cyclePause = kWorkerCyclePause;
    std::chrono::milliseconds statusInterval = kStatusPollInterval;
    std::chrono::milliseconds movingStatusInterval = kMovingStatusPollInterval;
    std::chrono::milliseconds disconnectedPause = kDisconnectedPause;
    // In check mode the controller answers every line as soon as it has read it (nothing moves, dwells
    // are skipped): a dry run line unanswered this long, or a reset that never greets, lost something.
    std::chrono::milliseconds dryRunAnswerWait{10000};
};

// States of the probe and frame operations.
enum OperationState : int {
    kOperationIdle = 0,
    kOperationRunning = 1,
    kOperationCompleted = 2,
    kOperationFailed = 3,
};

struct ProbeSnapshot {
    int state = kOperationIdle;
    std::string message;
    float plateThickness = 0.0f;
    float maxTravel = 0.0f;
};

class CncController {
public:
    explicit CncController(WorkerTiming timing = WorkerTiming());
    ~CncController();
    CncController(const CncController&) = delete;
    CncController& operator=(const CncController&) = delete;

    // Connection. Every "Unlocked" member and every member marked "lock held" expects the caller to
    // hold stateMutex; all other members take it themselves.
    // A serial port is opened at once: false when it cannot be. A network address returns true at
    // once with the state "Connecting" while the worker connects (at most 5 s); a failure then ends
    // in "Disconnected" with a console line. The calling thread never waits on the network.
    bool connect(const std::string& port, int baud);
    void disconnect();
    void handleSerialLost(const std::string& reason);  // lock held
    void detectFirmware(const std::string& line);      // lock held

    // Predicates that enable buttons and guard operations.
    bool isConnected() const { return connected; }
    bool isPortOpen() const;
    bool isIdle() const;
    bool isReadyIdle() const;
    bool canFrame() const;
    bool isReadyForHomeOrUnlock() const;
    bool isReadyForMdi() const;
    bool isReadyForJog() const;
    bool isReadyForLaser() const;
    bool canStartJob() const;
    bool isMotionActive() const;
    bool isRunning() const;
    bool canResume() const;
    bool isJogging() const;
    bool canLoadProgram() const;

    bool isPortOpenUnlocked() const;
    bool isIdleUnlocked() const;
    bool isReadyIdleUnlocked() const;
    bool canFrameUnlocked() const;
    bool isReadyForHomeOrUnlockUnlocked() const;
    bool isReadyForMdiUnlocked() const;
    bool isReadyForJogUnlocked() const;
    bool isReadyForLaserUnlocked() const;
    bool canStartJobUnlocked() const;
    bool isMotionActiveUnlocked() const;
    bool isRunningUnlocked() const;
    bool canResumeUnlocked() const;
    bool isJoggingUnlocked() const;
    bool canLoadProgramUnlocked() const;
    bool pipelineClearUnlocked() const;
    // Not silent and not frozen: what the last status report said may still hold (lock held).
    bool respondingUnlocked() const;
    std::string baseState() const;  // lock held

    // Locked getters: each returns a copy.
    std::string getStateText() const;
    StatusReport statusSnapshot() const;
    int getLinesSent() const;
    int getLinesAcked() const;
    int getRxBytesInFlight() const;
    double getElapsedSeconds() const;
    double remainingSeconds() const;
    int programLineCount() const;
    std::vector<ProgramLine> copyProgramLines() const;
    // Lines [first, first + count) clipped to the program, for views that show only the rows in sight.
    std::vector<ProgramLine> copyProgramLines(int first, int count) const;
    // The program line at the file's line `fileLine`, or the first one after it (blank and comment
    // lines are not program lines); the last line past the end; -1 without a program.
    int programIndexOfFileLine(int fileLine) const;
    // Counts the loads that replaced the program (an empty one included), so a reader can tell a new
    // program from the one it has seen.
    std::uint64_t getProgramGeneration() const;
    // Calls read(programLines) with stateMutex held: for readers that must not copy a large program.
    // The reader must not call the client.
    template <typename Read>
    void readProgramLines(Read&& read) const {
        std::lock_guard<std::mutex> lock(stateMutex);
        read(static_cast<const std::vector<ProgramLine>&>(programLines));
    }
    ProgramBounds getProgramBounds() const;
    std::map<int, std::string> getToolDescriptions() const;
    ProbeSnapshot probeSnapshot() const;
    bool getProbeNotice() const;
    int getFrameState() const;
    bool isLaserOn() const;
    FirmwareInfo getFirmwareInfo() const;
    // What the connected controller takes (its family's first guess); GRBL 1.1 when not connected.
    ControllerDialect getControllerDialect() const;
    // What the loaded program's compatibility check found; checked again first when the controller in
    // use is another than the one the check was for. Null while no program is loaded.
    std::shared_ptr<const CompatibilityReport> getCompatibility();
    MachineFeedback getMachineFeedback() const;
    ConfigOperation configSnapshot() const;

    // Status reports.
    bool parseStatusReport(const std::string& line);  // lock held
    void onStatusLine(const std::string& line);

    // Command pipeline.
    // Compacts the line for the controller (see controller_line.h) and queues it; a line that still does
    // not fit the controller is not queued (console line) and false comes back. Lock held.
    bool queueExclusive(const std::string& line);
    bool sendRealtime(std::uint8_t byte);          // lock held
    void clearQueues();                            // lock held

    // Job.
    void startJob();
    // What startJob would refuse with now (its console text), or "" when it would start.
    std::string startRefusal() const;
    void beginJobProgress();  // lock held
    void pauseJob();
    void resumeJob();
    void stopJob();
    void softReset();
    bool consumeJobCompletion(double& seconds);

    // Settings transfer (defined in src/config/)
    // Both start operations need isReadyIdle and otherwise only log the refusal. A read queues "$$";
    // a write checks every value first and queues one setting line per entry. Progress and result are
    // read with configSnapshot.
    void startConfigRead();
    void startConfigWrite(const std::vector<SettingValue>& settings);
    void clearConfigOperation();  // a finished record back to None; a running one is left alone

    // Machine operations (defined in src/machine/)
    void jog(float dx, float dy, float dz, std::int32_t feed);
    void cancelJog();
    void home();
    void unlock();
    void setWorkZero(const std::string& axes);  // "X", "Y", "Z", "XY" or "ALL"
    void laserControl(bool on, int power);
    bool runFrame();  // false when refused
    void probeZ(float plateThickness, float maxTravel);
    void resetProbeStatus();
    void sendMdi(const std::string& text);

    // Program loading (defined in program_load.cpp): replaces the program by the file's lines, with
    // its extent and time estimate. Refused (console line) while a job or motion is under way.
    // `alongside` gets the new lines and the program generation they will have, under the state lock,
    // while the estimate runs on another thread (see ProgramLoadWork); after a failed load the
    // generation moves on again, so whatever it built is seen as stale.
    using ProgramLoadHandOver = std::function<void(const std::vector<ProgramLine>&, uint64_t generation)>;
    bool loadProgram(const std::string& path, const ProgramLoadHandOver& alongside = nullptr);
    // Replaces the program by one loaded beforehand on another thread (loadProgramFile), in one step:
    // readers see the old program or the new one whole, never a part. Refused like loadProgram (console
    // line). Returns the new program generation, 0 when refused. An estimate made with other motion
    // settings than the client's is made again.
    uint64_t installProgram(LoadedProgram&& loaded);

    // ---- Stall watchdog (defined in stream_watch.cpp) ----
    // While a job or a dry run streams, the worker halts it when the controller keeps reporting Idle
    // longer than the longest G4 dwell in flight plus a margin, when its "Bf:" field shows an empty
    // receive buffer while lines sent before the query are unanswered, or when nothing at all has
    // been received for several seconds although status queries go out, or when it keeps reporting Run
    // at one position while no line is answered for several seconds. The halt writes one console line
    // naming the condition and the last acknowledged program line, sets jobHalted (a dry run fails
    // instead), marks the lines in flight Unconfirmed, sends no more lines and leaves the machine safe
    // (a feed hold, then the spindle stop; see the interrupted job below). An idle controller whose
    // reports show it consumed everything (an empty receive buffer, or the program end reported) has
    // only lost an answer: the job then finishes, or halts ready to continue. Dwells, feed holds, door,
    // jog and homing states are not stalls; a paused job is not watched. Stop (a soft reset) clears the
    // halt as after a program error.
    //
    // True while connected and nothing has been received for several seconds although status queries
    // go out, job or not; false again as soon as the controller says anything.
    bool isControllerNotResponding() const;
    // Since when the controller has not responded (wall-clock time): silent as above, or frozen (it
    // kept reporting Run at one position while nothing was answered and a job was halted for it);
    // none while it responds or no link is connected.
    std::optional<std::time_t> notRespondingSince() const;
    // A connection on which the controller has said nothing it could be known by (a status report or
    // its welcome line) this long after the link opened is closed with a console line.
    static constexpr std::chrono::milliseconds kGreetingLimit{5000};

    // ---- Resume from a line (defined in resume_job.cpp) ----
    // After a stop, a halt (program error, alarm, stall: press Stop first, which resets the controller
    // and clears the halt) or a lost and re-made connection, the program can be continued from any
    // line. The dialog shows planResumeFrom's preamble and warnings; confirming calls resumeFromLine
    // with the same arguments, which sends exactly that preamble, then the program from the line.
    //
    // Progress of a resumed job: nextLine, linesSent and linesAcked count program line positions, so
    // they start at the resumed line's index k (lines before it count as done) and end at the line
    // count; linesAcked / line count is the position in the file, the last sent line is linesSent - 1,
    // remainingSeconds is the estimate from the resumed line on, and elapsedSeconds counts from the
    // resume. Lines from k on are marked Pending at the start and then Sent, Processed or Error as in
    // any job; lines before k keep the marks the earlier run left. Preamble lines are not program
    // lines: they appear in the console and in resumeProgress only, and the first program line goes out
    // once every preamble line is answered "ok" (an error halts the job there, with a feed hold, as an
    // error on a program line does). The job then ends like any other
    // (completion dialog, errors, alarms, stop).
    //
    // The first line not acknowledged ("Processed") by the last run: the default choice; -1 when every
    // line was (or no program is loaded).
    int proposedResumeLine() const;
    // The preamble and warnings for continuing from `lineIndex` (0-based); not valid for a line outside
    // the program. Reads the whole program: call it when the dialog opens or its inputs change.
    ResumePlan planResumeFrom(int lineIndex, const ResumeOptions& options) const;
    // The machine is ready for it: connected, idle, program loaded, no job running, paused or halted,
    // pipeline clear, test laser off. Or the job was halted by an error answer and the controller
    // confirms the machine at rest (Hold:0 or Idle): the controller still holds the lines after the
    // rejected one, so the resume first empties it with a soft reset (which keeps the position at rest
    // and stops spindle and coolant) and starts once it has greeted and reports Idle.
    bool canResumeFromLine() const;
    // Starts the job from `lineIndex` after its preamble; false when refused (a console line says why).
    bool resumeFromLine(int lineIndex, const ResumeOptions& options);
    ResumeProgress resumeProgress() const;

    // ---- Interrupted job (defined in job_interruption_control.cpp) ----
    // A job cut short by a lost link, a stall halt, a controller that reset itself or an alarm leaves a
    // record of what happened (cause None once a job starts again): the lines sent and never answered
    // read Unconfirmed. A stall halt leaves the machine safe where the link still works: a feed hold,
    // then the spindle stopped with the spindle stop override once the hold is complete. When every
    // answer came after all (a link that froze and came back), or the controller shows it consumed every
    // line although an answer was lost, the job may continue from where it is, without a preamble.
    JobInterruption jobInterruption() const;
    bool canContinueInterruptedJob() const;
    // Restores the spindle and resumes the motion (cycle start) and streams on; false when refused.
    bool continueInterruptedJob();
    // Where the last halt's safe hold stands (feed hold, its confirmation, spindle and coolant stops),
    // and the translation key of its last console step ("" before any halt).
    SafeHalt safeHaltSnapshot() const;
    std::string lastHaltStep() const;

    // ---- Real-time overrides (defined in override_control.cpp) ----
    // Support as the controller's build information shows it: version 1.1 for any override, the
    // variable spindle option "V" for the spindle override. The values to show are always the
    // controller's own, from the "Ov:" field of its status reports (statusSnapshot's feedOverride,
    // rapidOverride, spindleOverride); a button only sends the byte.
    OverrideSupport overrideSupport() const;
    // Sends the byte at once, job running or not; false when it is not sent: unsupported (logged with
    // log.override_unsupported), not connected, or the write failed.
    bool sendOverride(OverrideCommand command);

    // ---- Dry run (defined in dry_run_control.cpp) ----
    // "Check file": GRBL's check mode ("$C") parses every program line at full speed without moving.
    // The run enters check mode, streams the whole program with character counting, records every
    // error with its line, leaves check mode with "$C" again and completes when the controller greets
    // after the reset that leaving check mode makes (the connection stays). While it runs the pipeline
    // counts as busy: every readiness predicate is false except isMotionActive (Stop ends the run by a
    // soft reset).
    //
    // Idle machine, program loaded, no job running, paused or halted, pipeline clear.
    bool canDryRun() const;
    // Starts it; false when refused (console line log.dry_run_skipped).
    bool startDryRun();
    bool isDryRunActive() const;
    DryRunRecord dryRunSnapshot() const;
    // A finished result back to None (the result dialog was closed); a running one is left alone.
    void clearDryRun();

    // ---- Send-time stages (defined in send_stages.cpp) ----
    // Every job line passes the stages in order before it is sent (see send_stage.h). A stage may
    // refuse a start, rewrite a line, or run an interlude before it: the client lets every line before
    // it be answered and the machine come to Idle, then sends the interlude's steps. While an interlude
    // waits for the operator the job neither runs nor is paused, so jogging, zeroing, probing and MDI
    // work; continueInterlude goes on, Stop ends the job. Set the stages while no job runs.
    void setSendStages(std::vector<std::shared_ptr<SendStage>> stages);
    // A stage changed how it will rewrite the lines (a height map applied or removed): the program is
    // estimated again over the lines as they will be sent. Any thread.
    void sendStagesChanged();
    // The interlude's question while it waits for the operator.
    std::optional<OperatorPrompt> operatorPrompt() const;
    // The operator is done: the interlude goes on. False (nothing happens) unless one waits and the
    // machine is idle with nothing in flight.
    bool continueInterlude();
    bool interludeActive() const;

    // ---- Machine routines (defined in routine_run.cpp) ----
    // Probing sequences run outside a job (see machine_routine.h). While one runs the machine counts
    // as busy: every readiness predicate is false except isMotionActive, so Stop ends it (a soft reset).
    // An error answer, an alarm, a reset, Stop or a lost connection ends it with a console line.
    // Refused (console line log.routine_skipped) unless the machine is ready and idle.
    bool startRoutine(std::shared_ptr<MachineRoutine> routine);
    bool routineActive() const;

    // Console.
    void logSent(const std::string& text);      // lock held
    void logReceived(const std::string& text);  // lock held
    // The program's own connection and error lines (serial lost, connection failed, stall halts,
    // stream errors, refusals that are faults): shown in the error colour (lock held).
    void logError(const std::string& text);
    std::vector<std::string> copyConsole() const;
    // Called on the worker thread whenever something the screen shows may have changed (a line was
    // received, a status report brought new values, lines were sent, the connection ended), so an
    // idle interface can sleep until then. Set once at start-up; null for none.
    void setChangeListener(void (*listener)()) { changeListener = listener; }
    int consoleSize() const;
    // Entries [first, first + count) clipped to the console.
    std::vector<std::string> copyConsole(int first, int count) const;
    // The same entries with their kind.
    std::vector<ConsoleEntry> copyConsoleEntries(int first, int count) const;
    void clearConsole();

    // Serial diagnosis (defined in serial_diagnosis.cpp). startDiagnosis returns at once while a run is
    // in progress; otherwise it joins the last run's thread, resets the fields and starts a new run on
    // its own thread with its own port object (never the client's port, never stateMutex). With a
    // network address as `target` the run examines that address instead of the serial ports.
    void startDiagnosis(const std::string& target = "");
    DiagnosisSnapshot diagnosisSnapshot() const;
    // Where the next runs look and how long they wait (tests point it at fake trees and short waits).
    void setDiagnosisSetup(const DiagnosisSetup& setup);
    // Used by the diagnosis worker: step `index` (0 to 3) gets the status and detail, and the extra
    // unless it is empty; finishDiagnosis ends the run with its result.
    void setStep(int index, DiagStepStatus status, const std::string& detail, const std::string& extra = "");
    void finishDiagnosis(bool success, const std::string& summary, const std::string& port, int baud);

    // Loaded program (written by program loading).
    ProgramBounds programBounds;
    std::map<int, std::string> programToolDescriptions;  // guarded by stateMutex
    std::shared_ptr<const CompatibilityReport> programCompatibility;  // guarded by stateMutex

    std::unique_ptr<serial::Link> link;         // the open link, or null
    std::unique_ptr<serial::Link> pendingLink;  // a link the worker is to open (network connect)
    bool linkOpening = false;                   // connect() handed pendingLink to the worker
    std::string linkDescription;                // what the console calls the link
    bool linkOpen() const { return link && link->isOpen(); }  // lock held
    // The bytes the controller's receive buffer holds: its "[OPT:" size when reported, else 128 (lock held).
    int receiveWindowBytes() const;
    // The room a line has on this controller (lock held).
    ControllerLineRoom lineRoomUnlocked() const;
    // Lock held: `text` as it is sent, each of its "\n"-separated lines compacted for the controller.
    std::string forController(const std::string& text) const;
    // Lock held: the start check's refusal naming the first line from `firstLine` on that cannot be
    // sent (cut at load, or too long for the controller), or "" when all can.
    std::string programLinesRefusal(int firstLine) const;
    // Lock held: why program line `index`, as `sentText`, cannot go out, or "".
    std::string unsendableLineProblem(int index, const std::string& sentText) const;
    // The line of the file program line `index` came from, as text (its position when not known).
    std::string fileLineName(int index) const;
    std::atomic<bool> connected{false};
    std::atomic<bool> workerRunning{false};
    std::atomic<void (*)()> changeListener{nullptr};
    std::thread worker;
    mutable std::mutex stateMutex;

    // Everything below is guarded by stateMutex, up to the diagnosis group.
    std::string stateText = "Disconnected";
    std::array<float, 3> machinePos{};
    std::array<float, 3> workPos{};
    std::array<float, 3> workOffset{};
    int feedRate = 0;
    int spindleSpeed = 0;
    int feedOverride = 100;
    int rapidOverride = 100;
    int spindleOverride = 100;

    std::deque<ConsoleEntry> console;
    std::vector<ProgramLine> programLines;
    std::uint64_t programGeneration = 0;
    std::deque<std::string> streamQueue;
    std::deque<std::string> exclusiveQueue;
    std::deque<PendingCommand> inFlight;
    // Counts what a status report ends (a job, a probe, a frame trace), so that the worker wakes the
    // screen for it even when the report's values repeat the last ones.
    int statusEvents = 0;

    // Job progress.
    int nextLine = 0;
    int rxBytesInFlight = 0;
    int linesSent = 0;
    int linesAcked = 0;
    std::chrono::steady_clock::time_point jobStart{};
    double elapsedSeconds = 0.0;
    double estimatedTotalSeconds = 0.0;
    bool jobRunning = false;
    bool jobPaused = false;
    bool allLinesAcked = false;
    bool programEndSent = false;
    bool jobHalted = false;
    bool jobCompleted = false;
    double lastJobDuration = 0.0;

    // Z probe.
    int probeState = kOperationIdle;
    std::string probeMessage;
    float probePlateThickness = 0.0f;
    float probeMaxTravel = 0.0f;
    int probeAcksLeft = 0;
    bool probeAcksDone = false;
    bool probeNotice = false;  // Z is calibrated by a completed probe

    // Frame.
    int frameState = kOperationIdle;
    int frameAcksLeft = 0;
    bool frameAcksDone = false;

    bool laserOn = false;
    bool startAfterLaserOff = false;
    bool awaitingSettingsDump = false;
    ConfigOperation configOperation;

    std::string portName;
    int baudRate = 0;
    FirmwareInfo firmwareInfo;
    MachineFeedback machineFeedback;  // last probe contact and tool, cleared on connect
    bool buildInfoRequested = false;
    int connectionNumber = 0;  // counts successful connects, so the worker can drop a stale partial line
    std::atomic<int> connectAttempt{0};  // counts connects and disconnects: a network connect under way is abandoned when it moves
    std::chrono::steady_clock::time_point wakeUpSent{};
    bool environmentLogged = false;
    // Said once per connection, so a flood reads as what it is: text cut at the longest line, and
    // status reports that cannot be right (dropped).
    bool cutLineSaid = false;
    bool statusNoiseSaid = false;

    // Stall watchdog.
    StallWatchdog stallWatch;
    std::uint64_t linesWritten = 0;  // command lines written since construction

    // Resume from a line.
    int jobFirstLine = 0;                     // line the running or last job started from
    std::deque<std::string> resumePreamble;   // preamble lines still to send, "\n" included
    int preambleLineCount = 0;
    int preambleLinesAcked = 0;

    // Interrupted job.
    JobInterruption interruption;
    std::uint64_t interruptionCount = 0;
    SafeHalt safeHalt;             // the hold of the last halt, step by step
    std::string lastHaltStepKey;   // its last console step
    // The job was halted by an error answer: the controller skipped the rejected line and holds the
    // ones after it, so a plain cycle start would run them without it.
    bool haltedByError = false;
    // A resume from a line asked for while halted by an error: it starts once the soft reset that
    // empties the controller is done and the machine reports Idle.
    struct ResumeAfterReset {
        int lineIndex = 0;
        ResumeOptions options;
        bool greeted = false;  // the controller's welcome line after the reset has come
    };
    std::optional<ResumeAfterReset> resumeAfterReset;
    // The controller froze in Run (a stall halt found it): since when, until it moves or answers.
    std::optional<std::chrono::steady_clock::time_point> frozenSince;
    std::chrono::steady_clock::time_point linkOpenedAt{};
    bool greeted = false;          // a status report or welcome line came on this connection
    bool programEndReported = false;  // "[MSG:Pgm End]" came during this job
    // Every program line before this index had its answer when nothing was left in flight: an answer
    // found lost later was lost on a line from here on.
    int answeredThrough = 0;

    // Send-time stages and the interlude running between two job lines.
    std::vector<std::shared_ptr<SendStage>> sendStages;
    std::unique_ptr<Interlude> interlude;
    int stagedIndex = -1;        // the line stagedText belongs to, -1 for none
    std::string stagedText;      // what the stages made of it
    std::size_t stagedPieceStart = 0;  // where the next line to send starts in it (a stage made several)
    std::deque<std::string> interludeLines;  // lines of the interlude's step still to send, "\n" included
    int interludeLinesOpen = 0;  // of the step, not yet answered
    bool interludeWaitsForStatus = false;   // asks again after a status report taken after statusMark
    bool interludeWaitsForOperator = false;
    OperatorPrompt interludePrompt;
    InterludeFeedback interludeFeedback;
    std::uint64_t statusReportsTaken = 0;
    std::uint64_t interludeStatusMark = 0;

    // Machine routine.
    std::shared_ptr<MachineRoutine> runningRoutine;
    std::deque<std::string> routineLines;  // lines of its step still to send, "\n" included
    int routineLinesOpen = 0;              // of the step, not yet answered
    InterludeFeedback routineFeedback;
    std::uint64_t routineStatusMark = 0;   // the next step waits for a status report taken after this

    // Dry run.
    DryRunRecord dryRun;
    DryRunPhase dryRunPhase = DryRunPhase::Off;
    int dryRunNextLine = 0;
    int dryRunCheckedIndex = -1;        // the line dryRunChecked belongs to
    int dryRunErrorLine = -1;           // the last line listed as not sent
    std::chrono::steady_clock::time_point dryRunPhaseSince{};  // when it began waiting for the greeting
    std::string dryRunChecked;          // the stages' text for it
    std::size_t dryRunPieceStart = 0;   // where its next line to send starts
    std::chrono::steady_clock::time_point dryRunStart{};

    // Serial diagnosis, guarded by diagMutex.
    std::thread diagThread;
    mutable std::mutex diagMutex;
    bool diagRunning = false;
    bool diagFinished = false;
    bool diagSuccess = false;
    std::string diagSummary;
    std::string diagPort;
    int diagBaud = 0;
    std::string diagTarget;
    std::array<DiagStep, 4> diagSteps{};
    DiagnosisSetup diagSetup;

private:
    // Worker cycle.
    void workerLoop();
    // Waits up to `longest` for a wake-up, and with a port handle also for received bytes.
    void pauseWorker(std::chrono::milliseconds longest, int portHandle = -1);
    // Ends the worker's pause at once (from any thread, with or without the state lock).
    void wakeWorker();
    // Something is queued, in flight or streaming: the worker cycles at its short pace (lock held).
    bool workerBusyUnlocked() const;
    std::chrono::milliseconds statusIntervalUnlocked() const;
    void pollStatus();
    void readReceived(std::string& receiveBuffer, int& bufferConnection, std::vector<std::string>& lines);
    void handleReceivedLine(const std::string& line, int fromConnection);
    void handleStatusLine(const std::string& line);  // lock held
    StatusReport statusUnlocked() const;              // lock held
    // No job runs, is paused or waits for its last answers; `halted` is what a restart must get past.
    void endJob(bool halted);  // lock held

    // Answer, alarm and reset handling and the send step; lock held.
    void handleAnswer(const std::string& answer);
    void handleProgramAnswer(const PendingCommand& entry, const std::string& answer, const std::string& text);
    // The answer to a piece of a program line: an error halts the job at that line.
    void handlePieceAnswer(const PendingCommand& entry, const std::string& answer, const std::string& text);
    // An error stops the job at once and holds the motion already planned (a feed hold, then "!" logged).
    void haltJobOnError();
    void handleAlarm(const std::string& line);
    void handleWelcome(const std::string& line);
    void handleOtherLine(const std::string& line);
    void finishCheck();
    void sendStep();
    void sendExclusiveLine();
    void streamLines();
    void writeLine(const std::string& line, PendingCommand command);
    void haltOnUnsendableLine(const std::string& line);
    void resetCleanup(const char* probeMessageKey);
    std::string startRefusalUnlocked(bool& fault) const;  // fault: said in the error colour
    // The last program line the controller acknowledged while a job streams (0 when none).
    int lastAcknowledgedLine() const;

    // Connecting (cnc_controller.cpp, link_opening.cpp); lock held unless said otherwise.
    void completeConnect();
    bool openPendingLink();  // worker thread, lock not held; true when it handled a pending open
    // The wake-up line written on connect (wake_up_line.cpp): one line end that flushes a partial line a
    // controller that did not reset may still hold. Its answer, when one comes, is taken quietly.
    void sendWakeUpLine();
    bool takeWakeUpAnswer(const std::string& answer);
    void dropUnansweredWakeUp();
    void logControllerEnvironment();

    // Stall watchdog, resume and dry run; lock held.
    void watchForStall();
    bool watchDryRunAnswers();  // true when it ended the dry run
    void watchStatusReport(const std::string& line);
    void haltStalledStream(StallKind kind);
    // Records the interruption of the running job (no job running: only an existing record is updated).
    void interruptJob(InterruptionCause cause, const std::string& detail);
    void holdSafely();       // feed hold now, the spindle stop once the hold is complete
    void startSafeHalt();    // the feed hold was just written: its steps begin
    void advanceSafeHold(const std::string& statusLine);  // on each status report
    void watchSafeHaltTime();  // the hold unconfirmed too long; a connection that never greeted
    void logHaltStep(const char* key);
    void closeConnection();  // disconnect's work, lock held
    bool resumeFromLineUnlocked(int lineIndex, const ResumeOptions& options);
    // Halted by an error with the machine at rest: a soft reset can empty the controller safely.
    bool canResetIntoResumeUnlocked() const;
    void startResumeAfterReset();  // on each status report: the reset's Idle starts the resume
    // A stall with the controller drained: the lost answers are settled; false when not drained.
    bool settleLostAnswers();
    bool canContinueUnlocked() const;
    bool sendResumePreambleLine();
    // The text to send for program line nextLine once the stages let it go (several lines joined by
    // "\n" when a stage made them of it); null while an interlude runs or waits for what it needs.
    const std::string* stagedProgramLine();
    void runInterlude();
    void takeInterludeStep(InterludeStep step);
    void handleInterludeAnswer(const PendingCommand& entry, const std::string& answer);
    std::string prepareSendStages(int firstLine);  // empty when every stage lets the job start
    void resetSendStages();
    bool stagesRewriteUnlocked() const;  // a stage will send the program's lines rewritten
    void endInterlude();
    std::string checkedLineText(int index);  // a dry run's text for a line
    // An interlude in progress ends: the console names the line the job can resume from.
    void abandonInterlude(const std::string& reason);
    void handleResumePreambleAnswer(const std::string& answer);
    void runRoutine();
    void handleRoutineAnswer(const PendingCommand& entry, const std::string& answer);
    void failRoutine(const std::string& reason);  // a running routine ends with this console line
    bool dryRunActiveUnlocked() const;
    void sendDryRunLines();
    void handleDryRunAnswer(const PendingCommand& entry, const std::string& answer);
    void dryRunSeesWelcome();
    void failDryRun(const std::string& reason);  // a running dry run ends with this console line

    // Program loading; lock held.
    void clearForNewProgram();
    void takeProgram(LoadedProgram&& loaded);
    std::shared_ptr<const CompatibilityReport> refreshCompatibilityUnlocked();

    // Ending the multi-step operations; lock held.
    void failRunningProbe(const std::string& message);
    void failRunningFrame();
    void resetFrame();  // back to "not run"

    WorkerTiming timing;
    int workerWakeEvent = -1;  // an eventfd: written by wakeWorker, waited on in pauseWorker
    // The open port's handle while the idle worker may wait on it, else -1. A port waited on in poll()
    // stays referenced, and with it its lock, so closing first takes it away and waits for the worker
    // to let go (portWaitMutex is held across the worker's wait).
    std::atomic<int> waitablePort{-1};
    std::mutex portWaitMutex;
    void closePort();  // lock held

    // ---- Motion settings for the time estimate (motion_settings_sync.cpp, estimate_refresh.cpp) ----
public:
    enum class QuietSettingsRead { NotAsked, InFlight, Answered };

    MotionSettings getMotionSettings() const;

    // Guarded by stateMutex: the controller's motion settings (GRBL 1.1h's defaults until read and
    // without a connection) and where their quiet read stands on this connection. programGeneration
    // keeps an estimate made for an older program from being applied.
    MotionSettings motionSettings;
    QuietSettingsRead quietSettingsRead = QuietSettingsRead::NotAsked;

    // Lock held. Sends the quiet "$$" when it is due; takes its answer, or the lines of any settings
    // dump; takes an acknowledged "$N=value"; goes back to the defaults (disconnect); applies new
    // settings and has the program estimated again.
    void requestMotionSettingsIfDue();
    void takeQuietSettingsAnswer(const PendingCommand& entry, const std::string& answer);
    void takeSettingsDump(const std::vector<std::string>& lines);
    void noteSettingWritten(const std::string& line);
    void resetMotionSettings();
    void changeMotionSettings(const MotionSettings& settings);

    // ---- Remaining time under overrides (override_estimate.cpp) ----
    // Guarded by stateMutex: the feed and rapid overrides the program's estimate is planned with, from
    // which line on. When the controller reports other overrides than the plan's last, the rest of the
    // program is planned again with them from the first line not yet answered (from the start while no
    // job runs), on the estimate's thread; a job that starts plans the whole program with the overrides
    // of the moment.
    OverridePlan estimateOverrides;
    // Lock held: after a status report, a load or a job start.
    void followOverridesInEstimate();
    void planOverridesFromStart();

private:
    // Last, so that its thread is stopped before anything it reads is destroyed.
    EstimateRefresher estimateRefresher{*this};
};
