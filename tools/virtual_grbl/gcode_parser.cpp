/*
 * Turns one G-code block, or the words of a jog, into changes of a persistent parser state and a
 * BlockActions list for the machine. Each parse runs in three passes: it reads every word into
 * modal groups and value words, checks the block as a whole, and only then updates the modal state
 * and lists moves, spindle and coolant changes, dwells, coordinate writes and probe requests.
 * Positions are kept in machine millimetres; work coordinates are converted by adding the active
 * coordinate system, the G92 offset and, on Z, the tool length offset. G10, G28.1 and G30.1 do not
 * touch the stored offsets: they come back as a CoordWrite, and the caller passes it to
 * applyCoordWrite once it runs. reset has to seed position and G54 before the first block, and
 * finishProgram restores the program-end modes.
 */
#include "gcode_parser.h"

#include "grbl_codes.h"
#include "number_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace vgrbl {

namespace {

constexpr double kMmPerInch = 25.4;
// Travel this close to zero counts as a full turn, so an arc whose end equals its start becomes a
// complete circle instead of nothing.
constexpr double kArcAngularTravelEpsilon = 5e-7;
constexpr int kMaxLineNumber = 10000000;
constexpr int kMaxToolNumber = 255;

constexpr int kMotionSeek = 0;
constexpr int kMotionLinear = 1;
constexpr int kMotionCwArc = 2;
constexpr int kMotionCcwArc = 3;
// Probe modes are stored as 38 + tenths + 100, as parse builds them: G38.2 becomes 38 + 2 + 100 =
// 140, and G38.5 becomes 143.
constexpr int kMotionProbeToward = 140;
constexpr int kMotionProbeTowardNoError = 141;
constexpr int kMotionProbeAway = 142;
constexpr int kMotionProbeAwayNoError = 143;
constexpr int kMotionNone = 80;

// Each value is the G number, except that the .1 forms add ten: G28.1 becomes 38, G30.1 becomes 40
// and G92.1 becomes 102.
enum NonModal {
    kNoNonModal = 0,
    kDwell = 4,
    kSetCoordinateData = 10,
    kGoHome0 = 28,
    kSetHome0 = 38,
    kGoHome1 = 30,
    kSetHome1 = 40,
    kAbsoluteOverride = 53,
    kSetCoordinateOffset = 92,
    kResetCoordinateOffset = 102,
};

// Which command in the block claims the axis words. Only one may do so per block, otherwise parse
// returns kAxisCommandConflict.
enum AxisCommand { kAxisNone, kAxisNonModal, kAxisMotionMode, kAxisToolLengthOffset };

// Modal groups, as bits of the command words seen in one block.
enum Group { kG0, kG1, kG2, kG3, kG4, kG5, kG6, kG7, kG8, kG12, kG13, kM4, kM7, kM8, kM9 };
// Value words, as bits of the value words seen in one block.
enum Word { kF, kI, kJ, kK, kL, kN, kP, kR, kS, kT, kX, kY, kZ };

constexpr unsigned bit(int n) { return 1u << n; }
constexpr unsigned kAxisWordBits = bit(kX) | bit(kY) | bit(kZ);

// Compares positions per axis within 1e-6 mm. It is used to reject arcs given by radius and probes
// whose target is where the machine already is.
bool samePosition(const Vec3& a, const Vec3& b) {
    return std::fabs(a[0] - b[0]) < 1e-6 && std::fabs(a[1] - b[1]) < 1e-6 && std::fabs(a[2] - b[2]) < 1e-6;
}

// Straight segments that follow an arc within the arc tolerance ($12), as GRBL plans them.
void appendArc(std::vector<Move>& moves, Move segment, const Vec3& start, const Vec3& target, const Vec3& offset,
               double radius, int axis0, int axis1, int axisLinear, bool clockwise, double tolerance) {
    // The centre is the start plus the I/J/K offset. r0 and r1 point from the centre to the start,
    // rt0 and rt1 from the centre to the target.
    const double center0 = start[axis0] + offset[axis0];
    const double center1 = start[axis1] + offset[axis1];
    const double r0 = -offset[axis0];
    const double r1 = -offset[axis1];
    const double rt0 = target[axis0] - center0;
    const double rt1 = target[axis1] - center1;
    // Signed angle from the start radius to the target radius, found from their cross and dot
    // products. It lies in (-π, π].
    double angularTravel = std::atan2(r0 * rt1 - r1 * rt0, r0 * rt0 + r1 * rt1);
    if (clockwise) {
        // A clockwise arc needs negative travel, so a result near zero or above it loses a full
        // turn. Coincident start and end thus give -2π, a full circle.
        if (angularTravel >= -kArcAngularTravelEpsilon) angularTravel -= 2 * M_PI;
    } else if (angularTravel <= kArcAngularTravelEpsilon) {
        angularTravel += 2 * M_PI;
    }
    // Length allowed per segment so the chord stays within the tolerance of the arc. For example r
    // = 10 and $12 = 0.002 give sqrt(0.002 × 19.998) = 0.2; a quarter circle then yields floor(0.5
    // × 1.5708 × 10 / 0.2) = 39 segments.
    const double chord = std::sqrt(tolerance * (2 * radius - tolerance));
    // A zero or NaN chord gives zero segments, so only the final straight move to the target is
    // emitted. The count is capped at 65535.
    double segments = chord > 0 ? std::floor(std::fabs(0.5 * angularTravel * radius) / chord) : 0.0;
    segments = std::fmin(segments, 65535.0);
    const int count = static_cast<int>(segments);
    Vec3 point = start;
    // The intermediate points rotate the start vector by i/count of the travel, and the linear
    // axis advances in proportion, which makes a helix. The last segment uses the exact target, so
    // rounding never leaves the end off.
    for (int i = 1; i < count; ++i) {
        const double theta = angularTravel * i / count;
        point[axis0] = center0 + r0 * std::cos(theta) - r1 * std::sin(theta);
        point[axis1] = center1 + r0 * std::sin(theta) + r1 * std::cos(theta);
        point[axisLinear] = start[axisLinear] + (target[axisLinear] - start[axisLinear]) * i / count;
        segment.target = point;
        moves.push_back(segment);
    }
    segment.target = target;
    moves.push_back(segment);
}

}  // namespace

// Starts from a fresh ParserState with G54's stored values active and the given machine position.
// Other modes fall back to the ParserState defaults.
void GcodeParser::reset(const StoredOffsets& stored, const Vec3& machinePosition) {
    state_ = ParserState();
    state_.coordSystem = stored[0];
    state_.position = machinePosition;
}

// The WCO that reports show: active coordinate system plus the G92 offset, with the tool length
// offset added on Z only.
Vec3 GcodeParser::workOffset() const {
    Vec3 wco = state_.coordSystem + state_.coordOffset;
    wco[2] += state_.toolLengthOffset;
    return wco;
}

// Applies a stored-offset write to the live offsets only when it targets the system now selected.
// It returns false otherwise, and the caller keeps the stored copy.
bool GcodeParser::applyCoordWrite(const CoordWrite& write) {
    if (write.index != state_.modal.coordSelect) return false;
    state_.coordSystem = write.values;
    return true;
}

// The M2/M30 modes: G1, G17, G90, G94, G54, M5 and M9, with G54's stored values active again.
// Units, the G92 offset, the tool length offset, feed and speed are left as they are.
void GcodeParser::finishProgram(const StoredOffsets& stored) {
    ModalState& m = state_.modal;
    m.motion = kMotionLinear;
    m.plane = 0;
    m.incremental = false;
    m.inverseTime = false;
    m.coordSelect = 0;
    m.spindle = SpindleMode::Off;
    m.coolant = Coolant();
    state_.coordSystem = stored[0];
}

// Clears the actions before parsing, so an error leaves no moves from an earlier block.
int GcodeParser::execute(std::string_view line, const Settings& settings, const StoredOffsets& stored,
                         BlockActions& actions) {
    actions = BlockActions();
    return parse(line, false, settings, stored, actions);
}

// A jog line without axis words still yields a jog move, to the current position. Otherwise the
// single move parse produced is returned.
int GcodeParser::executeJog(std::string_view words, const Settings& settings, const StoredOffsets& stored,
                            Move& jog) {
    BlockActions actions;
    const int result = parse(words, true, settings, stored, actions);
    if (result != status::kOk) return result;
    if (actions.moves.empty()) {
        jog = Move();
        jog.kind = MoveKind::Jog;
        jog.target = state_.position;
    } else {
        jog = actions.moves.front();
    }
    return status::kOk;
}

int GcodeParser::parse(std::string_view line, bool jog, const Settings& settings, const StoredOffsets& stored,
                       BlockActions& actions) {
    // Parsing works on a copy of the modal state; state_ is only changed in step 3, after every
    // check passed.
    ModalState modal = state_.modal;
    if (jog) {
        // A jog always moves linearly at units per minute, whatever modes the program has set.
        modal.motion = kMotionLinear;
        modal.inverseTime = false;
    }
    int nonModal = kNoNonModal;
    int axisCommand = kAxisNone;
    unsigned axisWords = 0;  // bits 0-2 for X, Y, Z
    unsigned ijkWords = 0;
    unsigned commandWords = 0;
    unsigned valueWords = 0;
    int toolLengthMode = 0;  // 0 unchanged, 1 G49, 2 G43.1
    Vec3 xyz{};
    Vec3 ijk{};
    double f = 0, p = 0, r = 0, s = 0;
    int l = 0, t = 0;
    double n = 0;

    // Step 1: read every word, sort commands into their modal groups and note the value words.
    std::size_t pos = 0;
    while (pos < line.size()) {
        const char letter = line[pos];
        if (letter < 'A' || letter > 'Z') return status::kExpectedCommandLetter;
        ++pos;
        double value = 0;
        if (!readGrblNumber(line, pos, value)) return status::kBadNumberFormat;
        const double whole = std::trunc(value);
        // Negative values and values of 256 or more become 255, which no G or M case accepts. G-1
        // is therefore answered as an unsupported command.
        const int intValue = (whole >= 0 && whole < 256) ? static_cast<int>(whole) : 255;
        // Hundredths of the fraction: G38.2 gives 20 and G43.1 gives 10. A negative fraction gives
        // a negative mantissa, which the check after the G switch does not reject.
        int mantissa = static_cast<int>(std::lround(100 * (value - whole)));
        int group = -1;
        switch (letter) {
        case 'G':
            switch (intValue) {
            case 10:
            case 28:
            case 30:
            case 92:
                // Only the plain G10, G28, G30 and G92 claim the axis words. Their .1 forms take
                // none.
                if (mantissa == 0) {
                    if (axisCommand) return status::kAxisCommandConflict;
                    axisCommand = kAxisNonModal;
                }
                [[fallthrough]];
            case 4:
            case 53:
                group = kG0;
                nonModal = intValue;
                // Folds the .1 into the non-modal code, so G28.1 becomes 28 + 10 = 38, kSetHome0.
                // The mantissa is cleared so the integer check below passes.
                if (intValue == 28 || intValue == 30 || intValue == 92) {
                    if (mantissa != 0 && mantissa != 10) return status::kUnsupportedCommand;
                    nonModal += mantissa;
                    mantissa = 0;
                }
                break;
            case 0:
            case 1:
            case 2:
            case 3:
            // The motion commands claim the axis words; G80 falls through below them without doing
            // so.
            case 38:
                if (axisCommand) return status::kAxisCommandConflict;
                axisCommand = kAxisMotionMode;
                [[fallthrough]];
            case 80:
                group = kG1;
                modal.motion = intValue;
                if (intValue == 38) {
                    if (mantissa != 20 && mantissa != 30 && mantissa != 40 && mantissa != 50)
                        return status::kUnsupportedCommand;
                    // For example G38.3 gives a mantissa of 30, so 38 + 3 + 100 = 141,
                    // kMotionProbeTowardNoError.
                    modal.motion += mantissa / 10 + 100;
                    mantissa = 0;
                }
                break;
            case 17:
            case 18:
            case 19:
                group = kG2;
                modal.plane = intValue - 17;
                break;
            case 90:
            case 91:
                // G90 and G91 set the distance mode. G91.1 is accepted in its own group and
                // changes nothing, while G90.1 and any other fraction are refused.
                if (mantissa == 0) {
                    group = kG3;
                    modal.incremental = intValue == 91;
                } else {
                    group = kG4;
                    if (mantissa != 10 || intValue == 90) return status::kUnsupportedCommand;
                    mantissa = 0;
                }
                break;
            case 93:
            case 94:
                group = kG5;
                modal.inverseTime = intValue == 93;
                break;
            case 20:
            case 21:
                group = kG6;
                modal.inches = intValue == 20;
                break;
            // G40 is accepted only for its modal group and has no effect.
            case 40: group = kG7; break;
            case 43:
            case 49:
                group = kG8;
                // G43.1 and G49 claim the axis words, so the Z of a G43.1 block is its offset
                // value, not a target.
                if (axisCommand) return status::kAxisCommandConflict;
                axisCommand = kAxisToolLengthOffset;
                if (intValue == 49) {
                    toolLengthMode = 1;
                } else if (mantissa == 10) {
                    toolLengthMode = 2;
                } else {
                    return status::kUnsupportedCommand;
                }
                mantissa = 0;
                break;
            case 54:
            case 55:
            case 56:
            case 57:
            case 58:
            case 59:
                group = kG12;
                modal.coordSelect = intValue - 54;
                break;
            case 61:
                group = kG13;
                if (mantissa != 0) return status::kUnsupportedCommand;
                break;
            default: return status::kUnsupportedCommand;
            }
            // Any fraction still left over means a command that takes no fraction, such as G1.5.
            if (mantissa > 0) return status::kCommandValueNotInteger;
            // Two commands of one modal group in a block, such as G0 G1, are refused.
            if (commandWords & bit(group)) return status::kModalGroupViolation;
            commandWords |= bit(group);
            break;
        case 'M':
            if (mantissa > 0) return status::kCommandValueNotInteger;
            switch (intValue) {
            case 0:
            case 1:
            case 2:
            case 30:
                group = kM4;
                // M0 pauses and M2/M30 end the program. M1 only occupies the group and requests
                // nothing.
                if (intValue == 0) actions.flow = ProgramFlow::Pause;
                else if (intValue != 1) actions.flow = ProgramFlow::End;
                break;
            case 3:
            case 4:
            case 5:
                group = kM7;
                modal.spindle = intValue == 3   ? SpindleMode::Clockwise
                                : intValue == 4 ? SpindleMode::CounterClockwise
                                                : SpindleMode::Off;
                break;
            case 7:
                if (!options_.mistCoolant) return status::kUnsupportedCommand;
                [[fallthrough]];
            case 8:
            case 9:
                group = kM8;
                // M7 and M8 add to the coolant already on and M9 clears both. Because they share a
                // group, a single block can give only one of them.
                if (intValue == 7) modal.coolant.mist = true;
                else if (intValue == 8) modal.coolant.flood = true;
                else modal.coolant = Coolant();
                break;
            case 56:
                // M56 exists only with the parking override option. Its P word is consumed further
                // down.
                if (!options_.parkingOverride) return status::kUnsupportedCommand;
                group = kM9;
                break;
            default: return status::kUnsupportedCommand;
            }
            if (commandWords & bit(group)) return status::kModalGroupViolation;
            commandWords |= bit(group);
            break;
        default: {
            int word = -1;
            switch (letter) {
            case 'F': word = kF; f = value; break;
            case 'I': word = kI; ijk[0] = value; ijkWords |= bit(0); break;
            case 'J': word = kJ; ijk[1] = value; ijkWords |= bit(1); break;
            case 'K': word = kK; ijk[2] = value; ijkWords |= bit(2); break;
            case 'L': word = kL; l = intValue; break;
            case 'N': word = kN; n = whole; break;
            case 'P': word = kP; p = value; break;
            case 'R': word = kR; r = value; break;
            case 'S': word = kS; s = value; break;
            case 'T':
                word = kT;
                // T is checked against 255 on the raw value, so T300 is refused here and not
                // clamped.
                if (value > kMaxToolNumber) return status::kMaxValueExceeded;
                t = intValue;
                break;
            case 'X': word = kX; xyz[0] = value; axisWords |= bit(0); break;
            case 'Y': word = kY; xyz[1] = value; axisWords |= bit(1); break;
            case 'Z': word = kZ; xyz[2] = value; axisWords |= bit(2); break;
            default: return status::kUnsupportedCommand;
            }
            // A value word given twice in one block, such as two X words, is refused.
            if (valueWords & bit(word)) return status::kWordRepeated;
            // F, N, P, T and S must not be negative. Axis words and I, J, K, L and R may be.
            if ((bit(word) & (bit(kF) | bit(kN) | bit(kP) | bit(kT) | bit(kS))) && value < 0.0)
                return status::kNegativeValue;
            valueWords |= bit(word);
            break;
        }
        }
    }

    // Step 2: check the block as a whole, in GRBL's order.
    if (axisWords && !axisCommand) axisCommand = kAxisMotionMode;
    // Line numbers above 10,000,000 are refused.
    if ((valueWords & bit(kN)) && n > kMaxLineNumber) return status::kInvalidLineNumber;

    // Jogs need their own F. G93 needs F on every feed or arc line and leaves it unconverted,
    // because it is the inverse of minutes. In G94 following G94, F is converted from inches or
    // inherited from the last block. When a block leaves G93 for G94, the feed is neither
    // inherited nor converted, so a feed move without F fails at the zero-feed check.
    if (jog) {
        if (!(valueWords & bit(kF))) return status::kUndefinedFeedRate;
        if (modal.inches) f *= kMmPerInch;
    } else if (modal.inverseTime) {
        if (axisCommand == kAxisMotionMode && modal.motion != kMotionNone && modal.motion != kMotionSeek &&
            !(valueWords & bit(kF)))
            return status::kUndefinedFeedRate;
    } else if (!state_.modal.inverseTime) {
        if (valueWords & bit(kF)) {
            if (modal.inches) f *= kMmPerInch;
        } else {
            f = state_.feedRate;
        }
    }
    // S is modal: a block without it keeps the last speed.
    if (!(valueWords & bit(kS))) s = state_.spindleSpeed;

    // A dwell needs P, and P is consumed so it does not count as an unused word.
    if (nonModal == kDwell) {
        if (!(valueWords & bit(kP))) return status::kValueWordMissing;
        valueWords &= ~bit(kP);
    }

    // The arc plane maps to axis0, axis1 and the linear axis: G17 is X-Y with Z linear, G18 is Z-X
    // with Y linear, and G19 is Y-Z with X linear.
    int axis0 = 0, axis1 = 1, axisLinear = 2;
    if (modal.plane == 1) {
        axis0 = 2, axis1 = 0, axisLinear = 1;
    } else if (modal.plane == 2) {
        axis0 = 1, axis1 = 2, axisLinear = 0;
    }

    // Only the axis words given are converted, before any offsets are added, so all later math is
    // in millimetres.
    if (modal.inches) {
        for (int i = 0; i < kAxisCount; ++i) {
            if (axisWords & bit(i)) xyz[i] *= kMmPerInch;
        }
    }

    // G43.1 must carry a Z word and no other axis word.
    if (axisCommand == kAxisToolLengthOffset && toolLengthMode == 2 && axisWords != bit(2))
        return status::kG43DynamicAxisError;

    // Selecting a different system takes its stored values. Re-selecting the active one keeps the
    // live values, which may already include a written CoordWrite.
    Vec3 blockCoordSystem = state_.coordSystem;
    if (commandWords & bit(kG12)) {
        if (modal.coordSelect != state_.modal.coordSelect) blockCoordSystem = stored[modal.coordSelect];
    }

    std::optional<CoordWrite> coordWrite;
    switch (nonModal) {
    // G10 needs P and L. P0 means the active system, P1 to P6 mean G54 to G59, and P7 or more is
    // refused. L2 stores the given values, and R is not allowed with it. Any L other than 2 or 20
    // is refused.
    case kSetCoordinateData: {
        if (!axisWords) return status::kNoAxisWords;
        if ((valueWords & (bit(kP) | bit(kL))) != (bit(kP) | bit(kL))) return status::kValueWordMissing;
        int coordSelect = static_cast<int>(std::trunc(p));
        if (coordSelect > 6) return status::kUnsupportedCoordSys;
        if (l != 20) {
            if (l != 2) return status::kUnsupportedCommand;
            if (valueWords & bit(kR)) return status::kUnsupportedCommand;
        }
        valueWords &= ~(bit(kL) | bit(kP));
        // P is truncated, so P1.7 selects G54. P0 resolves to the system selected in this block.
        coordSelect = coordSelect > 0 ? coordSelect - 1 : modal.coordSelect;
        CoordWrite write;
        write.index = coordSelect;
        write.values = stored[coordSelect];
        for (int i = 0; i < kAxisCount; ++i) {
            if (!(axisWords & bit(i))) continue;
            // L20 stores the values that make the current position read as given. For example,
            // machine X -100, no G92 and L20 X10 store -100 - 0 - 10 = -110.
            if (l == 20) {
                write.values[i] = state_.position[i] - state_.coordOffset[i] - xyz[i];
                if (i == 2) write.values[i] -= state_.toolLengthOffset;
            } else {
                write.values[i] = xyz[i];
            }
        }
        coordWrite = write;
        break;
    }
    // G92 sets the offset so the current position reads the given value; axes without a word keep
    // their current G92 offset. For example, machine Z -30, G54 Z -20 and G92 Z5 give -30 + 20 - 5
    // = -15.
    case kSetCoordinateOffset:
        if (!axisWords) return status::kNoAxisWords;
        for (int i = 0; i < kAxisCount; ++i) {
            if (axisWords & bit(i)) {
                xyz[i] = state_.position[i] - blockCoordSystem[i] - xyz[i];
                if (i == 2) xyz[i] -= state_.toolLengthOffset;
            } else {
                xyz[i] = state_.coordOffset[i];
            }
        }
        break;
    default:
        // Axis words become a machine target. Missing axes keep the current position and G53 takes
        // the values as machine coordinates. Absolute mode adds the system, G92 and, on Z, the
        // tool length offset; for example, G54 X -50 and X10 give -40. Incremental mode adds the
        // current position.
        if (axisCommand != kAxisToolLengthOffset && axisWords) {
            for (int i = 0; i < kAxisCount; ++i) {
                if (!(axisWords & bit(i))) {
                    xyz[i] = state_.position[i];
                } else if (nonModal != kAbsoluteOverride) {
                    if (!modal.incremental) {
                        xyz[i] += blockCoordSystem[i] + state_.coordOffset[i];
                        if (i == 2) xyz[i] += state_.toolLengthOffset;
                    } else {
                        xyz[i] += state_.position[i];
                    }
                }
            }
        }
        switch (nonModal) {
        // ijk holds the stored G28/G30 position as the final target and xyz the optional
        // intermediate point. With axis words, only the named axes go to the stored position.
        // Without them, every axis does and no intermediate move is made.
        case kGoHome0:
        case kGoHome1:
            ijk = stored[nonModal == kGoHome0 ? kStoredG28 : kStoredG30];
            if (axisWords) {
                for (int i = 0; i < kAxisCount; ++i) {
                    if (!(axisWords & bit(i))) ijk[i] = state_.position[i];
                }
            } else {
                axisCommand = kAxisNone;
            }
            break;
        case kAbsoluteOverride:
            // G53 only works with G0 or G1 active.
            if (modal.motion != kMotionSeek && modal.motion != kMotionLinear) return status::kG53InvalidMotionMode;
            break;
        default: break;
        }
    }

    bool clockwise = false;
    bool probeAway = false;
    bool probeNoError = false;
    // G80 with axis words is an error, since nothing would use them.
    if (modal.motion == kMotionNone) {
        if (axisWords) return status::kAxisWordsExist;
    } else if (axisCommand == kAxisMotionMode) {
        if (modal.motion == kMotionSeek) {
            if (!axisWords) axisCommand = kAxisNone;
        } else {
            // A feed or arc motion with a zero feed is refused. Only G0 runs without a feed.
            if (f == 0.0) return status::kUndefinedFeedRate;
            switch (modal.motion) {
            case kMotionLinear:
                if (!axisWords) axisCommand = kAxisNone;
                break;
            case kMotionCwArc:
                clockwise = true;
                [[fallthrough]];
            case kMotionCcwArc: {
                if (!axisWords) return status::kNoAxisWords;
                if (!(axisWords & (bit(axis0) | bit(axis1)))) return status::kNoAxisWordsInPlane;
                // x and y are the displacement from start to target in the plane, used by both arc
                // formats.
                double x = xyz[axis0] - state_.position[axis0];
                double y = xyz[axis1] - state_.position[axis1];
                if (valueWords & bit(kR)) {
                    valueWords &= ~bit(kR);
                    // In radius format the centre lies on the chord's perpendicular bisector. A
                    // negative h means the radius is shorter than half the chord. A negative R
                    // picks the longer arc. For example, from (0,0) to (10,0) with R5, h = 100 -
                    // 100 = 0, giving an offset of (5,0).
                    if (samePosition(state_.position, xyz)) return status::kInvalidTarget;
                    if (modal.inches) r *= kMmPerInch;
                    double h = 4.0 * r * r - x * x - y * y;
                    if (h < 0) return status::kArcRadiusError;
                    h = -std::sqrt(h) / std::hypot(x, y);
                    if (modal.motion == kMotionCcwArc) h = -h;
                    if (r < 0) {
                        h = -h;
                        r = -r;
                    }
                    ijk[axis0] = 0.5 * (x - y * h);
                    ijk[axis1] = 0.5 * (y + x * h);
                } else {
                    // In offset format at least one in-plane offset is required. The start and
                    // target radii may differ by up to 0.005 mm, or else by up to 0.5 mm and 0.1%
                    // of r. With r = 10, a mismatch of 0.008 passes and 0.02 fails.
                    if (!(ijkWords & (bit(axis0) | bit(axis1)))) return status::kNoOffsetsInPlane;
                    valueWords &= ~(bit(kI) | bit(kJ) | bit(kK));
                    if (modal.inches) {
                        for (int i = 0; i < kAxisCount; ++i) {
                            if (ijkWords & bit(i)) ijk[i] *= kMmPerInch;
                        }
                    }
                    x -= ijk[axis0];
                    y -= ijk[axis1];
                    const double targetRadius = std::hypot(x, y);
                    r = std::hypot(ijk[axis0], ijk[axis1]);
                    const double deltaR = std::fabs(targetRadius - r);
                    if (deltaR > 0.005 && (deltaR > 0.5 || deltaR > 0.001 * r)) return status::kInvalidTarget;
                }
                break;
            }
            case kMotionProbeTowardNoError:
            case kMotionProbeAwayNoError:
                probeNoError = true;
                [[fallthrough]];
            case kMotionProbeToward:
            case kMotionProbeAway:
                // G38.4 and G38.5 probe away from contact. G38.3 and G38.5 report no error when
                // nothing is touched.
                probeAway = modal.motion == kMotionProbeAway || modal.motion == kMotionProbeAwayNoError;
                if (!axisWords) return status::kNoAxisWords;
                if (samePosition(state_.position, xyz)) return status::kInvalidTarget;
                break;
            default: break;
            }
        }
    }

    if (jog) {
        // A jog takes distance mode, units, G53, one feed and axis words; anything else is refused.
        if (commandWords & ~(bit(kG3) | bit(kG6) | bit(kG0))) return status::kInvalidJogCommand;
        if (nonModal != kAbsoluteOverride && nonModal != kNoNonModal) return status::kInvalidJogCommand;
        if (valueWords & ~(bit(kN) | bit(kF) | kAxisWordBits)) return status::kInvalidJogCommand;
    } else {
        // Words this block consumed are removed. Anything left, such as I, J or K outside an arc
        // or an R it did not use, yields kUnusedWords.
        valueWords &= ~(bit(kN) | bit(kF) | bit(kS) | bit(kT));
        if (commandWords & bit(kM9)) valueWords &= ~bit(kP);  // M56 P0 switches the parking override off
        if (axisCommand) valueWords &= ~kAxisWordBits;
        if (valueWords) return status::kUnusedWords;
    }

    // Step 3: the block is valid. Update the modal state and list what the machine must do.
    if (jog) {
        // The modal copy is discarded for jogs, so a G91 or G20 in a jog line does not persist.
        // Only the position advances, and the move carries the current spindle speed.
        if (axisCommand == kAxisMotionMode) {
            Move move;
            move.kind = MoveKind::Jog;
            move.target = xyz;
            move.feedMmPerMin = f;
            move.spindleSpeed = state_.spindleSpeed;
            actions.moves.push_back(move);
            state_.position = xyz;
        }
        return status::kOk;
    }

    // $32 laser mode: moves that are not feeds or arcs run with zero power.
    const bool laserMode = settings.flag(32);
    const bool feedMotion =
        modal.motion == kMotionLinear || modal.motion == kMotionCwArc || modal.motion == kMotionCcwArc;
    const bool laserMotion = laserMode && axisWords && axisCommand == kAxisMotionMode;

    state_.modal.inverseTime = modal.inverseTime;
    state_.feedRate = f;
    // With a constant-power laser (M3) on, a line without a move that switches between cutting and
    // non-cutting motion modes must switch the beam: GRBL empties its planner for it.
    bool laserSync = false;
    // The beam only needs switching when the line changes between cutting and non-cutting motion
    // without moving. laserSync forces a spindle update for that case.
    if (laserMode && !laserMotion && state_.modal.spindle == SpindleMode::Clockwise) {
        const bool wasCutting = state_.modal.motion == kMotionLinear || state_.modal.motion == kMotionCwArc ||
                                state_.modal.motion == kMotionCcwArc;
        laserSync = wasCutting != feedMotion;
    }
    // A new S queues a spindle update only while the spindle runs and the line is no laser move. A
    // laser move carries its power in the move itself.
    if (state_.spindleSpeed != s || laserSync) {
        if (state_.modal.spindle != SpindleMode::Off && !laserMotion)
            actions.spindle.push_back({state_.modal.spindle, laserMode && !feedMotion ? 0.0 : s});
        state_.spindleSpeed = s;
    }
    const double moveSpindleSpeed = (laserMode && !feedMotion) ? 0.0 : state_.spindleSpeed;
    state_.tool = t;
    if (state_.modal.spindle != modal.spindle) {
        actions.spindle.push_back({modal.spindle, moveSpindleSpeed});
        state_.modal.spindle = modal.spindle;
    }
    if (state_.modal.coolant != modal.coolant) {
        actions.coolant = modal.coolant;
        state_.modal.coolant = modal.coolant;
    }
    // GRBL waits out a dwell in 50 ms steps, counted from a single-precision product.
    if (nonModal == kDwell) actions.dwellSeconds = std::max(0.0f, std::ceil(20.0f * static_cast<float>(p))) * 0.05;
    state_.modal.plane = modal.plane;
    state_.modal.inches = modal.inches;
    // G49 clears the tool length offset and G43.1 sets it to the Z value. offsetsChanged is set
    // only when the value actually differs.
    if (axisCommand == kAxisToolLengthOffset) {
        const double offset = toolLengthMode == 1 ? 0.0 : xyz[2];
        if (offset != state_.toolLengthOffset) actions.offsetsChanged = true;
        state_.toolLengthOffset = offset;
    }
    // The new system's values become live only now that the block is valid.
    if (state_.modal.coordSelect != modal.coordSelect) {
        state_.modal.coordSelect = modal.coordSelect;
        state_.coordSystem = blockCoordSystem;
        actions.offsetsChanged = true;
    }
    state_.modal.incremental = modal.incremental;

    Move move;
    move.spindleSpeed = moveSpindleSpeed;
    switch (nonModal) {
    case kSetCoordinateData: actions.coordWrite = coordWrite; break;
    case kGoHome0:
    case kGoHome1:
        move.kind = MoveKind::Rapid;
        // G28 and G30 make an optional rapid to the intermediate point, then a rapid to the stored
        // point. The tracked position ends at the stored point.
        if (axisCommand) {
            move.target = xyz;
            actions.moves.push_back(move);
        }
        move.target = ijk;
        actions.moves.push_back(move);
        state_.position = ijk;
        break;
    // G28.1 and G30.1 store the current machine position.
    case kSetHome0: actions.coordWrite = CoordWrite{kStoredG28, state_.position}; break;
    case kSetHome1: actions.coordWrite = CoordWrite{kStoredG30, state_.position}; break;
    case kSetCoordinateOffset:
        state_.coordOffset = xyz;
        actions.offsetsChanged = true;
        break;
    case kResetCoordinateOffset:
        state_.coordOffset = Vec3{};
        actions.offsetsChanged = true;
        break;
    default: break;
    }

    state_.modal.motion = modal.motion;
    if (modal.motion != kMotionNone && axisCommand == kAxisMotionMode) {
        const Vec3 start = state_.position;
        move.feedMmPerMin = f;
        if (modal.motion == kMotionSeek) {
            move.kind = MoveKind::Rapid;
            move.target = xyz;
            actions.moves.push_back(move);
        } else if (modal.motion == kMotionLinear) {
            move.kind = MoveKind::Feed;
            move.target = xyz;
            actions.moves.push_back(move);
        } else if (modal.motion == kMotionCwArc || modal.motion == kMotionCcwArc) {
            move.kind = MoveKind::Feed;
            appendArc(actions.moves, move, start, xyz, ijk, r, axis0, axis1, axisLinear, clockwise,
                      settings.value(12));
        } else {
            move.kind = MoveKind::Probe;
            move.target = xyz;
            actions.probe = ProbeRequest{move, probeAway, !probeNoError};
        }
        // Under G93, F is the inverse of the minutes the whole path takes, so every segment gets F
        // × total length. For example, F2 over 30 mm gives 60 mm/min.
        if (modal.inverseTime && !actions.moves.empty()) {
            // F is the inverse of the minutes the whole path of this line takes.
            double distance = 0;
            Vec3 from = start;
            for (const Move& m : actions.moves) {
                distance += length(m.target - from);
                from = m.target;
            }
            for (Move& m : actions.moves) m.feedMmPerMin = f * distance;
        }
        state_.position = xyz;
    }
    return status::kOk;
}

// The "$G" line. With reportInches, the feed is shown in inches with one decimal; otherwise it is
// shown in whole millimetres.
std::string GcodeParser::modesReport(bool reportInches) const {
    const ModalState& m = state_.modal;
    std::string out = "[GC:G";
    switch (m.motion) {
    case kMotionProbeToward: out += "38.2"; break;
    case kMotionProbeTowardNoError: out += "38.3"; break;
    case kMotionProbeAway: out += "38.4"; break;
    case kMotionProbeAwayNoError: out += "38.5"; break;
    // G0 to G3 and G80 are printed as their own numbers.
    default: out += std::to_string(m.motion); break;
    }
    out += " G" + std::to_string(m.coordSelect + 54);
    out += " G" + std::to_string(m.plane + 17);
    out += m.inches ? " G20" : " G21";
    out += m.incremental ? " G91" : " G90";
    out += m.inverseTime ? " G93" : " G94";
    out += m.spindle == SpindleMode::Clockwise ? " M3" : m.spindle == SpindleMode::CounterClockwise ? " M4" : " M5";
    if (m.coolant.mist) out += " M7";
    if (m.coolant.flood) out += " M8";
    // M9 is shown only when neither mist nor flood is on.
    if (!m.coolant.mist && !m.coolant.flood) out += " M9";
    char tail[96];
    const double feed = reportInches ? state_.feedRate / kMmPerInch : state_.feedRate;
    std::snprintf(tail, sizeof tail, " T%d F%.*f S%.0f]", state_.tool, reportInches ? 1 : 0, feed,
                  state_.spindleSpeed);
    return out + tail;
}

}  // namespace vgrbl
