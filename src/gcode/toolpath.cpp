/*
 * Turns G-code lines into a drawable toolpath made of straight segments. Every Toolpath::build
 * overload calls buildLines. buildLines creates a Builder and, when a line may hold a drilling
 * cycle, also runs a GRBL 1.1 ProgramConverter so that cycles are drawn as their expanded moves.
 * Builder::parseLine reads each line's words and updates the modal state kept in the Toolpath
 * (units, distance mode, plane, feed, tool, position). It turns each motion G code into a
 * MotionCommand and expands it at once into segments: straight moves split by rotary change, arcs
 * cut into chords, splines into polylines, each turned about X by the accumulated A angle.
 * Segments go to a sink if one is given, otherwise into the segment list up to a limit; past the
 * limit only counts are kept, and cutMovePieces recomputes a logged move's piece count for other
 * detail settings.
 */
#include "gcode/toolpath.h"

#include <optional>

#include "gcode/program_conversion.h"

#include "gcode/decimal_number.h"
#include "gcode/program_line.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
constexpr double kMmPerInch = 25.4;
// Chord length used when the one given is not positive, which includes NaN.
constexpr double kDefaultSegmentLength = 0.1;
// Spline sampling starts with a parameter step of 0.1 and halves it down to 0.001; at most
// kSplineMaxPoints + 1 sampled points are taken, plus the exact end point.
constexpr double kSplineStartStep = 0.1;
constexpr double kSplineMinStep = 0.001;
constexpr int kSplineMaxPoints = 1000;
// NaN marks a coordinate or bound that is not yet known, as in an empty ToolpathBox.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kNaNd = std::numeric_limits<double>::quiet_NaN();

// One motion of the program with the modal state it was made in.
struct MotionCommand {
    Vec3f target;
    // Index of the source line, and the running number of this motion among all motion commands.
    int32_t lineIndex = -1;
    int32_t commandIndex = -1;
    bool metric = true;
    // Set for a linear move that changes Z and nothing else (for example a plunge).
    bool zOnly = false;
    bool isArc = false;
    bool isSpline = false;
    bool cubic = false;
    bool rapid = false;
    bool absolute = true;
    bool clockwise = false;
    Vec3f center;
    // Zero tells arcGeometry to take the radius from the distances of the end points to the
    // centre.
    double radius = 0;
    double feedRate = 0;
    double spindleSpeed = 0;
    int16_t tool = -1;
    int32_t turns = 1;
    // 0 is XY (G17), 1 is ZX (G18), 2 is YZ (G19).
    int32_t plane = 0;
    // A, B and C in degrees, held in x, y and z; only the A value turns the drawing.
    Vec3f rotary;
    // Spline control points; a quadratic spline uses only control1.
    Vec3f control1;
    Vec3f control2;
};

// The words of one line: the last value of each letter, and every G value in order.
struct LineWords {
    // A value is meaningful only while its bit in present is set; clear resets the bits and leaves
    // the values alone.
    double values[26];
    uint32_t present = 0;
    // Holds every G word, because one line can carry several, as in "G91 G1 X5".
    std::vector<double> gCodes;

    void clear() {
        present = 0;
        gCodes.clear();
    }
    // The letter must be an uppercase ASCII letter; readWords upper-cases it first.
    void set(char letter, double value) {
        values[letter - 'A'] = value;
        present |= 1u << (letter - 'A');
    }
    bool has(char letter) const { return (present >> (letter - 'A')) & 1u; }
    double get(char letter) const { return has(letter) ? values[letter - 'A'] : kNaNd; }
    double getOr0(char letter) const { return has(letter) ? values[letter - 'A'] : 0.0; }
};

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

double zeroIfNaN(double value) { return std::isnan(value) ? 0.0 : value; }

// Two NaNs count as equal, so an axis that is unknown both before and after a move counts as
// unchanged.
bool sameValue(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
bool samePoint(const Vec3f& a, const Vec3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

double distance(const Vec3f& a, const Vec3f& b) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, dz = double(b.z) - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The P word of an arc as a turn count; values outside the int range are clamped, NaN counts as absent.
int32_t turnsFromWord(double p) {
    if (std::isnan(p)) return 1;
    if (p >= double(INT_MAX)) return INT_MAX;
    if (p <= double(INT_MIN)) return INT_MIN;
    // Truncates toward zero: P3.7 gives 3. A P of 0 or less adds no turns, because arcGeometry
    // only adds turns above 1.
    return int32_t(p);
}

// Coordinates in an arc plane: u, v span the plane, h runs along its normal. Plane 1 (ZX) and plane 2
// (YZ) are proper rotations of XY, so clockwise is seen from the positive end of the normal axis.
struct PlanePoint {
    double u, v, h;
};

// Example for plane 1: the point (1, 2, 3) becomes u = 1, v = -3, h = 2; fromPlane turns that back
// into (1, 2, 3).
PlanePoint toPlane(const Vec3f& p, int plane) {
    switch (plane) {
    case 1: return {p.x, -double(p.z), p.y};
    case 2: return {-double(p.z), p.y, p.x};
    default: return {p.x, p.y, p.z};
    }
}

Vec3f fromPlane(double u, double v, double h, int plane) {
    switch (plane) {
    case 1: return {float(u), float(h), float(-v)};
    case 2: return {float(h), float(v), float(-u)};
    default: return {float(u), float(v), float(h)};
    }
}

// Maps atan2 into [0, 2π). The second test catches a tiny negative angle whose sum with 2π rounds
// to exactly 2π.
double angleInTurn(double dv, double du) {
    double angle = std::atan2(dv, du);
    if (angle < 0) angle += kTwoPi;
    if (angle >= kTwoPi) angle -= kTwoPi;
    return angle;
}

// The point rotated about the X axis by the angle in degrees (right-handed).
Vec3f rotatedAboutX(const Vec3f& p, double degrees) {
    // Example: 90 degrees turns (0, 1, 0) into (0, about 0, 1).
    if (degrees == 0) return p;
    const double radians = degrees * kPi / 180;
    const double c = std::cos(radians), s = std::sin(radians);
    return {p.x, float(p.y * c - p.z * s), float(p.y * s + p.z * c)};
}

Vec3f lerp(const Vec3f& a, const Vec3f& b, double t) {
    return {float(a.x + (double(b.x) - a.x) * t), float(a.y + (double(b.y) - a.y) * t),
            float(a.z + (double(b.z) - a.z) * t)};
}

// These overloads let buildLines accept both plain string lines and ProgramLine records.
std::string_view lineText(const std::string& line) { return line; }
std::string_view lineText(const ProgramLine& line) { return line.text; }

}  // namespace

ToolpathBox::ToolpathBox() : min{kNaN, kNaN, kNaN}, max{kNaN, kNaN, kNaN} {}

namespace {

// A straight move is cut into one piece per rotaryStepDegrees of its rotary change, when that makes at
// least two.
int straightPieces(double rotaryChange, const ToolpathDetail& detail) {
    // Example: a rotary change of 45 degrees with a 10-degree step gives floor(4.5) = 4 pieces; a
    // change of 15 gives 1. A NaN change also gives 1.
    const double steps = std::floor(std::fabs(rotaryChange) / detail.rotaryStepDegrees);
    return steps >= 2 ? int(std::min(steps, double(kMaxPiecesPerMove))) : 1;
}

// Chords of at most chordLength along the arc or, with a sagitta, as long as that deviation allows (at
// least chordLength, at most a quarter turn); never more than kMaxPiecesPerMove.
int arcPieces(double r, double sweep, const ToolpathDetail& detail) {
    // Example: r = 10 and a quarter turn with chord length 1 gives ceil(15.7) = 16. The sagitta s
    // of a chord over angle θ is r(1 − cos(θ/2)), so θ = 2·acos(1 − s/r); the min with 1 keeps the
    // acos argument from going below zero when s is larger than r.
    double pieces = std::ceil(r * sweep / detail.chordLength);
    if (detail.sagitta > 0) {
        const double deviationStep = 2 * std::acos(1 - std::min(detail.sagitta / r, 1.0));
        const double step = std::min(std::max(deviationStep, detail.chordLength / r), kPi / 2);
        pieces = std::ceil(sweep / step);
    }
    return pieces >= 2 ? int(std::min(pieces, double(kMaxPiecesPerMove))) : 1;
}

}  // namespace

// Recomputes the pieces of a logged CutMove for other detail settings without parsing again. Arc:
// a is the radius and b the sweep; Rotary: a is the rotary change; Spline: a is the point count
// and b the tolerance it was made with.
size_t cutMovePieces(const CutMove& move, const ToolpathDetail& detail) {
    switch (move.kind) {
    case CutMove::Arc: return size_t(arcPieces(move.a, move.b, detail));
    case CutMove::Rotary: return size_t(straightPieces(move.a, detail));
    default: {
        // A curve's chord deviation grows with the square of the step, so the count scales with
        // the square root of the tolerance ratio: 100 points at 0.01 re-evaluated at 0.04 gives
        // ceil(100·0.5) = 50. The cap is the most points splinePoints can make.
        const double pieces = std::ceil(move.a * std::sqrt(move.b / detail.splineTolerance));
        return pieces >= 1 ? size_t(std::min(pieces, double(kSplineMaxPoints + 2))) : 1;
    }
    }
}

// Turns lines into motion commands and each command at once into segments. A command only needs its
// predecessor to be expanded, so no command list is kept. Once the segment limit is reached, commands
// are only counted.
class Toolpath::Builder {
public:
    Builder(Toolpath& toolpath, const ToolpathDetail& detail, size_t segmentLimit, ToolpathSegmentSink* sink,
            std::vector<CutMove>* cutMoves)
        : tp_(toolpath), detail_(detail), segmentLimit_(segmentLimit), sink_(sink), cutMoves_(cutMoves) {
        // Keeps arcPieces from dividing by zero or by NaN.
        if (!(detail_.chordLength > 0)) detail_.chordLength = kDefaultSegmentLength;
    }

    const ToolpathCount& count() const { return count_; }

    // After `done` of `total` lines: a build on course to make more than twice its limit keeps no more.
    void stopKeepingIfFarPastLimit(size_t done, size_t total) {
        // Projects the final count linearly. With a limit of 1000 and 600 segments after a quarter
        // of the lines, 600·4 > 2·1000, so the limit drops to 600 and nothing more is kept.
        if (double(count_.segments) * double(total) > 2.0 * double(segmentLimit_) * double(done)) {
            segmentLimit_ = std::min(segmentLimit_, count_.segments);
        }
    }

    // Processes one line: words first, then F, S and T, then each G code in order. Because of this
    // order, F is scaled by the units in force before any G20 or G21 on the same line; S is never
    // scaled.
    void parseLine(std::string_view text, int32_t lineIndex) {
        readWords(withoutComments(text));
        const double scale = tp_.metricUnits ? 1.0 : kMmPerInch;
        if (words_.has('F')) tp_.feedRate = words_.get('F') * scale;
        if (words_.has('S')) tp_.spindleSpeed = words_.get('S');
        if (words_.has('T') || toolChangeWord_) applyToolWords();
        // A line without a G word repeats the last motion code, so "X10" after G1 is another feed
        // move.
        if (words_.gCodes.empty() && tp_.lastMotionCode != -1) words_.gCodes.push_back(tp_.lastMotionCode);

        for (const double code : words_.gCodes) applyCode(code, lineIndex);
    }

private:
    // T numbers outside 0 to 255 are refused by GRBL and name no tool here.
    void applyToolWords() {
        const double t = words_.get('T');
        if (t >= 0 && t <= 255) {
            tp_.selectedTool = int16_t(t);
            if (!tp_.toolChangeSeen) tp_.tool = tp_.selectedTool;
        }
        if (toolChangeWord_) {
            tp_.toolChangeSeen = true;
            tp_.tool = tp_.selectedTool;
        }
    }

    // A line with neither '(' nor ';' is returned as it is. Otherwise its copy goes into
    // stripped_, and the returned view stays valid only until the next call. Text in parentheses
    // is dropped and ';' ends the line.
    std::string_view withoutComments(std::string_view text) {
        bool plain = true;
        for (const char c : text) {
            if (c == '(' || c == ';') {
                plain = false;
                break;
            }
        }
        if (plain) return text;
        stripped_.clear();
        bool inComment = false;
        for (const char c : text) {
            if (inComment) {
                if (c == ')') inComment = false;
            } else if (c == '(') {
                inComment = true;
            } else if (c == ';') {
                break;
            } else {
                stripped_.push_back(c);
            }
        }
        return stripped_;
    }

    // Characters that do not start a word, such as spaces, are skipped. A letter with no readable
    // number gets the value 0. For a repeated letter the last value wins, except G, whose values
    // are all kept.
    void readWords(std::string_view text) {
        words_.clear();
        toolChangeWord_ = false;
        const char* p = text.data();
        const char* const end = p + text.size();
        while (p < end) {
            if (!isAsciiLetter(*p)) {
                ++p;
                continue;
            }
            const char letter = upperAscii(*p++);
            const DecimalNumber number = readWordNumber(p, end);
            const double value = number.read ? number.value : 0.0;
            if (number.read) p = number.end;
            words_.set(letter, value);
            if (letter == 'G') words_.gCodes.push_back(value);
            if (letter == 'M' && value == 6) toolChangeWord_ = true;
        }
    }

    // Splits a value such as 38.2 into code 38 and sub 2. The rounding absorbs binary error: 38.2
    // − 38 is slightly above 0.2, and ×10 rounds to 2. Modal codes return before a target is
    // computed.
    void applyCode(double value, int32_t lineIndex) {
        const double code = std::floor(value);
        const double sub = std::round((value - code) * 10);
        if (code == 90 && sub == 1) {
            tp_.absoluteArcCenters = true;
            return;
        }
        if (code == 91 && sub == 1) {
            tp_.absoluteArcCenters = false;
            return;
        }
        if (code == 17 || code == 18 || code == 19) {
            tp_.plane = int32_t(code) - 17;
            return;
        }
        if (code == 20 || code == 21) {
            tp_.metricUnits = code == 21;
            return;
        }
        if (code == 90 || code == 91) {
            tp_.absoluteMode = code == 90;
            return;
        }

        Vec3f target, rotary;
        motionTarget(target, rotary);
        // Probe G38.2 is drawn as a feed move; G5 is a cubic spline and G5.1 a quadratic one.
        if (code == 0 || code == 1 || (code == 38 && sub == 2)) {
            addLinear(target, rotary, code == 0, lineIndex);
        } else if (code == 2 || code == 3) {
            addArc(target, rotary, code == 2, lineIndex);
        } else if (code == 5 && (sub == 0 || sub == 1)) {
            addSpline(target, rotary, sub == 0, lineIndex);
        } else {
            // Any other code, such as a dwell, makes no motion and leaves the modal motion code
            // unchanged.
            return;
        }
        tp_.lastMotionCode = value;
    }

    // An absent axis keeps its current value, which may be NaN. Linear axes are scaled to mm and
    // rotary axes stay in degrees. In relative mode an unknown current value counts as 0, so G91
    // X5 from an unknown X gives 5.
    void motionTarget(Vec3f& target, Vec3f& rotary) const {
        const double scale = tp_.metricUnits ? 1.0 : kMmPerInch;
        const bool absolute = tp_.absoluteMode;
        auto axis = [&](char letter, float current, double unit) -> float {
            if (!words_.has(letter)) return current;
            const double value = words_.get(letter) * unit;
            return float(absolute ? value : zeroIfNaN(current) + value);
        };
        target = {axis('X', tp_.position.x, scale), axis('Y', tp_.position.y, scale),
                  axis('Z', tp_.position.z, scale)};
        rotary = {axis('A', tp_.rotary.x, 1.0), axis('B', tp_.rotary.y, 1.0), axis('C', tp_.rotary.z, 1.0)};
    }

    // Copies the modal state into the command. commandCount rises once per motion, which is what
    // buildLines records per line.
    MotionCommand newCommand(const Vec3f& target, const Vec3f& rotary, int32_t lineIndex) {
        MotionCommand command;
        command.target = target;
        command.rotary = rotary;
        command.lineIndex = lineIndex;
        command.commandIndex = tp_.commandCount++;
        command.metric = tp_.metricUnits;
        command.absolute = tp_.absoluteMode;
        command.plane = tp_.plane;
        command.feedRate = tp_.feedRate;
        command.spindleSpeed = tp_.spindleSpeed;
        command.tool = tp_.tool;
        return command;
    }

    // previous_ must be updated after expand, because expansion starts at the previous command's
    // target.
    void finishCommand(const MotionCommand& command) {
        tp_.position = command.target;
        tp_.rotary = command.rotary;
        expand(command);
        previous_ = command;
    }

    void addLinear(const Vec3f& target, const Vec3f& rotary, bool rapid, int32_t lineIndex) {
        MotionCommand command = newCommand(target, rotary, lineIndex);
        const Vec3f& from = tp_.position;
        const Vec3f& fromRotary = tp_.rotary;
        command.zOnly = sameValue(rotary.x, fromRotary.x) && sameValue(rotary.y, fromRotary.y) &&
                        sameValue(rotary.z, fromRotary.z) && sameValue(target.x, from.x) &&
                        sameValue(target.y, from.y) && !sameValue(target.z, from.z);
        command.rapid = rapid;
        // A rapid move is given the Toolpath's rapidRate as its feed.
        if (rapid) command.feedRate = tp_.rapidRate;
        finishCommand(command);
    }

    void addArc(const Vec3f& target, const Vec3f& rotary, bool clockwise, int32_t lineIndex) {
        MotionCommand command = newCommand(target, rotary, lineIndex);
        command.isArc = true;
        command.clockwise = clockwise;
        const double scale = tp_.metricUnits ? 1.0 : kMmPerInch;
        const double i = words_.get('I') * scale, j = words_.get('J') * scale, k = words_.get('K') * scale;
        const double r = words_.get('R') * scale;
        const Vec3f& from = tp_.position;
        const int plane = tp_.plane;

        // The I, J and K offsets are added to the start point, or taken as coordinates under
        // G90.1. An absent letter keeps the start's coordinate. When R is also present, it sets
        // the radius.
        if (words_.has('I') || words_.has('J') || words_.has('K')) {
            auto centre = [&](char letter, double offset, float current) -> float {
                if (!words_.has(letter)) return current;
                return float(tp_.absoluteArcCenters ? offset : current + offset);
            };
            command.center = {centre('I', i, from.x), centre('J', j, from.y), centre('K', k, from.z)};
            const PlanePoint a = toPlane(from, plane), c = toPlane(command.center, plane);
            command.radius = std::hypot(a.u - c.u, a.v - c.v);
            if (words_.has('R')) command.radius = std::fabs(r);
        } else {
            // Radius form, solved in the arc plane.
            const PlanePoint a = toPlane(from, plane), b = toPlane(target, plane);
            const double du = b.u - a.u, dv = b.v - a.v;
            // The centre is the chord midpoint plus h/2 times the chord turned by 90°. Example:
            // from (0,0) to (10,0) with G2 R10, h = −√300/10 ≈ −1.73, which puts the centre at (5,
            // −8.66). A negative R flips the side and picks the longer arc. A chord longer than
            // 2|R|, or a missing R, gives a NaN centre, and such an arc draws nothing.
            double h = -std::sqrt(4 * r * r - du * du - dv * dv) / std::hypot(du, dv);
            if (!clockwise) h = -h;
            if (r < 0) h = -h;
            // Only u and v of the centre are used later, so its height along the normal is left at
            // 0.
            command.center = fromPlane(a.u + (du - dv * h) / 2, a.v + (dv + du * h) / 2, 0, plane);
            command.radius = std::fabs(r);
        }
        command.turns = words_.has('P') ? turnsFromWord(words_.get('P')) : 1;
        finishCommand(command);
    }

    void addSpline(const Vec3f& target, const Vec3f& rotary, bool cubic, int32_t lineIndex) {
        MotionCommand command = newCommand(target, rotary, lineIndex);
        command.isSpline = true;
        command.cubic = cubic;
        const Vec3f& from = tp_.position;
        const double i = words_.getOr0('I'), j = words_.getOr0('J');
        if (cubic && !words_.has('I') && !words_.has('J')) {
            command.control1 = {float(from.x - double(tp_.splineTail[0])),
                                float(from.y - double(tp_.splineTail[1])), from.z};
        } else {
            command.control1 = {float(from.x + i), float(from.y + j), from.z};
        }
        if (cubic) {
            const double p = words_.getOr0('P'), q = words_.getOr0('Q');
            // P and Q offset the second control point from the target and are kept for the next
            // cubic. Only x and y of the control points shape the curve.
            command.control2 = {float(target.x + p), float(target.y + q), target.z};
            tp_.splineTail[0] = float(p);
            tp_.splineTail[1] = float(q);
        }
        finishCommand(command);
    }

    // Expansion of one command, starting at its predecessor's target.
    void expand(const MotionCommand& command) {
        const double rotaryChange =
            std::isnan(command.rotary.x) ? 0.0 : zeroIfNaN(previous_.rotary.x) - command.rotary.x;
        // Once the limit is reached without a sink, a command is only counted. addSegment also
        // checks the limit, because one command can cross it partway through.
        if (count_.segments >= segmentLimit_ && !sink_) {
            countOnly(command, rotaryChange);
            return;
        }
        if (!command.isArc && !command.isSpline) {
            expandStraight(command, rotaryChange);
            return;
        }
        if (command.isArc) {
            expandArc(command, rotaryChange);
            return;
        }
        points_.clear();
        splinePoints(command);
        logCutMove(CutMove::Spline, double(points_.size()), detail_.splineTolerance);
        beginPolyline(rotaryChange, points_.size());
        for (const Vec3f& point : points_) addPolylinePoint(command, point);
    }

    void logCutMove(CutMove::Kind kind, double a, double b = 0) {
        if (cutMoves_) cutMoves_->push_back(CutMove{kind, a, b});
    }

    // The segments the command would make, without making them.
    void countOnly(const MotionCommand& command, double rotaryChange) {
        size_t pieces = 1;
        if (command.isArc) {
            double r = 0, sweep = 0;
            if (!arcGeometry(command, r, sweep)) return;
            pieces = size_t(arcPieces(r, sweep, detail_));
            logCutMove(CutMove::Arc, r, sweep);
        } else if (command.isSpline) {
            points_.clear();
            splinePoints(command);
            pieces = points_.size();
            logCutMove(CutMove::Spline, double(pieces), detail_.splineTolerance);
        } else {
            pieces = size_t(straightPieces(rotaryChange, detail_));
            if (pieces == 1) {
                ++count_.segments;
                return;
            }
            logCutMove(CutMove::Rotary, rotaryChange);
        }
        count_.segments += pieces;
        count_.cutSegments += pieces;
    }

    // Arcs and splines: theta grows by an equal step from each polyline point to the next; a point
    // equal to the previous one makes no segment and no step.
    void beginPolyline(double rotaryChange, size_t pointCount) {
        polylineLast_ = previous_.target;
        polylineThetaStep_ = rotaryChange / double(pointCount);
    }

    void addPolylinePoint(const MotionCommand& command, const Vec3f& point) {
        if (samePoint(point, polylineLast_)) return;
        // The start is turned by the angle before the step and the end by the angle after it, so
        // each segment covers its share of the rotation. The unturned point goes to rawBounds.
        const Vec3f start = rotatedAboutX(polylineLast_, theta_);
        theta_ += polylineThetaStep_;
        addSegment(command, start, rotatedAboutX(point, theta_), point, nextIndex_++, true);
        polylineLast_ = point;
    }

    // All pieces share one index. Example: an A change of −45 with a 10-degree step makes 4
    // pieces, each a quarter of the line and −11.25 degrees. The last piece ends exactly on the
    // target, avoiding lerp rounding.
    void expandStraight(const MotionCommand& command, double rotaryChange) {
        const Vec3f& from = previous_.target;
        const int pieces = straightPieces(rotaryChange, detail_);
        const int32_t index = nextIndex_++;
        if (pieces > 1) logCutMove(CutMove::Rotary, rotaryChange);
        if (pieces == 1) {
            const Vec3f start = rotatedAboutX(from, theta_);
            theta_ += rotaryChange;
            noteStraightLength(distance(from, command.target));
            addSegment(command, start, rotatedAboutX(command.target, theta_), command.target, index, false);
            return;
        }
        const double step = rotaryChange / pieces;
        Vec3f pieceStart = from;
        for (int n = 1; n <= pieces; ++n) {
            const Vec3f pieceEnd = n == pieces ? command.target : lerp(from, command.target, double(n) / pieces);
            const Vec3f start = rotatedAboutX(pieceStart, theta_);
            theta_ += step;
            noteStraightLength(distance(pieceStart, pieceEnd));
            addSegment(command, start, rotatedAboutX(pieceEnd, theta_), pieceEnd, index, true);
            pieceStart = pieceEnd;
        }
    }

    void noteStraightLength(double length) {
        // The first length always replaces the initial NaN, because a comparison with NaN is
        // false. Zero-length moves are ignored, and only straight moves are measured.
        if (length > 0 && !(tp_.shortestSegment <= length)) tp_.shortestSegment = length;
    }

    // The arc's radius, start angle and sweep in its plane; false for an arc without centre or radius.
    bool arcGeometry(const MotionCommand& command, double& r, double& sweep, double* startAngle = nullptr) const {
        const int plane = command.plane;
        const PlanePoint a = toPlane(previous_.target, plane);
        const PlanePoint b = toPlane(command.target, plane);
        const PlanePoint c = toPlane(command.center, plane);
        r = command.radius;
        if (std::isnan(r) || std::isnan(c.u) || std::isnan(c.v)) return false;
        // A radius of 0 is replaced by the larger of the start and end distances from the centre.
        if (r == 0) r = std::max(std::hypot(a.u - c.u, a.v - c.v), std::hypot(b.u - c.u, b.v - c.v));

        const double a0 = angleInTurn(a.v - c.v, a.u - c.u);
        const double a1 = angleInTurn(b.v - c.v, b.u - c.u);
        // Equal start and end angles mean a full circle.
        if (a0 == a1) {
            sweep = kTwoPi;
        } else {
            // Clockwise from π/2 to 0: e becomes 2π and the sweep is π/2. Counter-clockwise from
            // π/2 to 0: the sweep is 2π − π/2 = 3π/2. A P of 2 adds one more 2π.
            const double e = a1 == 0 ? kTwoPi : a1;
            if (command.clockwise) sweep = a0 < e ? kTwoPi - e + a0 : std::fabs(e - a0);
            else sweep = a0 > e ? kTwoPi - a0 + e : std::fabs(e - a0);
        }
        if (command.turns > 1) sweep += (double(command.turns) - 1) * kTwoPi;
        if (startAngle) *startAngle = a0;
        return true;
    }

    // Chords of the arc ending exactly on the target. An arc without centre or radius makes nothing.
    void expandArc(const MotionCommand& command, double rotaryChange) {
        const int plane = command.plane;
        const PlanePoint a = toPlane(previous_.target, plane);
        const PlanePoint b = toPlane(command.target, plane);
        const PlanePoint c = toPlane(command.center, plane);
        double r = 0, sweep = 0, a0 = 0;
        if (!arcGeometry(command, r, sweep, &a0)) return;

        const int n = arcPieces(r, sweep, detail_);
        logCutMove(CutMove::Arc, r, sweep);
        beginPolyline(rotaryChange, size_t(n));
        if (n > 1) {
            // Walk the circle by rotating the unit vector one step at a time; over at most
            // kMaxPiecesPerMove steps the drift stays far below float resolution.
            const double step = (command.clockwise ? -sweep : sweep) / n;
            const double cosStep = std::cos(step), sinStep = std::sin(step);
            double cosAngle = std::cos(a0), sinAngle = std::sin(a0);
            const double rise = (b.h - a.h) / n;
            for (int i = 1; i < n; ++i) {
                const double nextCos = cosAngle * cosStep - sinAngle * sinStep;
                sinAngle = sinAngle * cosStep + cosAngle * sinStep;
                cosAngle = nextCos;
                addPolylinePoint(command, fromPlane(c.u + r * cosAngle, c.v + r * sinAngle, a.h + i * rise, plane));
            }
        }
        addPolylinePoint(command, command.target);
    }

    // Adaptive sampling in x and y: a step is accepted when the curve's midpoint lies within the
    // tolerance of the chord's midpoint. Otherwise the step is halved; when it cannot be halved
    // further, the point is taken anyway, so the loop always moves on. After an accepted step, the
    // step doubles back toward 0.1. Z is linear in t.
    void splinePoints(const MotionCommand& command) {
        const Vec3f& p0 = previous_.target;
        const Vec3f& p3 = command.target;
        const Vec3f& c1 = command.control1;
        const Vec3f& c2 = command.control2;
        const bool cubic = command.cubic;
        auto curve = [&](double t, double& x, double& y) {
            const double s = 1 - t;
            if (cubic) {
                const double w0 = s * s * s, w1 = 3 * s * s * t, w2 = 3 * s * t * t, w3 = t * t * t;
                x = w0 * p0.x + w1 * c1.x + w2 * c2.x + w3 * p3.x;
                y = w0 * p0.y + w1 * c1.y + w2 * c2.y + w3 * p3.y;
            } else {
                const double w0 = s * s, w1 = 2 * s * t, w2 = t * t;
                x = w0 * p0.x + w1 * c1.x + w2 * p3.x;
                y = w0 * p0.y + w1 * c1.y + w2 * p3.y;
            }
        };
        auto take = [&](double t, double x, double y) {
            points_.push_back({float(x), float(y), float(p0.z + (double(p3.z) - p0.z) * t)});
        };

        double t = 0, dt = kSplineStartStep;
        int taken = 0;
        while (t < 1 && taken <= kSplineMaxPoints) {
            const double t1 = std::min(t + dt, 1.0);
            double x0, y0, x1, y1, xm, ym;
            curve(t, x0, y0);
            curve(t1, x1, y1);
            curve((t + t1) / 2, xm, ym);
            const double off = std::hypot(xm - (x0 + x1) / 2, ym - (y0 + y1) / 2);
            if (off >= detail_.splineTolerance) {
                if (dt / 2 >= kSplineMinStep) {
                    dt /= 2;
                    continue;
                }
                take(t1, x1, y1);
                ++taken;
                dt = kSplineMinStep;
                t += kSplineMinStep;
                continue;
            }
            take(t1, x1, y1);
            ++taken;
            t = t1;
            if (dt < kSplineStartStep) dt = std::min(dt * 2, kSplineStartStep);
        }
        // A last sample within 0.001 of the end is replaced by the exact end. A straight "curve",
        // for example, gives samples at 0.1 … 1.0, then swaps the last one for p3, for 10 points
        // in all.
        if (!points_.empty() && distance(points_.back(), p3) <= kSplineMinStep) points_.pop_back();
        points_.push_back(p3);
    }

    void addSegment(const MotionCommand& command, const Vec3f& start, const Vec3f& end, const Vec3f& rawEnd,
                    int32_t index, bool cut) {
        // Counts rise even past the limit, so the returned count covers the whole program.
        ++count_.segments;
        if (cut) ++count_.cutSegments;
        if (!sink_ && count_.segments > segmentLimit_) return;
        ToolpathSegment segment;
        segment.feedRate = command.feedRate;
        segment.spindleSpeed = command.spindleSpeed;
        segment.start = start;
        segment.end = end;
        segment.index = index;
        segment.lineIndex = command.lineIndex;
        segment.commandIndex = command.commandIndex;
        segment.plane = command.isArc ? command.plane : 0;
        segment.tool = command.tool;
        uint16_t flags = 0;
        if (command.absolute) flags |= SegmentAbsolute;
        if (command.isArc) flags |= SegmentArc;
        if (command.isArc && command.clockwise) flags |= SegmentClockwise;
        if (command.rapid) flags |= SegmentRapid;
        if (command.metric) flags |= SegmentMetric;
        if (command.isSpline) flags |= SegmentSpline;
        if (command.zOnly) flags |= SegmentZOnly;
        segment.flags = flags;
        // bounds take the turned end and rawBounds the unturned one; start points are not added.
        tp_.bounds.extend(end);
        tp_.rawBounds.extend(rawEnd);
        if (sink_) sink_->addSegment(segment);
        else tp_.segments.push_back(segment);
    }

    Toolpath& tp_;
    ToolpathDetail detail_;
    size_t segmentLimit_;
    ToolpathSegmentSink* const sink_;
    std::vector<CutMove>* const cutMoves_;
    ToolpathCount count_;
    MotionCommand previous_;  // starts as the origin record
    // Accumulates over the whole build, so every later move is drawn turned by all earlier A
    // changes.
    double theta_ = 0;        // rotary view angle in degrees
    // One index per straight command and one per polyline segment.
    int32_t nextIndex_ = 0;
    LineWords words_;
    bool toolChangeWord_ = false;  // the line holds M6 (LineWords keeps only its last M word)
    // Backing store for the view withoutComments returns.
    std::string stripped_;
    std::vector<Vec3f> points_;  // spline points of the command being expanded
    Vec3f polylineLast_;
    double polylineThetaStep_ = 0;
};

// A NaN shortestSegment means no straight move has been measured yet.
Toolpath::Toolpath() : shortestSegment(std::numeric_limits<double>::quiet_NaN()) {}

void Toolpath::reset() {
    const double keptRapidRate = rapidRate;
    *this = Toolpath();
    // Only rapidRate survives a reset, so rapid moves keep their feed across rebuilds.
    rapidRate = keptRapidRate;
}

void Toolpath::resetKeepingStorage() {
    // The block storage is emptied but kept for reuse instead of being freed by reset.
    ToolpathSegments kept = std::move(segments);
    kept.clearKeepingBlocks();
    reset();
    segments = std::move(kept);
}

namespace {

// Only the chord length is set; every other detail field keeps its default.
ToolpathDetail chordDetail(double segmentLength) {
    ToolpathDetail detail;
    detail.chordLength = segmentLength;
    return detail;
}

constexpr size_t kNoLimit = std::numeric_limits<size_t>::max();
constexpr size_t kLimitCheckLines = 16383;  // a limited build looks at its course every 16,384 lines

}  // namespace

template <class Lines>
ToolpathCount Toolpath::buildLines(const Lines& lines, const ToolpathDetail& detail, size_t segmentLimit,
                                   ToolpathSegmentSink* sink, std::vector<CutMove>* cutMoves) {
    Builder builder(*this, detail, segmentLimit, sink, cutMoves);
    lineCommandCount.resize(lines.size());
    // Only a build that stores its own segments under a real limit checks its course.
    const bool limited = segmentLimit != kNoLimit && !sink;
    // Drilling cycles are drawn as the moves a job sends for them to GRBL.
    std::optional<ProgramConverter> cycles;
    // The scan stops at the first line that may hold a cycle. Once the converter exists it sees
    // every line, so its modal state follows the program.
    for (size_t i = 0; i < lines.size() && !cycles; ++i) {
        if (mayHoldDrillingCycle(lineText(lines[i]))) cycles.emplace(grbl11Dialect(), ConversionOptions());
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (cycles) {
            const LineVerdict verdict = cycles->next(lineText(lines[i]));
            // Only lines flagged as a canned cycle and not refused are replaced. Each line of the
            // converted text is parsed under the original line index, and such lines skip the
            // course check.
            if (!verdict.refused && (verdict.findings & findingBit(Finding::CannedCycle))) {
                std::string_view moves = verdict.text;
                // Example: "G0 Z5\nG1 Z-1\n" is parsed as two lines; the empty rest after the
                // final newline ends the loop.
                for (size_t end = moves.find('\n'); !moves.empty(); end = moves.find('\n')) {
                    builder.parseLine(moves.substr(0, end), int32_t(i));
                    moves = end == std::string_view::npos ? std::string_view() : moves.substr(end + 1);
                }
                // The commands of line i are those numbered from the previous entry up to this
                // one.
                lineCommandCount[i] = commandCount;
                continue;
            }
        }
        builder.parseLine(lineText(lines[i]), int32_t(i));
        lineCommandCount[i] = commandCount;
        if (limited && (i & kLimitCheckLines) == kLimitCheckLines) builder.stopKeepingIfFarPastLimit(i + 1, lines.size());
    }
    return builder.count();
}

// Builds the whole program with only a chord length and no segment limit.
void Toolpath::build(const std::vector<std::string>& lines, double segmentLength) {
    buildLines(lines, chordDetail(segmentLength), kNoLimit, nullptr);
}

void Toolpath::build(const std::vector<ProgramLine>& lines, double segmentLength) {
    buildLines(lines, chordDetail(segmentLength), kNoLimit, nullptr);
}

// Every segment goes to the sink, and no limit applies.
void Toolpath::build(const std::vector<ProgramLine>& lines, double segmentLength, ToolpathSegmentSink& sink) {
    buildLines(lines, chordDetail(segmentLength), kNoLimit, &sink);
}

// Returns the full counts, even when fewer segments were kept; cutMoves may be null.
ToolpathCount Toolpath::build(const std::vector<std::string>& lines, const ToolpathDetail& detail,
                              size_t segmentLimit, std::vector<CutMove>* cutMoves) {
    return buildLines(lines, detail, segmentLimit, nullptr, cutMoves);
}

ToolpathCount Toolpath::build(const std::vector<ProgramLine>& lines, const ToolpathDetail& detail,
                              size_t segmentLimit, std::vector<CutMove>* cutMoves) {
    return buildLines(lines, detail, segmentLimit, nullptr, cutMoves);
}
