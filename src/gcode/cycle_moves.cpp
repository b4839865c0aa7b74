// The moves a drilling cycle stands for, and the end point a full circle leaves out: the parts of the
// program converter that write G-code of their own.
#include <algorithm>
#include <cmath>

#include "gcode/program_conversion.h"

namespace {

// How far a peck backs off above the hole's last depth (LinuxCNC's 0.010 in).
constexpr double kBackOffMm = 0.254;

void addLine(std::string& out, const std::string& line) {
    if (!out.empty()) out += '\n';
    out += line;
}

}  // namespace

// Expands one drilling cycle line into plain G0, G1 and G4 moves appended to out. If it can't, it
// sets reason and returns false. R, Z, Q and P stay in cycle_ across lines, so a later cycle line
// may omit them. Q is stored as its magnitude.
bool ProgramConverter::cycleMoves(std::string& out, std::string& reason) {
    int code = int(motion_);
    int retract = retract_;
    // A new series starts only when the modal motion is not already a cycle. Only then is the Z
    // that G98 returns to taken from the current position.
    bool newSeries = !(motion_ == 73 || motion_ == 81 || motion_ == 82 || motion_ == 83);
    for (int i = 0; i < words_.count; ++i) {
        const LineWord& word = words_.words[i];
        if (word.letter == 'G' && (word.tenths() == 730 || word.tenths() == 810 || word.tenths() == 820 ||
                                   word.tenths() == 830))
            code = word.tenths() / 10;
        if (word.letter == 'G' && (word.tenths() == 980 || word.tenths() == 990)) retract = word.tenths() / 10;
        if (word.letter == 'R') cycle_.r = word.value, cycle_.hasR = true;
        if (word.letter == 'Z') cycle_.z = word.value, cycle_.hasZ = true;
        if (word.letter == 'Q') cycle_.q = std::fabs(word.value), cycle_.hasQ = true;
        if (word.letter == 'P') cycle_.p = word.value, cycle_.hasP = true;
    }
    if (newSeries) {
        cycle_.initialZ = position_[2].value;
        cycle_.initialKnown = position_[2].known;
    }
    const LineWord* l = words_.find('L');
    // Only the first failing check names the reason. A positive Q is required for G73 and G83,
    // because their peck loop needs it to reach the bottom.
    if (!absolute_) reason = "G91";
    else if (plane_ != 17) reason = "G" + std::to_string(plane_);
    else if (l && l->value > 1) reason = "L";
    else if (!cycle_.hasZ) reason = "Z";
    else if (!cycle_.hasR) reason = "R";
    else if ((code == 73 || code == 83) && (!cycle_.hasQ || cycle_.q <= 0)) reason = "Q";
    else if (cycle_.z > cycle_.r) reason = "Z > R";
    else if (!position_[2].known || (retract == 98 && !cycle_.initialKnown)) reason = "Z?";
    if (!reason.empty()) {
        // After a refusal, Z is marked unknown, so later moves don't rely on it.
        position_[2].known = false;
        return false;
    }

    const double r = cycle_.r, bottom = cycle_.z;
    // G98 clears to the higher of the starting Z and R, while G99 clears to R.
    const double clear = retract == 98 ? std::max(cycle_.initialZ, r) : r;
    // In an inch program this is 0.01.
    const double backOff = inches_ ? kBackOffMm / 25.4 : kBackOffMm;
    double z = position_[2].value;
    // From below R, the tool first rises to R, so the XY rapid never runs lower than R. From above
    // R, it moves across first and then drops to R.
    if (z < r) {
        addLine(out, "G0 Z" + number(r));
        z = r;
    }
    std::string xy;
    for (const char axis : {'X', 'Y'}) {
        if (const LineWord* word = words_.find(axis)) {
            xy += std::string(xy.empty() ? "" : " ") + axis + number(word->value);
            position_[axis - 'X'] = Axis{word->value, true};
        }
    }
    if (!xy.empty()) addLine(out, "G0 " + xy);
    if (z != r) addLine(out, "G0 Z" + number(r));
    if (code == 81 || code == 82) {
        addLine(out, "G1 Z" + number(bottom));
        if (code == 82 && cycle_.hasP && cycle_.p > 0) addLine(out, "G4 P" + number(cycle_.p));
    } else {
        double depth = r;
        // Example with R 2, Z -5 and Q 3 in mm. G73 feeds to -1, backs off to -0.746, feeds to -4,
        // backs off to -3.746, then feeds to -5. G83 instead retracts to 2 after each peck and
        // rapids down to 0.254 above the last depth before feeding again.
        for (bool first = true;; first = false) {
            const double target = std::max(depth - cycle_.q, bottom);
            if (code == 83 && !first) addLine(out, "G0 Z" + number(std::min(depth + backOff, r)));
            addLine(out, "G1 Z" + number(target));
            depth = target;
            if (depth <= bottom) break;
            addLine(out, "G0 Z" + number(code == 83 ? r : depth + backOff));
        }
    }
    addLine(out, "G0 Z" + number(clear));
    position_[2] = Axis{clear, true};
    return true;
}

// Appends the end words of a full circle, whose end equals its start, on the active plane's two
// axes. G17 uses X Y, G18 uses Z X, and G19 uses Y Z.
bool ProgramConverter::circleEndWords(std::string& line, std::string& reason) {
    const int first = plane_ == 17 ? 0 : plane_ == 18 ? 2 : 1;
    const int second = plane_ == 17 ? 1 : plane_ == 18 ? 0 : 2;
    const int helical = 3 - first - second;
    const std::string firstLetter(1, char('X' + first)), secondLetter(1, char('X' + second));
    if (!absolute_) {
        line += " " + firstLetter + "0 " + secondLetter + "0";
        return true;
    }
    if (position_[first].known && position_[second].known) {
        line += " " + firstLetter + number(position_[first].value) + " " + secondLetter + number(position_[second].value);
        return true;
    }
    // Where the circle starts is not known here: its end is given as no distance, in incremental mode.
    if (words_.has(char('X' + helical))) {
        reason = "X? Y?";
        return false;
    }
    // The trailing G90 restores absolute mode for the lines that follow.
    line = "G91 " + line + " " + firstLetter + "0 " + secondLetter + "0\nG90";
    return true;
}
