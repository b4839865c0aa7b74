/*
 * Walks a program line by line, keeping the modal state GRBL would keep (distance mode, units,
 * plane, motion, retract mode, tool and a known-or-unknown position per axis) so each line is
 * judged in context. next() first tries a cheap scan for plain G0-G3 moves; any other line is read
 * into words, its mode words applied, its findings classified, rewritten when no finding refuses
 * it, and then followed so the modes and position are ready for the next line. Since state carries
 * over, lines must come in order with none skipped.
 */
#include "gcode/program_conversion.h"

#include <cmath>
#include <cstdio>

#include "gcode/decimal_number.h"

namespace {

// G-codes (times ten) a GRBL 1.1 build takes.
bool grblTakes(int g) {
    // Values are G numbers times ten, so 281 is G28.1 and 382-385 are G38.2-G38.5.
    switch (g) {
    case 0: case 10: case 20: case 30: case 40: case 100: case 170: case 180: case 190: case 200: case 210:
    case 280: case 281: case 300: case 301: case 382: case 383: case 384: case 385: case 400: case 431:
    case 490: case 530: case 540: case 550: case 560: case 570: case 580: case 590: case 610: case 800:
    case 900: case 910: case 911: case 920: case 921: case 930: case 940:
        return true;
    default: return false;
    }
}

// G73 and G81-G83 are the cycles converted into moves; G84-G89 count as motion codes but are
// classified apart as not convertible.
bool isCycleCode(int g) { return g == 730 || g == 810 || g == 820 || g == 830; }
bool isMotionCode(int g) { return g == 0 || g == 10 || g == 20 || g == 30 || (g >= 382 && g <= 385) || g == 800 || isCycleCode(g) || (g >= 840 && g <= 890) || g == 50 || g == 51; }
bool isAxis(char letter) { return letter == 'X' || letter == 'Y' || letter == 'Z'; }
int axisIndex(char letter) { return letter - 'X'; }

// Rebuilds the G word from tenths: 611 gives "G61.1", 810 gives "G81".
std::string gText(int tenths) {
    std::string text = "G" + std::to_string(tenths / 10);
    if (tenths % 10) text += "." + std::to_string(tenths % 10);
    return text;
}

}  // namespace

// Spaces and leading zeros after the G are skipped, so "g 081" matches; a following digit or '.'
// rules out a match, so G810 and G81.1 do not count.
bool mayHoldDrillingCycle(std::string_view line) {
    for (std::size_t i = 0; i + 2 < line.size(); ++i) {
        if (line[i] != 'G' && line[i] != 'g') continue;
        std::size_t at = i + 1;
        while (at < line.size() && (line[at] == ' ' || line[at] == '0')) ++at;
        if (at + 1 >= line.size()) continue;
        const char tens = line[at], ones = line[at + 1];
        const bool cycle = (tens == '7' && ones == '3') || (tens == '8' && ones >= '1' && ones <= '3');
        const bool more = at + 2 < line.size() && ((line[at + 2] >= '0' && line[at + 2] <= '9') || line[at + 2] == '.');
        if (cycle && !more) return true;
    }
    return false;
}

// Only the six convertible kinds can be switched on; any other kind answers false.
bool ConversionOptions::converts(Finding finding) const {
    switch (finding) {
    case Finding::CannedCycle: return cannedCycles;
    case Finding::ToolLengthTable: return toolLength;
    case Finding::PathControl: return pathControl;
    case Finding::FullCircleArc: return fullCircles;
    case Finding::OutputMCode: return outputMCodes;
    case Finding::MistCoolant: return mistCoolant;
    default: return false;
    }
}

bool ConversionOptions::operator==(const ConversionOptions& other) const {
    return cannedCycles == other.cannedCycles && toolLength == other.toolLength && pathControl == other.pathControl &&
           fullCircles == other.fullCircles && outputMCodes == other.outputMCodes && mistCoolant == other.mistCoolant &&
           mistAsFlood == other.mistAsFlood;
}

ProgramConverter::ProgramConverter(const ControllerDialect& dialect, const ConversionOptions& options)
    : dialect_(dialect), options_(options) {}

// Most lines of a program are moves every GRBL takes: G0 to G3 (or none) with X, Y, Z, I, J, K, R, F
// and S words, arcs with an end point.
// They are followed here without being read into words; false for any other line.
bool ProgramConverter::followPlainLine(std::string_view line) {
    // Only a modal motion of G0-G3 can be followed without reading words; after a cycle, probe or
    // G80 every line takes the full path.
    if (motion_ != 0 && motion_ != 1 && motion_ != 2 && motion_ != 3) return false;
    double motion = motion_;
    double axes[3];
    bool given[3] = {false, false, false};
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p < end) {
        const char c = *p++;
        // Blanks are skipped, but any comment, '/', line number or other letter leaves the line to
        // the full reader.
        if (c == ' ' || c == '\t' || c == '\r') continue;
        const char letter = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
        if (letter != 'G' && letter != 'X' && letter != 'Y' && letter != 'Z' && letter != 'F' && letter != 'S' &&
            letter != 'I' && letter != 'J' && letter != 'K' && letter != 'R')
            return false;
        const DecimalNumber number = readWordNumber(p, end);
        if (!number.read || !std::isfinite(number.value)) return false;
        p = number.end;
        if (letter == 'G') {
            if (number.value != 0 && number.value != 1 && number.value != 2 && number.value != 3) return false;
            motion = number.value;
        } else if (letter >= 'X') {
            axes[letter - 'X'] = number.value;
            given[letter - 'X'] = true;
        }
    }
    // An arc without an end point word in its plane is a full circle GRBL refuses: not a plain line.
    if (motion == 2 || motion == 3) {
        const int first = plane_ == 17 ? 0 : plane_ == 18 ? 2 : 1;
        const int second = plane_ == 17 ? 1 : plane_ == 18 ? 0 : 2;
        if (!given[first] && !given[second]) return false;
    }
    // State changes only after the whole line has been accepted, so a line that falls back leaves
    // it for next() to apply.
    motion_ = motion;
    for (int axis = 0; axis < 3; ++axis) {
        if (!given[axis]) continue;
        if (absolute_) position_[axis] = Axis{axes[axis], true};
        else if (position_[axis].known) position_[axis].value += axes[axis];
    }
    return true;
}

LineVerdict ProgramConverter::next(std::string_view line) {
    LineVerdict verdict;
    // A plain line has no findings, so the empty verdict means it is sent as written.
    if (followPlainLine(line)) return verdict;
    words_.read(line);
    // Modes come first so classify() and rewrite() judge arcs and cycles in the plane, units and
    // distance mode this line sets.
    if (!words_.unreadable) applyModes();
    classify(verdict);
    bool cycleRan = false;
    if (verdict.findings != 0 && !verdict.refused) {
        cycleRan = runsCycle() && !dialect_.cannedCycles;
        rewrite(verdict);
    }
    // Refused and rewritten lines are followed too; lines with parameters, expressions or
    // unreadable words leave the state as it was.
    if (!words_.unreadable && !words_.parameter && !words_.expression) follow(cycleRan);
    return verdict;
}

void ProgramConverter::classify(LineVerdict& verdict) {
    bool refusalNamed = false;
    auto found = [&](Finding finding, const std::string& detail) {
        // The detail keeps the first finding's text, but the first refusing finding replaces it
        // once: on a build without M7, "M7 G41 G42" ends with the detail "G41".
        if (verdict.findings == 0 || (!isConvertible(finding) && !refusalNamed)) verdict.detail = detail;
        if (!isConvertible(finding)) refusalNamed = true;
        verdict.findings |= findingBit(finding);
        if (!isConvertible(finding) || !options_.converts(finding)) verdict.refused = true;
    };
    if (words_.parameter) found(Finding::Parameter, "#");
    if (words_.expression) found(Finding::Expression, "[ ]");
    if (words_.parameter || words_.expression || words_.unreadable) {
        // The controller reads no further; an O-word before a parameter is named too.
        if (!words_.text.empty() && words_.text[0] == 'O') {
            std::size_t digits = 1;
            while (digits < words_.text.size() && words_.text[digits] >= '0' && words_.text[digits] <= '9') ++digits;
            found(Finding::Subroutine, words_.text.substr(0, digits));
        }
        return;
    }
    std::string retractWord;
    for (int i = 0; i < words_.count; ++i) {
        const LineWord& word = words_.words[i];
        if (word.letter == 'O') found(Finding::Subroutine, words_.wordText(word));
        if (word.letter == 'G') {
            const int g = word.tenths();
            if (grblTakes(g)) continue;
            // Held until after the loop so a cycle word on the same line is found first and names
            // the detail.
            if (g == 980 || g == 990) {
                retractWord = gText(g);  // named by the cycle on the line, if there is one
            } else if (isCycleCode(g)) {
                if (!dialect_.cannedCycles) found(Finding::CannedCycle, gText(g));
            } else if (g >= 840 && g <= 890) {
                if (!dialect_.cannedCycles) found(Finding::CycleNotConvertible, gText(g));
            } else if (g == 430) {
                if (!dialect_.toolTable) found(Finding::ToolLengthTable, gText(g));
            } else if (g == 640 || g == 611) {
                found(Finding::PathControl, gText(g));
            } else if (g == 410 || g == 420) {
                found(Finding::CutterCompensation, gText(g));
            } else if (g == 50 || g == 51 || g == 52) {
                if (!dialect_.splines) found(Finding::Spline, gText(g));
            } else {
                found(Finding::UnknownGCode, gText(g));
            }
        } else if (word.letter == 'M') {
            const int m = word.tenths();
            // A fractional M such as M3.5 is unknown; its number is named as written.
            if (m % 10 != 0) {
                found(Finding::UnknownMCode, "M" + words_.text.substr(word.begin, word.end - word.begin));
                continue;
            }
            switch (m / 10) {
            // Codes GRBL takes as they are, counted whole: m/10 turns 30 back into M3.
            case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 8: case 9: case 30: case 56: continue;
            case 7:
                if (!dialect_.mistCoolant) found(Finding::MistCoolant, "M7");
                continue;
            case 62: case 63: case 64: case 65:
                if (!dialect_.digitalOutputs) found(Finding::OutputMCode, "M" + std::to_string(m / 10));
                continue;
            default:
                // M100-M199 are treated as output M-codes like M62-M65, whatever the dialect says
                // of digital outputs; any other number is unknown.
                if (m / 10 >= 100 && m / 10 <= 199) found(Finding::OutputMCode, "M" + std::to_string(m / 10));
                else found(Finding::UnknownMCode, "M" + std::to_string(m / 10));
            }
        }
    }
    // A line with only axis words under a modal cycle drills too, and is named by that cycle, e.g.
    // "G81".
    if (!dialect_.cannedCycles && runsCycle()) found(Finding::CannedCycle, "G" + std::to_string(int(motion_)));
    if (!dialect_.cannedCycles && !retractWord.empty()) found(Finding::CannedCycle, retractWord);
    if (fullCircle()) found(Finding::FullCircleArc, "G" + std::to_string(int(motion_)));
}

// The line drills: a cycle word, or axis words (or R) while a cycle is the modal motion.
bool ProgramConverter::runsCycle() const {
    bool motionWord = false;
    bool nonModal = false;
    bool words = false;
    for (int i = 0; i < words_.count; ++i) {
        const LineWord& word = words_.words[i];
        if (word.letter == 'G') {
            const int g = word.tenths();
            if (isCycleCode(g)) return true;
            if (isMotionCode(g)) motionWord = true;
            if (g == 40 || g == 100 || g == 280 || g == 300 || g == 530 || g == 920) nonModal = true;
        }
        if (isAxis(word.letter) || word.letter == 'R') words = true;
    }
    // Otherwise the modal cycle drills only when axis or R words appear and no other motion or
    // non-modal G (G4, G10, G28, G30, G53, G92) takes them: "X10 Y5" after G81 drills, "G0 X10"
    // does not.
    return !motionWord && !nonModal && words && (motion_ == 73 || motion_ == 81 || motion_ == 82 || motion_ == 83);
}

// An arc in the selected plane with centre words and no end point word in that plane.
bool ProgramConverter::fullCircle() const {
    double motion = motion_;
    bool nonModal = false;
    for (int i = 0; i < words_.count; ++i) {
        const LineWord& word = words_.words[i];
        if (word.letter != 'G') continue;
        const int g = word.tenths();
        if (isMotionCode(g)) motion = g / 10.0;
        if (g == 40 || g == 100 || g == 280 || g == 300 || g == 530 || g == 920) nonModal = true;
    }
    // An R word makes a radius arc, and G4, G10, G28, G30, G53 or G92 take the axis words for
    // themselves.
    if (nonModal || (motion != 2 && motion != 3) || words_.has('R')) return false;
    const char first = plane_ == 17 ? 'X' : plane_ == 18 ? 'Z' : 'Y';
    const char second = plane_ == 17 ? 'Y' : plane_ == 18 ? 'X' : 'Z';
    const char centre1 = plane_ == 19 ? 'J' : 'I';
    const char centre2 = plane_ == 17 ? 'J' : 'K';
    return !words_.has(first) && !words_.has(second) && (words_.has(centre1) || words_.has(centre2));
}

void ProgramConverter::rewrite(LineVerdict& verdict) {
    // True for a drilling line the dialect cannot run; its axis, R, Q, P and L words are then
    // replaced by generated moves.
    const bool cycle = runsCycle() && !dialect_.cannedCycles;
    // A P (or Q) belongs to a removed output M-code or G64 unless another word of the line takes it.
    bool pTaken = false;
    bool removesPQ = false;
    for (int i = 0; i < words_.count; ++i) {
        const LineWord& word = words_.words[i];
        const int code = word.tenths();
        // These G-codes take a P of their own, so P and Q stay on the line.
        if (word.letter == 'G' && (code == 40 || code == 100 || code == 20 || code == 30 || code == 820)) pTaken = true;
        if (word.letter == 'G' && (code == 640)) removesPQ = true;
        if (word.letter == 'M' && ((code >= 620 && code <= 650) || (code >= 1000 && code <= 1990)) &&
            (verdict.findings & findingBit(Finding::OutputMCode)))
            removesPQ = true;
    }
    std::string kept;
    auto keep = [&](const std::string& word) {
        if (!kept.empty()) kept += ' ';
        kept += word;
    };
    for (int i = 0; i < words_.count; ++i) {
        const LineWord& word = words_.words[i];
        const int code = word.tenths();
        if (word.letter == 'G') {
            // With cycles unsupported, cycle and retract words are dropped; the cycle's moves are
            // added below.
            if (isCycleCode(code) || code == 980 || code == 990) {
                if (!dialect_.cannedCycles) continue;
            }
            if (code == 640 || code == 611) {
                verdict.leftOut = true;
                continue;
            }
            if (code == 430 && !dialect_.toolTable) {
                const LineWord* h = words_.find('H');
                // The H word picks the tool; without one the last T word is used, or -1 when none
                // has been seen.
                const int tool = h ? int(std::lround(h->value)) : tool_;
                const std::optional<double> offset = offsets_ ? offsets_(tool) : std::nullopt;
                // The lookup answers in millimetres, so in G20 the offset is divided: 12.7 mm is
                // sent as "G43.1 Z0.5".
                if (offset) keep("G43.1 Z" + number(inches_ ? *offset / 25.4 : *offset));
                else verdict.leftOut = true;
                continue;
            }
        }
        if (word.letter == 'H' && (verdict.findings & findingBit(Finding::ToolLengthTable))) continue;
        if (word.letter == 'M') {
            if ((verdict.findings & findingBit(Finding::OutputMCode)) &&
                ((code >= 620 && code <= 650) || (code >= 1000 && code <= 1990))) {
                verdict.leftOut = true;
                continue;
            }
            if (code == 70 && !dialect_.mistCoolant) {
                // M7 becomes M8 when mapped; otherwise the word is left out and flagged for the
                // operator.
                if (options_.mistAsFlood) keep("M8");
                else verdict.leftOut = true;
                continue;
            }
        }
        // P and Q go with a removed G64 or output M-code unless a word that uses P itself is on
        // the line.
        if ((word.letter == 'P' || word.letter == 'Q') && removesPQ && !pTaken) continue;
        if (cycle && (isAxis(word.letter) || word.letter == 'R' || word.letter == 'Q' || word.letter == 'P' ||
                      word.letter == 'L'))
            continue;
        keep(words_.wordText(word));
    }
    std::string reason;
    if (cycle) {
        std::string moves;
        if (!cycleMoves(moves, reason)) {
            verdict.findings |= findingBit(Finding::CycleNotConvertible);
            verdict.refused = true;
            verdict.detail = reason;
            return;
        }
        // The moves follow the kept words on their own lines: for "G81 X1 Y2 Z-3 R1 M8" the first
        // line is "M8".
        if (!moves.empty()) kept += (kept.empty() ? "" : "\n") + moves;
    } else if (verdict.findings & findingBit(Finding::FullCircleArc)) {
        // When circleEndWords() fails, the whole line is refused with its reason instead of being
        // sent.
        if (!circleEndWords(kept, reason)) {
            verdict.findings |= findingBit(Finding::ArcNotConvertible);
            verdict.refused = true;
            verdict.detail = reason;
            return;
        }
    }
    verdict.rewritten = true;
    // An empty text means the line is replaced by nothing, as with a line holding only G64.
    verdict.text = std::move(kept);
}

std::string ProgramConverter::number(double value) const {
    char buffer[48];
    // Four decimals, then trimmed: 12.7 gives "12.7", 3 gives "3", and -0.00001 gives "-0" before
    // becoming "0".
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    std::string text = buffer;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (text == "-0") text = "0";
    return text;
}

// The line's distance, unit, plane and retract modes, which its other words already follow.
void ProgramConverter::applyModes() {
    for (int i = 0; i < words_.count; ++i) {
        const LineWord& word = words_.words[i];
        if (word.letter != 'G') continue;
        const int code = word.tenths();
        switch (code) {
        // Only mode words that affect how this line's own numbers are read are set here; motion
        // and position change in follow().
        case 900: absolute_ = true; break;
        case 910: absolute_ = false; break;
        case 170: case 180: case 190: plane_ = code / 10; break;
        case 980: case 990: retract_ = code / 10; break;
        case 200:
        case 210: {
            const bool inches = code == 200;
            if (inches != inches_) {
                // Known positions are rescaled to stay in the program's units: 25.4 mm becomes 1
                // inch after G20.
                for (Axis& axis : position_) axis.value = inches ? axis.value / 25.4 : axis.value * 25.4;
            }
            inches_ = inches;
            break;
        }
        default: break;
        }
    }
}

void ProgramConverter::follow(bool cycleRan) {
    // Asked before motion_ changes below, so a modal cycle is judged as it stood when the line
    // began.
    const bool drills = runsCycle();
    double motion = -1;
    int nonModal = 0;
    int l = -1;
    bool coordinateSystem = false;
    for (int i = 0; i < words_.count; ++i) {
        const LineWord& word = words_.words[i];
        const int code = word.tenths();
        if (word.letter == 'T') tool_ = int(std::lround(word.value));
        if (word.letter == 'L') l = int(std::lround(word.value));
        if (word.letter == 'M' && (code == 20 || code == 300)) {
            absolute_ = true;
            plane_ = 17;
            motion_ = 1;
        }
        if (word.letter != 'G') continue;
        if (isMotionCode(code)) motion = code / 10.0;
        switch (code) {
        case 540: case 550: case 560: case 570: case 580: case 590: coordinateSystem = true; break;
        case 40: case 100: case 280: case 300: case 530: case 920: case 921: nonModal = code; break;
        default: break;
        }
    }
    if (motion >= 0) motion_ = motion;
    // A new work offset, G28/G30 (moves to stored positions), G92.1 or G10 L2 shift coordinates in
    // ways not tracked here, so every axis becomes unknown.
    if (coordinateSystem || nonModal == 280 || nonModal == 300 || nonModal == 921 || (nonModal == 100 && l == 2)) {
        for (Axis& axis : position_) axis.known = false;
        // For G28/G30 the axis words are only the intermediate point, so they set nothing.
        if (nonModal == 280 || nonModal == 300) return;
    }
    for (int i = 0; i < words_.count; ++i) {
        const LineWord& word = words_.words[i];
        if (!isAxis(word.letter)) continue;
        Axis& axis = position_[axisIndex(word.letter)];
        // G53 moves in machine coordinates and a probe stops at an unknown point, so the axis is
        // no longer known.
        if (nonModal == 530 || (motion_ >= 38 && motion_ < 39)) {
            axis.known = false;
        } else if (nonModal == 920 || (nonModal == 100 && l == 20)) {
            axis = Axis{word.value, true};
        } else if (nonModal == 40 || nonModal == 100 || motion_ == 80) {
            continue;
        } else if (cycleRan) {
            continue;  // the cycle's own moves have set the position
        } else if (drills) {
            // A cycle the controller runs itself (or one refused) leaves the height to the controller.
            if (word.letter == 'Z' || !absolute_) axis.known = false;
            else axis = Axis{word.value, true};
        } else if (absolute_) {
            axis = Axis{word.value, true};
        } else if (axis.known) {
            axis.value += word.value;
        }
    }
}
