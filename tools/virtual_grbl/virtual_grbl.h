// A virtual GRBL controller behind a real pseudo-terminal or a TCP port: connect any client to devicePath().
#pragma once

#include "axes.h"
#include "controller.h"
#include "device_port.h"
#include "firmware_profile.h"
#include "receive_record.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vgrbl {

struct Options {
    // Simulated seconds per real second: 50 runs a 10,000-line job in seconds.
    double timeScale = 50.0;
    // Machine Z of the probe plate's top; nullopt: no plate, so every probe misses.
    std::optional<double> plateTopZ = kDefaultPlateTopZ;
    // Pace both directions at baudRate / 10 bytes per real second, as a serial line does; off: instant.
    bool baudPacing = false;
    // The controller's line speed. A client that sets another speed on the port gets noise back and
    // its own bytes are lost, as with a real board.
    int baudRate = 115200;
    // From the port being opened to the welcome line, in real time (the board resets on open).
    // Bytes that arrive meanwhile are lost.
    std::chrono::milliseconds bootDelay{50};
    // The settings it starts with, and "$N=value" settings to apply over them.
    Profile profile = Profile::Grbl;
    std::vector<std::pair<int, double>> settings;
    // Features compiled in (M7, M56); without them those commands are answered error:20.
    BuildOptions buildOptions;
    // Keep the record of received lines and real-time bytes (counters are always kept).
    bool keepRecord = true;
    // A fixed tool length sensor at a machine position, and the length of each tool by T number.
    std::optional<ToolSensor> toolSensor;
    std::map<int, double> toolLengths;
    // The variable spindle option: "V" in the build options and "FS:" in reports; off: no "V", "F:".
    bool variableSpindle = true;
    // The firmware family it plays (welcome, "$I" lines, receive buffer size).
    Firmware firmware = Firmware::Grbl;
    // A receive buffer size other than the family's (0: the family's), reported and enforced.
    std::size_t receiveBufferBytes = 0;
    // Serve a TCP port instead of a pseudo-terminal: 0 picks a free port, -1 means no TCP. A network
    // board does not reset when a client connects, and there is no baud rate.
    int tcpPort = -1;
    std::string listenAddress = "127.0.0.1";
    // Simulated one-way link delay: each received byte reaches the controller, and each byte it writes
    // leaves, this much later.
    std::chrono::milliseconds latency{0};
    // What else the probe can touch: the plate's tilt and twist, a hole through it, a box on the table,
    // and the diameter of the tool (its side touches walls).
    PlateShape plateShape;
    std::optional<RoundHole> plateHole;
    std::optional<WorkBox> box;
    double toolDiameter = 0;
    // The settings memory is blank (a fresh board): the first boot answers "error:7", restores the
    // defaults and lists them before the greeting, as GRBL 1.1h does.
    bool blankSettingsMemory = false;
};

class VirtualGrbl {
public:
    // Opens the pseudo-terminal and starts the controller's thread. Throws std::invalid_argument
    // for a rejected setting or baud rate, std::system_error when no pseudo-terminal is available.
    explicit VirtualGrbl(Options options = Options());
    ~VirtualGrbl();
    VirtualGrbl(const VirtualGrbl&) = delete;
    VirtualGrbl& operator=(const VirtualGrbl&) = delete;

    // The slave device, e.g. "/dev/pts/3", or with a TCP port "127.0.0.1:5023"; it stays the same until
    // hangUp or destruction.
    std::string devicePath() const { return devicePath_; }
    // Whether a client holds the device open (it is then reset and greets after bootDelay).
    bool clientConnected() const;

    std::string stateText() const;  // "Idle", "Run", "Hold:0", ... as in the status report
    Vec3 machinePosition() const;
    Vec3 workOffset() const;
    std::string modes() const;  // the parser's modal state, "[GC:...]" as "$G" reports it
    double setting(int id) const;

    // The record: everything received since start or clearRecord, in order.
    std::vector<ReceivedItem> received() const;
    std::vector<std::string> receivedLines() const;  // lines only, without "\n"
    std::string receivedRealtime() const;            // real-time bytes only
    ReceiveCounters counters() const;
    void clearRecord();

    // Fault injection.
    void failLine(long k, int errorCode);  // the k-th line received from now on (1 = next) gets error:N
    // The k-th line received from now on (1 = next) loses one byte on the link: its line feed by
    // default, so the controller waits for the rest of it; or the byte at `position` (0 = first).
    void dropLineByte(long k, long position = Controller::kLineFeed);
    void raiseAlarm(int code);             // ALARM:N now; 1 and 2 need a reset, like limit alarms
    void sendNoise(std::size_t bytes);     // garbage, as a line at the wrong baud rate produces
    // Writes `text` as it is, between whatever else the controller says: a message of a firmware that
    // talks more, or a hostile peer's lines.
    void say(const std::string& text);
    void setUnresponsive(bool on);         // hang: read nothing, answer nothing, move nothing
    // A hung main loop whose serial interrupt still answers "?": reports repeat the state, position and
    // feed of the moment, no line is read or answered, nothing moves; the lines wait until it is off.
    void setFrozenInRun(bool on);
    void setSplitWrites(std::size_t bytesPerWrite);     // write at most this much at a time (0: off)
    void setAnswerDelay(std::chrono::milliseconds delay);  // hold every output byte back this long
    void resetBoard();                     // the board resets by itself (a brown-out): greets, position lost
    void hangUp();                         // close the device (or the connection): it vanishes under the client
    void setProbePlate(std::optional<double> topZ);
    void setToolSensor(std::optional<ToolSensor> sensor);
    // The lowest machine Z the tip of tool `number` has reached on feed moves (cuts).
    std::optional<double> lowestTipZ(int number) const;
    void setTimeScale(double timeScale);

private:
    using Clock = std::chrono::steady_clock;

    struct Outbound {
        Clock::time_point produced;
        std::string bytes;
    };

    void run();
    void step(Clock::time_point now, double realSeconds, bool client);
    void writeOutput(Clock::time_point now, bool baudMatches);
    void scramble(std::string& bytes);
    void wake();

    Options options_;
    std::unique_ptr<DevicePort> port_;
    std::string devicePath_;
    int wakeFd_ = -1;

    mutable std::mutex mutex_;
    std::condition_variable hungUpChanged_;
    Controller controller_;
    bool stopRequested_ = false;
    bool hangUpRequested_ = false;
    bool hungUp_ = false;
    bool unresponsive_ = false;
    bool frozenInRun_ = false;
    bool clientOpen_ = false;
    bool booting_ = false;
    Clock::time_point bootUntil_;
    std::deque<Outbound> arriving_;  // received bytes still on their way (latency)
    std::string inbound_;
    std::deque<Outbound> outbound_;
    double receiveCredit_ = 0;
    double sendCredit_ = 0;
    std::size_t splitBytes_ = 0;
    Clock::time_point nextSplitWrite_;
    std::chrono::milliseconds answerDelay_{0};
    unsigned noiseSeed_ = 0x2545F491u;
    bool settingsMemoryBlank_ = false;

    std::thread thread_;
};

}  // namespace vgrbl
