#include "gcode/grbl_line_model.h"

#include "gcode/grbl_words.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kUnsetFeed = 2000;  // mm/min for a feed move before any F (the controller refuses it)

enum Axis { X, Y, Z };

// GRBL's seconds for a dwell: counted in 50 ms steps, from a single-precision product.
double dwellSeconds(double p) {
    const float steps = std::ceil(20.0f * float(p));
    return steps > 0 ? double(steps) * 0.05 : 0.0;
}

}  // namespace

GrblLineModel::GrblLineModel(const MotionSettings& settings, GrblPlanner& planner)
    : planner_(planner),
      idleDelay_(settings.idleDelaySeconds()),
      junctionDeviation_(settings.junctionDeviation),
      arcTolerance_(settings.arcTolerance),
      laserMode_(settings.laserMode) {
    for (int axis = 0; axis < 3; ++axis) {
        stepsPerMm_[axis] = settings.stepsPerMm[axis] > 0 ? settings.stepsPerMm[axis] : 1.0;
        inverseAcceleration_[axis] = 1.0 / std::max(settings.acceleration[axis], 1e-6);
        inverseRate_[axis] = 60.0 / std::max(settings.maxRate[axis], 1e-6);
    }
}

void GrblLineModel::setOverrides(int feedPercent, int rapidPercent) {
    feedScale_ = feedPercent / 100.0;
    rapidScale_ = rapidPercent / 100.0;
}

void GrblLineModel::apply(std::string_view text) {
    if (ended_) return;
    Words words;
    if (readWords(text, words)) execute(words);
}

// GRBL refuses a line with an unknown letter or a command it does not have. A "$" line is a system
// command: it moves nothing.
bool GrblLineModel::readWords(std::string_view text, Words& words) {
    grblwords::Reader first(text);
    if (first.peek() == '$') return false;
    return grblwords::readWords(text, [&](char letter, double value) {
        if (letter != 'G' && letter != 'M') {
            switch (letter) {
            case 'F': case 'I': case 'J': case 'K': case 'L': case 'N': case 'P': case 'R': case 'S':
            case 'T': case 'X': case 'Y': case 'Z':
                words.present |= 1u << (letter - 'A');
                words.values[letter - 'A'] = value;
                return true;
            default: return false;
            }
        }
        // A command: its number and the hundredths after it (G38.2 has 20).
        if (!(value >= 0 && value < 1000)) return false;
        const int code = int(value);
        const int mantissa = int(100 * (value - code) + 0.5);
        if (letter == 'G') {
            switch (code) {
            case 0: case 1: case 2: case 3: case 80:
                if (mantissa != 0) return false;
                words.motion = code;
                break;
            case 38:
                if (mantissa < 20 || mantissa > 50 || mantissa % 10 != 0) return false;
                words.motion = 38;
                break;
            case 4: case 10: case 53:
                if (mantissa != 0) return false;
                words.nonModal = code;
                break;
            case 28: case 30: case 92:
                if (mantissa != 0 && mantissa != 10) return false;
                words.nonModal = mantissa ? code * 10 + 1 : code;
                break;
            case 17: case 18: case 19: words.plane = code - 17; break;
            case 20: case 21: words.units = code; break;
            case 90: case 91:
                if (mantissa == 0) words.distance = code;
                else if (code != 91 || mantissa != 10) return false;  // only G91.1 arc offsets exist
                break;
            case 93: case 94: words.feedMode = code; break;
            case 54: case 55: case 56: case 57: case 58: case 59: words.coordSelect = code - 54; break;
            case 43:
                if (mantissa != 10) return false;
                words.toolLength = 431;
                break;
            case 49: words.toolLength = 49; break;
            case 40: case 61: break;
            default: return false;
            }
            if (code != 38 && code != 28 && code != 30 && code != 92 && code != 43 && code != 91 && mantissa != 0)
                return false;
        } else {
            if (mantissa != 0) return false;
            switch (code) {
            case 0: words.flow = 0; break;
            case 1: break;  // optional stop: GRBL ignores it
            case 2: case 30: words.flow = 2; break;
            case 3: case 4: case 5: words.spindle = code; break;
            case 7: words.coolant = std::max(words.coolant, 0) | 1; break;
            case 8: words.coolant = std::max(words.coolant, 0) | 2; break;
            case 9: words.coolant = 0; break;
            case 56: break;
            default: return false;
            }
        }
        return true;
    });
}

void GrblLineModel::sync() { planner_.drain(idleDelay_); }

// The block's S word. The controller empties its planner to change the speed of a running spindle, except
// in laser mode on a line that moves, where the power travels with the move.
void GrblLineModel::setSpindleSpeed(const Words& words, int motion, bool axisMotion) {
    const double speed = words.has('S') ? words.value('S') : spindleSpeed_;
    bool forceSync = false;
    bool isMotion = false;
    if (laserMode_) {
        const bool laserOff = motion != 1 && motion != 2 && motion != 3;
        if (axisMotion) {
            isMotion = true;
        } else if (spindle_ == 3) {
            // Constant-power laser: changing between a cutting and a non-cutting mode without a move.
            const bool wasCutting = motion_ == 1 || motion_ == 2 || motion_ == 3;
            forceSync = wasCutting ? laserOff : !laserOff;
        }
    }
    if (speed != spindleSpeed_ || forceSync) {
        if (spindle_ != 5 && !isMotion) sync();
        spindleSpeed_ = speed;
    }
}

GrblLineModel::Vec3 GrblLineModel::axisTarget(const Words& words, bool machineCoordinates,
                                              const Vec3& coordSystem) const {
    const double scale = inches_ ? kMmPerInch : 1.0;
    Vec3 target = position_;
    const char letters[3] = {'X', 'Y', 'Z'};
    for (int axis = 0; axis < 3; ++axis) {
        if (!words.has(letters[axis])) continue;
        const double value = words.value(letters[axis]) * scale;
        if (machineCoordinates) target[axis] = value;
        else if (incremental_) target[axis] = position_[axis] + value;
        else target[axis] = value + coordSystem[axis] + coordOffset_[axis] + (axis == Z ? toolLengthOffset_ : 0.0);
    }
    return target;
}

void GrblLineModel::execute(const Words& w) {
    if (w.nonModal == 4 && !w.has('P')) return;  // a dwell needs its time
    const int motion = w.motion >= 0 ? w.motion : motion_;
    const bool nonModalAxes = w.nonModal == 10 || w.nonModal == 28 || w.nonModal == 30 || w.nonModal == 92;
    const bool axisMotion = w.hasAxisWords() && !nonModalAxes && w.toolLength != 431;

    // Feed rate mode and feed rate, in the units of this block.
    const bool inverse = w.feedMode >= 0 ? w.feedMode == 93 : inverseTime_;
    const bool blockInches = w.units >= 0 ? w.units == 20 : inches_;
    double feed = feed_;
    if (inverse) {
        feed = w.has('F') ? w.value('F') : 0;
    } else if (w.has('F')) {
        feed = w.value('F') * (blockInches ? kMmPerInch : 1.0);
    } else if (inverseTime_) {
        feed = 0;  // back from inverse time without an F: no feed known
    }
    inverseTime_ = inverse;
    feed_ = feed;

    setSpindleSpeed(w, motion, axisMotion);
    if (w.spindle >= 0 && w.spindle != spindle_) {
        sync();
        spindle_ = w.spindle;
    }
    const int coolant = w.coolant < 0 ? coolant_ : (w.coolant == 0 ? 0 : (coolant_ | w.coolant));
    if (coolant != coolant_) {
        sync();
        coolant_ = coolant;
    }
    if (w.nonModal == 4) {
        sync();
        planner_.wait(dwellSeconds(w.has('P') ? w.value('P') : 0));
    }
    if (w.plane >= 0) plane_ = w.plane;
    inches_ = blockInches;
    const double scale = inches_ ? kMmPerInch : 1.0;

    // Targets are worked out before the offsets of this block change, as the controller does.
    Vec3 coordSystem = coordSystem_;
    if (w.coordSelect >= 0 && w.coordSelect != coordSelect_) coordSystem = stored_[size_t(w.coordSelect)];
    if (w.distance >= 0) incremental_ = w.distance == 91;
    const Vec3 target = axisTarget(w, w.nonModal == 53, coordSystem);

    if (w.toolLength != 0) {
        const double offset = w.toolLength == 49 ? 0.0 : (w.has('Z') ? w.value('Z') * scale : toolLengthOffset_);
        if (offset != toolLengthOffset_) {
            sync();
            toolLengthOffset_ = offset;
        }
    }
    if (w.coordSelect >= 0 && w.coordSelect != coordSelect_) {
        sync();
        coordSelect_ = w.coordSelect;
        coordSystem_ = coordSystem;
    }

    const char letters[3] = {'X', 'Y', 'Z'};
    switch (w.nonModal) {
    case 10: {
        // G10 L2 / L20: stored coordinate systems are written to memory; the planner empties first.
        const int l = w.has('L') ? int(w.value('L')) : 0;
        const int p = w.has('P') ? int(w.value('P')) : -1;
        if ((l != 2 && l != 20) || p < 0 || p > 6) break;
        const int index = p == 0 ? coordSelect_ : p - 1;
        sync();
        Vec3& stored = stored_[size_t(index)];
        for (int axis = 0; axis < 3; ++axis) {
            if (!w.has(letters[axis])) continue;
            const double value = w.value(letters[axis]) * scale;
            if (l == 2) stored[axis] = value;
            else stored[axis] = position_[axis] - coordOffset_[axis] - value - (axis == Z ? toolLengthOffset_ : 0.0);
        }
        if (index == coordSelect_) coordSystem_ = stored;
        break;
    }
    case 28:
    case 30: {
        // Through the given point, if any, to the stored position: only the named axes go there.
        Vec3 home{};
        if (w.hasAxisWords()) {
            straightMove(target, true, feed);
            for (int axis = 0; axis < 3; ++axis) {
                if (!w.has(letters[axis])) home[axis] = position_[axis];
            }
        }
        straightMove(home, true, feed);
        break;
    }
    case 281:
    case 301: sync(); break;
    case 92:
        sync();
        for (int axis = 0; axis < 3; ++axis) {
            if (!w.has(letters[axis])) continue;
            coordOffset_[axis] = position_[axis] - coordSystem_[axis] - w.value(letters[axis]) * scale -
                                 (axis == Z ? toolLengthOffset_ : 0.0);
        }
        break;
    case 921:
        sync();
        coordOffset_ = Vec3{};
        break;
    default: break;
    }

    motion_ = motion;
    if (axisMotion && motion != 80) {
        const double moveFeed = feed > 0 ? feed : (inverse ? 0.0 : kUnsetFeed);
        switch (motion) {
        case 0: straightMove(target, true, moveFeed); break;
        case 1: straightMove(target, false, moveFeed); break;
        case 2:
        case 3: arcMove(w, target, motion == 2, moveFeed); break;
        case 38:
            // Probing empties the planner before and waits for the probe to stop; it is timed to its target.
            sync();
            straightMove(target, false, moveFeed);
            sync();
            break;
        default: break;
        }
    }

    if (w.flow == 0) {
        sync();  // a pause: the time until the operator resumes is not the machine's
    } else if (w.flow == 2) {
        sync();
        ended_ = true;
    }
}

double GrblLineModel::accelerationAlong(const Vec3& unit) const {
    return 1.0 / std::max({std::fabs(unit[X]) * inverseAcceleration_[X], std::fabs(unit[Y]) * inverseAcceleration_[Y],
                            std::fabs(unit[Z]) * inverseAcceleration_[Z]});
}

double GrblLineModel::rapidRateAlong(const Vec3& unit) const {
    return 1.0 / std::max({std::fabs(unit[X]) * inverseRate_[X], std::fabs(unit[Y]) * inverseRate_[Y],
                            std::fabs(unit[Z]) * inverseRate_[Z]});
}

// mm/s of a feed move: F in mm/min, or in inverse time the whole move in 1/F minutes; with the feed override.
double GrblLineModel::feedSpeed(double feed, double length) const {
    return (inverseTime_ ? feed * length : feed) / 60.0 * feedScale_;
}

// The squared speed the corner from the previous block into one along `unit` allows: the junction
// deviation rule with the acceleration along the corner's bisector. A straight junction has no limit, a
// reversal none but a stop.
double GrblLineModel::junctionLimit(const Vec3& unit) const {
    double cosTheta = 0;
    Vec3 junction{};
    for (int axis = 0; axis < 3; ++axis) {
        cosTheta -= previousUnit_[axis] * unit[axis];
        junction[axis] = unit[axis] - previousUnit_[axis];
    }
    if (cosTheta > 0.999999) return 0;
    if (cosTheta < -0.999999) return kStraightJunction;
    const double length = std::sqrt(junction[X] * junction[X] + junction[Y] * junction[Y] + junction[Z] * junction[Z]);
    for (double& component : junction) component /= length;
    const double sinHalf = std::sqrt(0.5 * (1 - cosTheta));
    return std::max(0.0, accelerationAlong(junction) * junctionDeviation_ * sinHalf / (1 - sinHalf));
}

void GrblLineModel::straightMove(const Vec3& target, bool rapid, double feed) {
    std::array<int64_t, 3> steps{};
    Vec3 delta{};
    double length = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const double exact = target[axis] * stepsPerMm_[axis];
        if (!(std::fabs(exact) < kMaxSteps)) return;  // out of any machine's reach, or not a number
        steps[axis] = roundToSteps(exact);
        delta[axis] = double(steps[axis] - steps_[axis]) / stepsPerMm_[axis];
        length += delta[axis] * delta[axis];
    }
    position_ = target;
    if (steps == steps_) return;  // less than a step on every axis: the controller drops the block
    steps_ = steps;
    length = std::sqrt(length);
    Vec3 unit;
    for (int axis = 0; axis < 3; ++axis) unit[axis] = delta[axis] / length;

    const double rapidRate = rapidRateAlong(unit);
    double nominal = rapid ? rapidRate * rapidScale_ : std::min(feedSpeed(feed, length), rapidRate);
    nominal = std::max(nominal, kMinimumFeed);
    PlannerRun run;
    run.length = length;
    run.acceleration = accelerationAlong(unit);
    run.nominalSpeed = nominal;
    run.firstEntryLimit = std::min({junctionLimit(unit), nominal * nominal, previousNominal_ * previousNominal_});
    run.innerEntryLimit = run.firstEntryLimit;
    planner_.add(run);
    previousUnit_ = unit;
    previousNominal_ = nominal;
}
