// Arcs for the time estimate, cut into segments as GRBL 1.1h cuts them. The segments near the ends of an
// arc, where the speed changes, are planned one by one; a long arc's segments in between go to the planner
// as one run whose limits stand for theirs.
#include "gcode/grbl_line_model.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kArcAngularEpsilon = 5e-7;  // GRBL's ARC_ANGULAR_TRAVEL_EPSILON
constexpr int64_t kMaxArcSegments = 65535;    // GRBL counts them in 16 bits
// A long arc's segments planned one by one at each of its ends, where the speed changes most; a run in
// between needs the planner's whole look-ahead to be worth it.
constexpr int64_t kEdgeSegments = 4;
constexpr int64_t kShortestRun = GrblPlanner::kBlocks;
constexpr double kSampleSpacing = kPi / 16;  // of the directions sampled along a run

// The axes of an arc: the two of its plane, in GRBL's order, and the one it may move along linearly.
struct PlaneAxes {
    int first, second, linear;
};

PlaneAxes planeAxes(int plane) {
    switch (plane) {
    case 1: return {2, 0, 1};
    case 2: return {1, 2, 0};
    default: return {0, 1, 2};
    }
}

}  // namespace

// A direction from the centre, as the cosine and sine of its angle.
struct GrblLineModel::ArcTurn {
    double c, s;
    ArcTurn rotated(double byCos, double bySin) const { return {c * byCos - s * bySin, s * byCos + c * bySin}; }
};

// One arc's segments: all of one length, the direction turning by `step` from each to the next.
struct GrblLineModel::ArcPath {
    PlaneAxes axes;
    int64_t count = 0;
    double step = 0;          // signed angle per segment
    double length = 0;        // of each segment
    double planar = 0;        // share of a segment's direction in the plane, signed with the turn
    double lift = 0;          // share along the linear axis
    double cornerFactor = 0;  // the junction rule between two segments, per unit of acceleration
    double speed = 0;         // programmed speed, mm/s
    double halfCos = 1, halfSin = 0;  // half a segment's turn

    ArcTurn halfStepOn(const ArcTurn& turn) const { return turn.rotated(halfCos, halfSin); }
    ArcTurn halfStepBack(const ArcTurn& turn) const { return turn.rotated(halfCos, -halfSin); }

    // Direction of the segment whose middle is at the angle with this cosine and sine about the centre.
    Vec3 unit(double cosine, double sine) const {
        Vec3 u{};
        u[size_t(axes.first)] = -sine * planar;
        u[size_t(axes.second)] = cosine * planar;
        u[size_t(axes.linear)] = lift;
        return u;
    }
};

void GrblLineModel::arcMove(const Words& w, const Vec3& target, bool clockwise, double feed) {
    const PlaneAxes axes = planeAxes(plane_);
    const double scale = inches_ ? kMmPerInch : 1.0;
    const char axisLetters[3] = {'X', 'Y', 'Z'}, offsetLetters[3] = {'I', 'J', 'K'};
    if (!w.has(axisLetters[axes.first]) && !w.has(axisLetters[axes.second])) return;  // no end in the plane

    // Centre and radius, from the offsets or from R, refused where the controller refuses them.
    double offset0, offset1, radius;
    const double x = target[size_t(axes.first)] - position_[size_t(axes.first)];
    const double y = target[size_t(axes.second)] - position_[size_t(axes.second)];
    if (w.has('R')) {
        double r = w.value('R') * scale;
        const double hSquared = 4 * r * r - x * x - y * y;
        if (hSquared < 0 || (x == 0 && y == 0)) return;
        double h = -std::sqrt(hSquared) / std::hypot(x, y);
        if (!clockwise) h = -h;
        if (r < 0) {
            h = -h;
            r = -r;
        }
        offset0 = 0.5 * (x - y * h);
        offset1 = 0.5 * (y + x * h);
        radius = r;
    } else {
        const bool has0 = w.has(offsetLetters[axes.first]), has1 = w.has(offsetLetters[axes.second]);
        if (!has0 && !has1) return;
        offset0 = has0 ? w.value(offsetLetters[axes.first]) * scale : 0.0;
        offset1 = has1 ? w.value(offsetLetters[axes.second]) * scale : 0.0;
        radius = std::hypot(offset0, offset1);
        const double radiusError = std::fabs(std::hypot(x - offset0, y - offset1) - radius);
        if (radiusError > 0.005 && (radiusError > 0.5 || radiusError > 0.001 * radius)) return;
    }

    // Angular travel and segment count, as the controller works them out.
    const double start0 = -offset0, start1 = -offset1;  // from the centre to the start
    const double end0 = x - offset0, end1 = y - offset1;
    double travel = std::atan2(start0 * end1 - start1 * end0, start0 * end0 + start1 * end1);
    if (clockwise) {
        if (travel >= -kArcAngularEpsilon) travel -= 2 * kPi;
    } else if (travel <= kArcAngularEpsilon) {
        travel += 2 * kPi;
    }
    const double segments =
        std::floor(std::fabs(0.5 * travel * radius) / std::sqrt(arcTolerance_ * (2 * radius - arcTolerance_)));
    const int64_t count = segments >= 0 ? int64_t(std::min(segments, double(kMaxArcSegments))) : 0;
    ArcPath arc;
    arc.axes = axes;
    arc.count = count;
    arc.step = travel / double(count);
    const double chord = 2 * radius * std::fabs(std::sin(0.5 * arc.step));  // before the turn is kept
    const double rise = (target[size_t(axes.linear)] - position_[size_t(axes.linear)]) / double(count);
    arc.length = std::hypot(chord, rise);
    if (count <= 1 || !(arc.length > 0) || !std::isfinite(arc.length)) {
        straightMove(target, false, feed);
        return;
    }
    arc.halfCos = std::cos(0.5 * arc.step);
    arc.halfSin = std::sin(0.5 * arc.step);
    arc.planar = chord / arc.length * (arc.step < 0 ? -1.0 : 1.0);
    arc.lift = rise / arc.length;
    arc.speed = feedSpeed(feed, arc.length * double(count));

    // Between two segments the direction turns by the segment angle (within the plane): GRBL's junction
    // rule, less the acceleration along the corner, which depends on where on the circle it is.
    const double straightness = 2 * arc.planar * arc.planar * std::pow(std::sin(0.5 * arc.step), 2);  // 1 + cos
    arc.cornerFactor = kStraightJunction;
    if (straightness >= 1e-6) {
        const double sinHalf = std::sqrt(1 - 0.5 * straightness);
        const double oneLess = 0.5 * straightness / (1 + sinHalf);  // 1 - sinHalf without cancellation
        arc.cornerFactor = junctionDeviation_ * sinHalf / oneLess;
    }

    const ArcTurn start{start0 / radius, start1 / radius};
    if (count < 2 * kEdgeSegments + kShortestRun) {
        addArcSegments(arc, 0, count, start);
    } else {
        // The corners that end the first edge and begin the last, from the start and end points.
        const double edgeAngle = double(kEdgeSegments) * arc.step;
        const double edgeCos = std::cos(edgeAngle), edgeSin = std::sin(edgeAngle);
        const double endRadius = std::hypot(end0, end1);
        const ArcTurn end{end0 / endRadius, end1 / endRadius};
        const ArcTurn tail = end.rotated(edgeCos, -edgeSin);
        addArcSegments(arc, 0, kEdgeSegments, start);
        addArcRun(arc, count - 2 * kEdgeSegments, start.rotated(edgeCos, edgeSin), tail);
        addArcSegments(arc, count - kEdgeSegments, kEdgeSegments, tail);
    }
    endArc(target);
}

void GrblLineModel::endArc(const Vec3& target) {
    position_ = target;
    for (size_t axis = 0; axis < 3; ++axis) {
        const double exact = target[axis] * stepsPerMm_[axis];
        if (std::fabs(exact) < kMaxSteps) steps_[axis] = roundToSteps(exact);
    }
}

// Segments `first` to `first + count - 1`, each planned as the controller plans it; `start` is where
// the first of them begins.
void GrblLineModel::addArcSegments(const ArcPath& arc, int64_t first, int64_t count, const ArcTurn& start) {
    ArcTurn corner = start;
    const size_t a0 = size_t(arc.axes.first), a1 = size_t(arc.axes.second);
    for (int64_t n = first; n < first + count; ++n) {
        double limit;
        const ArcTurn middle = arc.halfStepOn(corner);
        const Vec3 unit = arc.unit(middle.c, middle.s);
        if (n == 0) {
            limit = junctionLimit(unit);
        } else {
            const double inverseCorner = std::max(std::fabs(corner.c) * inverseAcceleration_[a0],
                                                  std::fabs(corner.s) * inverseAcceleration_[a1]);
            limit = arc.cornerFactor / inverseCorner;
        }
        const double nominal = std::max(std::min(arc.speed, rapidRateAlong(unit)), kMinimumFeed);
        PlannerRun run;
        run.length = arc.length;
        run.acceleration = accelerationAlong(unit);
        run.nominalSpeed = nominal;
        run.firstEntryLimit = std::min({limit, nominal * nominal, previousNominal_ * previousNominal_});
        run.innerEntryLimit = run.firstEntryLimit;
        planner_.add(run);
        previousUnit_ = unit;
        previousNominal_ = nominal;
        corner = arc.halfStepOn(middle);
    }
}

// `count` segments as one run, from the corner `begin` to the corner `end`. Their
// limits are sampled along the way, at most 11.25 degrees apart: acceleration and corner limits averaged
// as inverse square roots and the speed as its inverse, the way each adds up in time. Where different
// limits hold along the way, the time of a cruising segment is averaged too, so that the middle of the run
// takes what those segments would.
void GrblLineModel::addArcRun(const ArcPath& arc, int64_t count, const ArcTurn& begin, const ArcTurn& end) {
    const size_t a0 = size_t(arc.axes.first), a1 = size_t(arc.axes.second), al = size_t(arc.axes.linear);
    const double sweep = double(count - 1) * arc.step;
    const int64_t spans = std::clamp<int64_t>(int64_t(std::ceil(std::fabs(sweep) / kSampleSpacing)), 1, count - 1);
    const double spanCos = std::cos(sweep / double(spans)), spanSin = std::sin(sweep / double(spans));
    const double slowest = 1.0 / std::max(arc.speed, kMinimumFeed);
    const double lookaheadPerAcceleration = 2.0 * double(GrblPlanner::kBlocks - 1) * arc.length;
    const double lift = std::fabs(arc.lift);

    struct Sample {
        double inverseAcceleration, inverseCorner, inverseNominal;
    };
    const ArcTurn firstMiddle = arc.halfStepOn(begin);
    auto forEachSample = [&](auto&& use) {
        ArcTurn at = firstMiddle;
        for (int64_t n = 0; n <= spans; ++n) {
            const double t0 = std::fabs(at.s * arc.planar), t1 = std::fabs(at.c * arc.planar);
            Sample sample;
            sample.inverseAcceleration = std::max({t0 * inverseAcceleration_[a0], t1 * inverseAcceleration_[a1],
                                                   lift * inverseAcceleration_[al]});
            sample.inverseCorner =
                std::max(std::fabs(at.c) * inverseAcceleration_[a0], std::fabs(at.s) * inverseAcceleration_[a1]);
            sample.inverseNominal =
                std::max({slowest, t0 * inverseRate_[a0], t1 * inverseRate_[a1], lift * inverseRate_[al]});
            use(sample, (n == 0 || n == spans) ? 0.5 : 1.0);
            at = at.rotated(spanCos, spanSin);
        }
    };
    double sumAcceleration = 0, sumCorner = 0, sumNominal = 0;
    unsigned limitsSeen = 0;  // bit 0 look-ahead, 1 corner, 2 speed, 3 speed reached within a segment
    forEachSample([&](const Sample& sample, double weight) {
        sumAcceleration += weight * std::sqrt(sample.inverseAcceleration);
        sumCorner += weight * std::sqrt(sample.inverseCorner);
        sumNominal += weight * sample.inverseNominal;
        // Which limit holds here (compared without dividing): the speed, the corners or the look-ahead.
        const double ia = sample.inverseAcceleration, ic = sample.inverseCorner;
        const double nominalInverse = sample.inverseNominal * sample.inverseNominal;
        if (ia <= lookaheadPerAcceleration * nominalInverse && ic <= arc.cornerFactor * nominalInverse) {
            limitsSeen |= 4u;
        } else if (arc.cornerFactor * ia <= lookaheadPerAcceleration * ic) {
            limitsSeen |= 2u;
        } else {
            limitsSeen |= (lookaheadPerAcceleration + arc.length) * nominalInverse > ia ? 8u : 1u;
        }
    });
    const double meanAcceleration = sumAcceleration / double(spans), meanCorner = sumCorner / double(spans);
    const double nominal = std::max(double(spans) / sumNominal, kMinimumFeed);

    double cruiseSeconds = 0;
    if ((limitsSeen & (limitsSeen - 1)) != 0 || limitsSeen == 8u) {
        forEachSample([&](const Sample& sample, double weight) {
            const double acceleration = 1.0 / sample.inverseAcceleration;
            const double localNominal = 1.0 / sample.inverseNominal;
            const double cruiseSquared = std::min({lookaheadPerAcceleration * acceleration,
                                                   arc.cornerFactor / sample.inverseCorner, localNominal * localNominal});
            const double cruise = std::sqrt(cruiseSquared);
            cruiseSeconds += weight * blockSeconds(cruise, cruiseSquared, cruise, cruiseSquared, localNominal,
                                                   acceleration, arc.length);
        });
        cruiseSeconds /= double(spans);
    }

    // The corner into the run's first segment, where it is.
    const double inverseCorner = std::max(std::fabs(begin.c) * inverseAcceleration_[a0],
                                          std::fabs(begin.s) * inverseAcceleration_[a1]);
    PlannerRun run;
    run.count = count;
    run.length = arc.length;
    run.acceleration = 1.0 / (meanAcceleration * meanAcceleration);
    run.nominalSpeed = nominal;
    run.firstEntryLimit = std::min({arc.cornerFactor / inverseCorner, nominal * nominal, previousNominal_ * previousNominal_});
    run.innerEntryLimit = std::min(arc.cornerFactor / (meanCorner * meanCorner), nominal * nominal);
    run.cruiseSeconds = cruiseSeconds;
    planner_.add(run);
    const ArcTurn lastMiddle = arc.halfStepBack(end);
    previousUnit_ = arc.unit(lastMiddle.c, lastMiddle.s);
    previousNominal_ = nominal;
}
