// The GRBL client: one controller behind one serial port, with its worker thread, command queues,
// job progress, console and the state of the multi-step machine operations.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/config_operation.h"
#include "gcode/motion_settings.h"
#include "gcode/program_line.h"
#include "grbl/estimate_refresh.h"
#include "grbl/firmware_info.h"
#include "grbl/pending_command.h"
#include "grbl/serial_diagnosis_state.h"
#include "grbl/status_report.h"
#include "serial/serial.h"

// GRBL's serial receive buffer: at most RX_BUFFER_SIZE - 1 bytes may be in flight.
constexpr int RX_BUFFER_SIZE = 128;
constexpr std::size_t kConsoleMaxEntries = 1000;
// Lines kept with one waiting command (a "$$" dump has 34; "$#" about a dozen).
constexpr std::size_t kMaxResponseLines = 1000;

// Pace of the worker: the pause after each cycle, the least time between two status queries, and the
// pause per cycle while disconnected.
constexpr std::chrono::milliseconds kWorkerCyclePause{5};
constexpr std::chrono::milliseconds kStatusPollInterval{201};
constexpr std::chrono::milliseconds kDisconnectedPause{100};

struct WorkerTiming {
    std::chrono::milliseconds cyclePause = kWorkerCyclePause;
    std::chrono::milliseconds statusInterval = kStatusPollInterval;
    std::chrono::milliseconds disconnectedPause = kDisconnectedPause;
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
    ProgramBounds getProgramBounds() const;
    ProbeSnapshot probeSnapshot() const;
    bool getProbeNotice() const;
    int getFrameState() const;
    bool isLaserOn() const;
    FirmwareInfo getFirmwareInfo() const;
    ConfigOperation configSnapshot() const;

    // Status reports.
    bool parseStatusReport(const std::string& line);  // lock held
    void onStatusLine(const std::string& line);

    // Command pipeline.
    void queueExclusive(const std::string& line);  // lock held
    bool sendRealtime(std::uint8_t byte);          // lock held
    void clearQueues();                            // lock held

    // Job.
    void startJob();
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
    bool loadProgram(const std::string& path);

    // Console.
    void logSent(const std::string& text);      // lock held
    void logReceived(const std::string& text);  // lock held
    std::vector<std::string> copyConsole() const;
    void clearConsole();

    // Loaded program (written by program loading).
    ProgramBounds programBounds;

    serial::Serial serial;
    std::atomic<bool> connected{false};
    std::atomic<bool> workerRunning{false};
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

    std::deque<std::string> console;
    std::vector<ProgramLine> programLines;
    std::deque<std::string> streamQueue;
    std::deque<std::string> exclusiveQueue;
    std::deque<PendingCommand> inFlight;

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
    bool buildInfoRequested = false;
    int connectionNumber = 0;  // counts successful connects, so the worker can drop a stale partial line

    // Serial diagnosis, guarded by diagMutex.
    std::thread diagThread;
    std::mutex diagMutex;
    bool diagRunning = false;
    bool diagFinished = false;
    bool diagSuccess = false;
    std::string diagSummary;
    std::string diagPort;
    int diagBaud = 0;
    std::array<DiagStep, 4> diagSteps{};

private:
    // Worker cycle.
    void workerLoop();
    void pauseWorker(std::chrono::milliseconds duration);
    void wakeWorker();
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
    void handleAlarm(const std::string& line);
    void handleWelcome(const std::string& line);
    void handleOtherLine(const std::string& line);
    void finishCheck();
    void sendStep();
    void sendExclusiveLine();
    void streamLines();
    void writeLine(const std::string& line, PendingCommand command);
    void resetCleanup(const char* probeMessageKey);

    // Ending the multi-step operations; lock held.
    void failRunningProbe(const std::string& message);
    void failRunningFrame();
    void resetFrame();  // back to "not run"

    WorkerTiming timing;
    std::mutex workerWakeMutex;
    std::condition_variable workerWake;
    bool workerWakeRequested = false;  // guarded by workerWakeMutex

    // ---- Motion settings for the time estimate (motion_settings_sync.cpp, estimate_refresh.cpp) ----
public:
    enum class QuietSettingsRead { NotAsked, InFlight, Answered };

    MotionSettings getMotionSettings() const;

    // Guarded by stateMutex: the controller's motion settings (GRBL 1.1h's defaults until read and
    // without a connection), where their quiet read stands on this connection, and a count of program
    // loads so that an estimate made for an older program is not applied.
    MotionSettings motionSettings;
    QuietSettingsRead quietSettingsRead = QuietSettingsRead::NotAsked;
    std::uint64_t programGeneration = 0;

    // Lock held. Sends the quiet "$$" when it is due; takes its answer, or the lines of any settings
    // dump; takes an acknowledged "$N=value"; goes back to the defaults (disconnect); applies new
    // settings and has the program estimated again.
    void requestMotionSettingsIfDue();
    void takeQuietSettingsAnswer(const PendingCommand& entry, const std::string& answer);
    void takeSettingsDump(const std::vector<std::string>& lines);
    void noteSettingWritten(const std::string& line);
    void resetMotionSettings();
    void changeMotionSettings(const MotionSettings& settings);

private:
    // Last, so that its thread is stopped before anything it reads is destroyed.
    EstimateRefresher estimateRefresher{*this};
};
