// The virtual controller's G-code parser: GRBL 1.1's words, checks, error codes and modal state.
#pragma once

#include "axes.h"
#include "settings.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vgrbl {

enum class MoveKind { Feed, Rapid, Jog, Probe, Homing };
enum class SpindleMode { Off, Clockwise, CounterClockwise };
enum class ProgramFlow { None, Pause, End };

struct Coolant {
    bool mist = false;
    bool flood = false;
    bool operator==(const Coolant& o) const { return mist == o.mist && flood == o.flood; }
    bool operator!=(const Coolant& o) const { return !(*this == o); }
};

// One straight move for the planner, in machine coordinates.
struct Move {
    Vec3 target{};
    double feedMmPerMin = 0;  // ignored for rapids
    MoveKind kind = MoveKind::Feed;
    double spindleSpeed = 0;  // the S value carried with the move (laser mode)
};

struct ProbeRequest {
    Move move;
    bool away = false;        // G38.4/G38.5: move until contact is lost
    bool alarmOnFail = true;  // G38.2/G38.4 raise an alarm when nothing triggers
};

// Stored coordinate data (the controller's EEPROM): 0-5 are G54-G59, 6 is G28, 7 is G30.
constexpr int kStoredG28 = 6;
constexpr int kStoredG30 = 7;
using StoredOffsets = std::array<Vec3, 8>;

struct CoordWrite {
    int index = 0;
    Vec3 values{};
};

struct SpindleChange {
    SpindleMode mode = SpindleMode::Off;
    double speed = 0;
};

// What one accepted line asks the machine to do, in GRBL's order of execution. Spindle, coolant,
// dwell, work offset changes, coordinate writes and program flow wait until all motion before them has
// finished.
struct BlockActions {
    std::vector<SpindleChange> spindle;
    std::optional<Coolant> coolant;
    std::optional<double> dwellSeconds;
    bool offsetsChanged = false;  // G92, G92.1, another coordinate system, a new tool length offset
    std::optional<CoordWrite> coordWrite;
    std::vector<Move> moves;
    std::optional<ProbeRequest> probe;
    ProgramFlow flow = ProgramFlow::None;
};

struct ModalState {
    int motion = 0;  // 0-3, 80, or 140-143 for G38.2-G38.5
    int coordSelect = 0;
    int plane = 0;  // 0 XY, 1 ZX, 2 YZ
    bool inches = false;
    bool incremental = false;
    bool inverseTime = false;
    SpindleMode spindle = SpindleMode::Off;
    Coolant coolant;
};

struct ParserState {
    ModalState modal;
    double feedRate = 0;  // mm/min, or the inverse-time value under G93
    double spindleSpeed = 0;
    int tool = 0;
    Vec3 position{};  // where the last accepted motion ends, machine coordinates
    Vec3 coordSystem{};
    Vec3 coordOffset{};  // G92
    double toolLengthOffset = 0;
};

// Features GRBL leaves out unless it is compiled with them; the build information lists the ones in.
struct BuildOptions {
    bool mistCoolant = false;      // M7 ("M" in the options)
    bool parkingOverride = false;  // M56 ("R" in the options)
};

class GcodeParser {
public:
    void setBuildOptions(const BuildOptions& options) { options_ = options; }

    // Back to power-up modes with the stored offsets of G54 and the given machine position.
    void reset(const StoredOffsets& stored, const Vec3& machinePosition);

    // Parses one line in GRBL's form (upper case, no blanks, no comments). Returns a status code; on
    // success the modal state is updated and `actions` says what the machine must do.
    int execute(std::string_view line, const Settings& settings, const StoredOffsets& stored,
                BlockActions& actions);
    // Parses the words after "$J=" into one jog move.
    int executeJog(std::string_view words, const Settings& settings, const StoredOffsets& stored, Move& jog);

    // Steps the controller takes when their turn comes in the line's execution.
    bool applyCoordWrite(const CoordWrite& write);  // true when the active work offset changed
    void finishProgram(const StoredOffsets& stored);  // M2/M30: reset the modes GRBL resets
    void syncPosition(const Vec3& machinePosition) { state_.position = machinePosition; }

    const ParserState& state() const { return state_; }
    // Work coordinate offset: active system + G92 + tool length on Z.
    Vec3 workOffset() const;
    // The "[GC:...]" line of "$G", without the line end.
    std::string modesReport(bool reportInches) const;

private:
    int parse(std::string_view line, bool jog, const Settings& settings, const StoredOffsets& stored,
              BlockActions& actions);

    ParserState state_;
    BuildOptions options_;
};

}  // namespace vgrbl
