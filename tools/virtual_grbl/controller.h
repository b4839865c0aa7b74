// The virtual GRBL 1.1h controller as pure logic: bytes in, bytes out, simulated time passed in.
#pragma once

#include "axes.h"
#include "firmware_profile.h"
#include "gcode_parser.h"
#include "motion.h"
#include "receive_record.h"
#include "settings.h"

#include <array>
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vgrbl {

// Machine Z of the probe plate's top when nothing else is asked for: 20 mm below the power-up position.
constexpr double kDefaultPlateTopZ = -20.0;

class Controller {
public:
    static constexpr std::size_t kLineBufferSize = 80;   // longer lines are answered error:11

    explicit Controller(Settings settings = Settings(), std::optional<double> plateTopZ = kDefaultPlateTopZ,
                        BuildOptions options = BuildOptions());

    // A board reset (power-up or the port being opened): position lost, offsets and settings kept.
    void powerUp();
    // Bytes from the host, in the order they arrived.
    void receive(std::string_view bytes);
    // Lets simulated time pass.
    void advance(double seconds);
    // Everything the controller has written since the last call.
    std::string takeOutput();
    // True while something moves, waits or is queued, so that time must keep being passed in.
    bool busy() const;

    // Fault injection: the k-th line taken from the receive buffer from now on (1 = the next one) is
    // answered "error:<code>" instead of being executed.
    void failLine(long k, int code);
    // Raises "ALARM:<code>" now. Codes 1 and 2 are critical: nothing but a reset is served after them.
    void raiseAlarm(int code);
    // The k-th line arriving from now on (1 = the next one) loses one byte on its way in: the byte at
    // `position` (0 = its first), or with kLineFeed its line feed, so it runs into the line after it.
    // The record still shows the byte: it is lost between the wire and the receive buffer. Each call
    // chooses one more line.
    static constexpr long kLineFeed = -1;
    void dropLineByte(long k, long position);
    void setProbePlate(std::optional<double> topZ);
    // A tool length sensor, and the length of each tool (by T number; others are 0 long). The tool
    // named by the last T word executed is the one in the spindle.
    void setToolSensor(std::optional<ToolSensor> sensor) { motion_.setToolSensor(sensor); }
    void setProbeWorld(const PlateShape& shape, std::optional<RoundHole> hole, std::optional<WorkBox> box,
                       double toolDiameter) {
        motion_.setProbeWorld(shape, hole, box, toolDiameter);
    }
    void setToolLengths(std::map<int, double> lengths);
    // The lowest machine Z the tip of tool `number` reached on feed moves (cuts).
    std::optional<double> lowestTipZ(int number) const { return motion_.lowestTipZ(number); }
    void setRecording(bool on) { record_.setEnabled(on); }
    // Without the variable spindle option "$I" lists no "V" and reports carry "F:" instead of "FS:".
    void setVariableSpindle(bool on) { variableSpindle_ = on; }
    // The family it plays: its greeting, its "$I" lines and its receive buffer (set before powerUp).
    void setFirmware(FirmwareProfile profile) { firmware_ = std::move(profile); }
    // The receive buffer's size as "$I" reports it; one byte less fits before it overflows.
    std::size_t receiveBufferSize() const { return firmware_.receiveBuffer; }

    // Looking in.
    std::string stateText() const;
    const Vec3& machinePosition() const { return motion_.position(); }
    Vec3 workOffset() const { return parser_.workOffset(); }
    std::string modes() const { return parser_.modesReport(settings_.flag(13)); }  // "[GC:...]" as "$G" says it
    const Settings& settings() const { return settings_; }
    const ReceiveRecord& record() const { return record_; }
    ReceiveRecord& record() { return record_; }

private:
    enum class State { Idle, Run, Hold, Jog, Alarm, Door, Check, Home, Sleep };

    struct Step {
        enum class Kind { Sync, Move, Probe, Dwell, Spindle, Coolant, CoordWrite, ProgramEnd, Pause, HomingDone, ToolMount };
        Kind kind = Kind::Sync;
        Move move;
        ProbeRequest probe;
        double seconds = 0;
        int tool = 0;  // ToolMount
        SpindleChange spindle;
        Coolant coolant;
        CoordWrite coordWrite;
        bool started = false;
    };

    void reinitialize(bool alarmLock);
    void softReset();
    void onRealtime(unsigned char byte);
    void feedHold();
    void cycleStart();
    void safetyDoor();
    void jogCancel();
    void changeOverrides(int feed, int rapid, int spindle);

    void processInput();
    bool loseArrivingByte(char c);
    bool assembleLine(char c);
    void executeLine(const std::string& line, bool overflow, const std::string& answerPrefix, bool fromHost);
    int executeSystemCommand(const std::string& line);
    int executeGcode(const std::string& line);
    void queueActions(const BlockActions& actions);
    bool runSteps();
    bool runStep(Step& step);
    void autoCycleStart();
    void afterMotion();
    void startIdleDelay(MoveKind lastKind);
    void alarm(int code, bool critical);
    bool outsideTravel(const Vec3& target) const;
    void queueStartupLines();
    void noteWorkOffset(const Vec3& before);
    Vec3 quantized(const Vec3& position) const;  // rounded to whole motor steps, as GRBL counts

    void write(const std::string& text) { output_ += text; }
    void message(const std::string& text) { write("[MSG:" + text + "]\r\n"); }
    std::string formatAxes(const Vec3& values) const;
    std::string statusReport();
    std::string stateWord() const;
    double displayedSpindleSpeed() const;

    Settings settings_;
    BuildOptions buildOptions_;
    StoredOffsets stored_{};
    std::array<std::string, 2> startupLines_;
    GcodeParser parser_;
    Motion motion_;
    ReceiveRecord record_;

    State state_ = State::Idle;
    bool critical_ = false;
    double now_ = 0;
    std::optional<double> dwellUntil_;
    std::optional<double> idleUntil_;  // the $1 pause after the motors stop: nothing else happens meanwhile
    std::optional<double> doorRestoreUntil_;

    std::deque<char> rx_;
    bool rxDropping_ = false;
    std::string line_;
    bool inParenComment_ = false;
    bool inSemicolonComment_ = false;
    bool lineOverflow_ = false;
    std::deque<std::string> internalLines_;  // startup lines waiting to run
    long linesTaken_ = 0;
    std::map<long, int> failAt_;
    long linesArrived_ = 0;    // line feeds received so far
    long arrivingColumn_ = 0;  // bytes of the line now arriving
    std::map<long, long> dropAt_;  // line number -> position of the byte it loses
    bool variableSpindle_ = true;
    FirmwareProfile firmware_ = firmwareProfile(Firmware::Grbl);

    std::deque<Step> steps_;
    bool lineActive_ = false;
    int lineStatus_ = 0;
    std::string answerPrefix_;
    bool resetAfterAnswer_ = false;
    bool sleepAfterAnswer_ = false;

    int feedOverride_ = 100;
    int rapidOverride_ = 100;
    int spindleOverride_ = 100;
    SpindleMode spindleMode_ = SpindleMode::Off;
    double spindleSpeed_ = 0;
    Coolant coolant_;
    bool spindleStopOverride_ = false;

    std::optional<double> plateTopZ_;
    std::map<int, double> toolLengths_;
    int mountedTool_ = 0;  // the tool of the last T word executed: the one in the spindle
    void mountTool();  // the tool of the last T word goes into the spindle
    Vec3 probePosition_{};
    bool probeSucceeded_ = false;

    int wcoCounter_ = 0;
    int ovrCounter_ = 0;
    std::string output_;
};

}  // namespace vgrbl
