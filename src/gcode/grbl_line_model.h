// What GRBL 1.1h does with each program line, for the time estimate: modal state and offsets, moves
// rounded to motor steps, arcs cut into segments as the controller cuts them, and the places where the
// controller empties its planner (spindle, coolant, dwell, offsets, probing, pauses, program end).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "gcode/grbl_planner.h"
#include "gcode/motion_settings.h"

class GrblLineModel {
public:
    GrblLineModel(const MotionSettings& settings, GrblPlanner& planner);

    // Interprets one line; a line the controller would refuse changes nothing. After M2 or M30 every
    // line is ignored: a sender sends nothing after the program end.
    void apply(std::string_view text);
    bool ended() const { return ended_; }
    // The real-time overrides for the moves that follow, in percent, as the controller applies them: the
    // feed override scales programmed feeds (within each axis' maximum rate), the rapid override the
    // rapid rate.
    void setOverrides(int feedPercent, int rapidPercent);

private:
    using Vec3 = std::array<double, 3>;
    struct ArcPath;
    struct ArcTurn;

    // GRBL's own limits: the slowest feed it plans (1 mm/min, in mm/s), and the "no limit" of a straight
    // junction.
    static constexpr double kMinimumFeed = 1.0 / 60;
    static constexpr double kStraightJunction = 1e38;
    static constexpr double kMmPerInch = 25.4;
    static constexpr double kMaxSteps = 9e15;  // rounded positions stay exact in a double and fit 64 bits

    // Nearest whole number of steps, halves away from zero (|steps| below kMaxSteps).
    static int64_t roundToSteps(double steps) {
        return steps >= 0 ? int64_t(steps + 0.5) : -int64_t(0.5 - steps);
    }

    // The words of one line as GRBL reads them, with each G and M command sorted into its group.
    struct Words {
        int motion = -1;       // 0, 1, 2, 3, 38 (G38.2 to G38.5), 80
        int nonModal = 0;      // 4, 10, 28, 281 (G28.1), 30, 301, 53, 92, 921
        int plane = -1;
        int units = -1;        // 20, 21
        int distance = -1;     // 90, 91
        int feedMode = -1;     // 93, 94
        int coordSelect = -1;  // 0-5
        int toolLength = 0;    // 431 (G43.1), 49
        int spindle = -1;      // 3, 4, 5
        int coolant = -1;      // bits M7 and M8 switch on (added to those on), 0 for M9, -1 for none
        int flow = -1;         // 0 pause, 2 end (M2, M30)
        uint32_t present = 0;  // value letters, bit (letter - 'A')
        double values[26] = {};

        bool has(char letter) const { return (present >> (letter - 'A')) & 1u; }
        double value(char letter) const { return values[letter - 'A']; }
        bool hasAxisWords() const { return has('X') || has('Y') || has('Z'); }
    };

    bool readWords(std::string_view text, Words& words);
    void execute(const Words& words);
    void sync();
    void setSpindleSpeed(const Words& words, int motion, bool axisMotion);
    Vec3 axisTarget(const Words& words, bool machineCoordinates, const Vec3& coordSystem) const;
    void straightMove(const Vec3& target, bool rapid, double feed);
    void arcMove(const Words& words, const Vec3& target, bool clockwise, double feed);
    void addArcSegments(const ArcPath& arc, int64_t first, int64_t count, const ArcTurn& start);
    void addArcRun(const ArcPath& arc, int64_t count, const ArcTurn& begin, const ArcTurn& end);
    void endArc(const Vec3& target);
    double junctionLimit(const Vec3& unit) const;
    double accelerationAlong(const Vec3& unit) const;
    double rapidRateAlong(const Vec3& unit) const;
    double feedSpeed(double feed, double length) const;

    GrblPlanner& planner_;
    double idleDelay_;
    double junctionDeviation_;
    double arcTolerance_;
    bool laserMode_;
    Vec3 stepsPerMm_;
    Vec3 inverseAcceleration_;  // s^2/mm
    Vec3 inverseRate_;          // s/mm

    // Modal state, as after power-up.
    int motion_ = 0;  // 0-3, 38 (probing), 80
    int plane_ = 0;   // 0 XY, 1 ZX, 2 YZ
    bool inches_ = false;
    bool incremental_ = false;
    bool inverseTime_ = false;
    int coordSelect_ = 0;
    int spindle_ = 5;  // 3, 4 or 5
    int coolant_ = 0;  // bit 0 mist, bit 1 flood
    double feed_ = 0;  // mm/min, or 1/min in inverse time
    double feedScale_ = 1;   // the feed override
    double rapidScale_ = 1;  // the rapid override
    double spindleSpeed_ = 0;

    // Where the machine is and how work coordinates map onto it.
    Vec3 position_{};
    std::array<int64_t, 3> steps_{};
    std::array<Vec3, 6> stored_{};  // G54-G59; G28 and G30 are taken to be the machine origin
    Vec3 coordSystem_{};
    Vec3 coordOffset_{};  // G92
    double toolLengthOffset_ = 0;

    // The last planned block, for the junction with the next.
    Vec3 previousUnit_{};
    double previousNominal_ = 0;
    bool ended_ = false;
};
