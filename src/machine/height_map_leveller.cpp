#include "machine/height_map_leveller.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "gcode/grbl_words.h"
#include "machine/macro.h"

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kMmPerInch = 25.4;
constexpr double kArcTolerance = 0.002;  // largest distance of an arc's chord from the arc (mm)
constexpr double kPi = 3.14159265358979323846;

struct Word {
    char letter;
    double value;
};

// The code of a G word in tenths (38.2 -> 382), or -1 for a code with more decimals.
int tenths(double value) {
    const double scaled = value * 10;
    const double rounded = std::round(scaled);
    return std::fabs(scaled - rounded) < 1e-6 ? static_cast<int>(rounded) : -1;
}

// A word the leveller passes on: its value in the fewest plain digits that read back as the same
// number, so a feed, a speed or a dwell arrives as the program wrote it.
std::string wordText(const Word& word) {
    char text[400];  // room for any double in full
    text[0] = word.letter;
    char* end = std::to_chars(text + 1, text + sizeof text, word.value, std::chars_format::fixed).ptr;
    return std::string(text, end);
}

void appendLine(std::string& out, const std::string& line) {
    if (!out.empty()) out.push_back('\n');
    out += line;
}

bool isAxisOrArcWord(char letter) {
    return letter == 'X' || letter == 'Y' || letter == 'Z' || letter == 'I' || letter == 'J' || letter == 'K' ||
           letter == 'R';
}

}  // namespace

HeightMapLeveller::HeightMapLeveller(const HeightMap* map, double pieceLength)
    : map_(map), pieceLength_(pieceLength), position_{kNan, kNan, kNan}, sent_{kNan, kNan, kNan} {
    if (!(pieceLength_ > 0) && map_) pieceLength_ = std::min(map_->grid.spacingX, map_->grid.spacingY) / 2;
    if (!(pieceLength_ > 0)) pieceLength_ = 1.0;
}

std::string HeightMapLeveller::number(double millimetres) const {
    char text[400];  // room for any double in full
    const double value = inches_ ? millimetres / kMmPerInch : millimetres;
    // Rounded to the place as printf rounds it (exactly), without its cost: millions of pieces.
    char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, inches_ ? 6 : 4).ptr;
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
    std::string written(text, end);
    if (written == "-0") written = "0";
    return written;
}

bool HeightMapLeveller::checkCovered(const Vec3& point, std::string& problem, std::string& detail) const {
    if (map_->covers(point[0], point[1]) && map_->heightAt(point[0], point[1])) return true;
    problem = map_->covers(point[0], point[1]) ? "height_map.point_missing" : "height_map.outside";
    char text[64];
    std::snprintf(text, sizeof text, "X%.3f Y%.3f", point[0], point[1]);
    detail = text;
    return false;
}

// One point of a move, its Z moved by the map: the line's own words go with the first, a pause or the
// program end with the last (the controller runs those after the line's move).
void HeightMapLeveller::emitPoint(const Vec3& programmed, std::string* out, bool rapid, const LineWords& own,
                                  bool& first, bool last) {
    Vec3 target = programmed;
    if (!std::isnan(target[2]) && !std::isnan(target[0]) && !std::isnan(target[1]))
        target[2] += *map_->heightAt(target[0], target[1]);
    if (out) {
        std::string line = rapid ? "G0" : "G1";
        const char letters[3] = {'X', 'Y', 'Z'};
        for (int axis = 0; axis < 3; ++axis) {
            if (std::isnan(target[axis])) continue;
            const std::string value = number(incremental_ ? target[axis] - sent_[axis] : target[axis]);
            line += letters[axis] + value;
            // Where the controller will be is what the rounded number says, so increments never drift.
            double parsed = 0;
            std::from_chars(value.data(), value.data() + value.size(), parsed);
            const double written = parsed * (inches_ ? kMmPerInch : 1.0);
            target[axis] = incremental_ ? sent_[axis] + written : written;
        }
        // The controller keeps kControllerLineLimit characters of a line: words that would make a piece
        // longer go on a line of their own, before it (or after it, for a pause or the program end).
        if (first && !own.before.empty()) {
            if (own.before.size() + line.size() > kControllerLineLimit) appendLine(*out, own.before);
            else line.insert(0, own.before);
        }
        if (last && !own.after.empty()) {
            if (line.size() + own.after.size() > kControllerLineLimit) {
                appendLine(*out, line);
                line = own.after;
            } else {
                line += own.after;
            }
        }
        appendLine(*out, line);
    }
    first = false;
    sent_ = target;
}

bool HeightMapLeveller::level(std::string_view text, std::string* out, std::string& problem, std::string& detail) {
    std::vector<Word> words;
    const bool readable = grblwords::readWords(text, [&](char letter, double value) {
        words.push_back({letter, value});
        return true;
    });
    if (out) out->assign(text);
    if (!readable || words.empty()) return true;  // the controller judges it; nothing of ours moves

    int motion = -1;
    bool nonModalMove = false;  // G28, G30, G53: axis words that are not a move of the program's
    bool toolLength = false;    // G43.1: its Z is the tool length offset, not a move
    bool anyAxis = false;
    for (const Word& word : words) {
        if (word.letter == 'X' || word.letter == 'Y' || word.letter == 'Z') anyAxis = true;
        if (word.letter != 'G') continue;
        const int code = tenths(word.value);
        switch (code) {
        case 0: case 10: case 20: case 30: motion = code / 10; break;
        case 382: case 383: case 384: case 385: motion = 38; break;
        case 800: motion = 80; break;
        case 170: case 180: case 190: plane_ = code / 10; break;
        case 200: inches_ = true; break;
        case 210: inches_ = false; break;
        case 900: incremental_ = false; break;
        case 910: incremental_ = true; break;
        case 280: case 300: case 530: nonModalMove = true; break;
        case 431: toolLength = true; break;
        case 540: case 550: case 560: case 570: case 580: case 590:
            if (coordinateSystem_ >= 0 && coordinateSystem_ != code / 10) {
                problem = "height_map.coordinate_change";
                detail = wordText(word);
                return false;
            }
            coordinateSystem_ = code / 10;
            break;
        case 930:
            problem = "height_map.inverse_time";
            detail = wordText(word);
            return false;
        case 100: case 920: case 921:
            problem = "height_map.offset_change";
            detail = wordText(word);
            return false;
        default: break;
        }
    }
    if (motion >= 0) motion_ = motion;
    for (const Word& word : words) {
        if (word.letter == 'M' && (word.value == 2 || word.value == 30)) {
            // The program end puts GRBL's modes back: G1, G17, G90 (and the position stays).
            motion_ = 1;
            plane_ = 17;
            incremental_ = false;
        }
    }
    if (!anyAxis || toolLength) return true;
    const double scale = inches_ ? kMmPerInch : 1.0;
    Vec3 target = position_;
    const char axes[3] = {'X', 'Y', 'Z'};
    for (const Word& word : words) {
        for (int axis = 0; axis < 3; ++axis) {
            if (word.letter != axes[axis]) continue;
            target[axis] = incremental_ && !nonModalMove ? position_[axis] + word.value * scale : word.value * scale;
        }
    }
    if (nonModalMove || motion_ == 38 || motion_ == 80) {
        // Moves the program makes outside its own coordinates, and probing: where the machine ends is
        // not known here, so the next feed move must start from a known place again.
        position_ = sent_ = Vec3{kNan, kNan, kNan};
        return true;
    }

    // The line's other words (feed, spindle, modes) go with its first point; a pause or the program end
    // with its last.
    LineWords own;
    for (const Word& word : words) {
        if (isAxisOrArcWord(word.letter)) continue;
        if (word.letter == 'G' && (tenths(word.value) == 0 || tenths(word.value) == 10 || tenths(word.value) == 20 ||
                                   tenths(word.value) == 30))
            continue;
        const bool flow = word.letter == 'M' && (word.value == 0 || word.value == 1 || word.value == 2 || word.value == 30);
        (flow ? own.after : own.before) += wordText(word);
    }
    bool first = true;
    if (out) out->clear();

    if (motion_ == 0) {
        const bool xyKnown = !std::isnan(target[0]) && !std::isnan(target[1]);
        if (xyKnown && !checkCovered(target, problem, detail)) return false;
        if (!xyKnown) {
            // A rapid before the program has put X and Y anywhere (a lift to clearance): as written.
            if (out) out->assign(text);
            position_ = target;
            for (int axis = 0; axis < 3; ++axis) sent_[axis] = std::isnan(target[axis]) ? kNan : target[axis];
            if (incremental_) sent_ = Vec3{kNan, kNan, kNan};
            return true;
        }
        emitPoint(target, out, true, own, first, true);
        position_ = target;
        return true;
    }

    for (int axis = 0; axis < 3; ++axis) {
        if (std::isnan(position_[axis]) || std::isnan(target[axis]) || std::isnan(sent_[axis])) {
            problem = "height_map.unknown_start";
            detail = std::string(text);
            return false;
        }
    }

    // The move as points: a straight line, or an arc cut into chords first.
    std::vector<Vec3> points;
    if (motion_ == 1) {
        points.push_back(target);
    } else {
        const int a0 = plane_ == 17 ? 0 : plane_ == 18 ? 2 : 1;
        const int a1 = plane_ == 17 ? 1 : plane_ == 18 ? 0 : 2;
        const int linear = 3 - a0 - a1;
        const char offsetLetter[3] = {'I', 'J', 'K'};
        double offset[3] = {0, 0, 0};
        bool hasOffset = false, hasRadius = false;
        double radius = 0;
        for (const Word& word : words) {
            for (int axis = 0; axis < 3; ++axis) {
                if (word.letter == offsetLetter[axis]) {
                    offset[axis] = word.value * scale;
                    hasOffset = true;
                }
            }
            if (word.letter == 'R') {
                radius = word.value * scale;
                hasRadius = true;
            }
        }
        const bool clockwise = motion_ == 2;
        const double x0 = position_[a0], y0 = position_[a1];
        const double x1 = target[a0], y1 = target[a1];
        double cx = 0, cy = 0;
        if (hasRadius && !hasOffset) {
            const double dx = x1 - x0, dy = y1 - y0;
            const double h2 = 4 * radius * radius - dx * dx - dy * dy;
            if (h2 < 0 || (dx == 0 && dy == 0)) {
                problem = "height_map.bad_arc";
                detail = std::string(text);
                return false;
            }
            double h = -std::sqrt(h2) / std::hypot(dx, dy);
            if (!clockwise) h = -h;
            if (radius < 0) h = -h;
            cx = x0 + 0.5 * (dx - dy * h);
            cy = y0 + 0.5 * (dy + dx * h);
        } else if (hasOffset) {
            cx = x0 + offset[a0];
            cy = y0 + offset[a1];
        } else {
            problem = "height_map.bad_arc";
            detail = std::string(text);
            return false;
        }
        const double r = std::hypot(x0 - cx, y0 - cy);
        const double start = std::atan2(y0 - cy, x0 - cx);
        double sweep = std::atan2(y1 - cy, x1 - cx) - start;
        if (clockwise) {
            if (sweep >= -1e-9) sweep -= 2 * kPi;
        } else if (sweep <= 1e-9) {
            sweep += 2 * kPi;
        }
        if (std::fabs(sweep) > 2 * kPi) sweep = clockwise ? -2 * kPi : 2 * kPi;
        // An arc whose end is its start is a whole circle; one whose end is only near it closes the gap
        // the same way GRBL does.
        const double travel = std::fabs(sweep) * r;
        const double byTolerance = r > kArcTolerance ? 2 * std::acos(1 - kArcTolerance / r) : 2 * kPi;
        int count = static_cast<int>(std::ceil(std::max(std::fabs(sweep) / byTolerance, travel / pieceLength_)));
        count = std::clamp(count, 1, 100000);
        for (int i = 1; i <= count; ++i) {
            Vec3 point = target;
            if (i < count) {
                const double angle = start + sweep * i / count;
                point[a0] = cx + r * std::cos(angle);
                point[a1] = cy + r * std::sin(angle);
                point[linear] = position_[linear] + (target[linear] - position_[linear]) * i / count;
            }
            points.push_back(point);
        }
    }

    Vec3 from = position_;
    for (size_t p = 0; p < points.size(); ++p) {
        const Vec3& end = points[p];
        const double length = std::sqrt((end[0] - from[0]) * (end[0] - from[0]) + (end[1] - from[1]) * (end[1] - from[1]) +
                                        (end[2] - from[2]) * (end[2] - from[2]));
        const int pieces = std::clamp(static_cast<int>(std::ceil(length / pieceLength_ - 1e-9)), 1, 1000000);
        for (int i = 1; i <= pieces; ++i) {
            Vec3 point = end;
            if (i < pieces) {
                for (int axis = 0; axis < 3; ++axis) point[axis] = from[axis] + (end[axis] - from[axis]) * i / pieces;
            }
            if (!checkCovered(point, problem, detail)) return false;
            emitPoint(point, out, false, own, first, p + 1 == points.size() && i == pieces);
        }
        from = end;
    }
    position_ = target;
    return true;
}
