/*
 * Replays a program line by line as GRBL would interpret it, to learn the modal state, work
 * position, last feeds and tool in force at a chosen line. readBlock sorts one line's words into a
 * Block and refuses what GRBL refuses while parsing. ProgramReader::apply then checks the block
 * against the current state and applies it in GRBL's order, or skips it entirely when GRBL would
 * reject it. scanProgramTo runs the reader over every line and takes its state just before the
 * chosen one, but takes highestZ from the whole program. Positions are in millimetres and become
 * unknown when the frame changes or a move ends at an unpredictable place.
 */
#include "grbl/resume_scan.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "grbl/gcode_words.h"

namespace {

constexpr double kMmPerInch = 25.4;

// Modal groups and value words as bits, to find repeats within one block as GRBL does.
enum Group {
    kMotionGroup,
    kNonModalGroup,
    kPlaneGroup,
    kDistanceGroup,
    kArcDistanceGroup,
    kFeedModeGroup,
    kUnitsGroup,
    kCutterGroup,
    kToolLengthGroup,
    kCoordinateGroup,
    kPathGroup,
    kStopGroup,
    kSpindleGroup,
    kCoolantGroup,
    kOverrideGroup,
    kToolChangeGroup,
};

// Used both for modal groups and for letters (letter - 'A', at most 25), so every bit fits in an
// unsigned.
constexpr unsigned bit(int n) { return 1u << n; }

// The non-modal command a block carries; a block has at most one because the non-modal group can
// be claimed only once.
enum NonModal { kNone, kDwell, kSetCoordinates, kGoHome, kSetHome, kMachineCoordinates, kSetOffset, kClearOffset };

// One line's words sorted the way GRBL sorts them, before anything is applied.
struct Block {
    // Starts as a copy of the current state, and readBlock writes the line's modal words over it,
    // so it holds the state the block asks for.
    ModalSnapshot modal;
    int nonModal = kNone;
    bool axisCommandNonModal = false;  // G10, G28, G30, G92 take the axis words
    bool toolLengthCommand = false;    // G43.1 or G49 take the Z word
    bool dynamicToolLength = false;    // G43.1 (G49 otherwise)
    bool motionWord = false;           // the line names a motion mode
    bool programEnd = false;
    bool toolChange = false;           // M6: the send-time stage handles it, GRBL never sees it
    unsigned valueWords = 0;           // letters present, bit (letter - 'A')
    // Axis values as written, in the block's units; unset for an axis the line does not name.
    std::array<std::optional<double>, 3> xyz;
    // Meaningful only when has() reports the letter as present; T is already truncated.
    double f = 0, p = 0, s = 0, l = 0, t = 0;
};

bool has(const Block& block, char letter) { return (block.valueWords & bit(letter - 'A')) != 0; }

// Sorts the words into `block`; false for a line GRBL refuses while reading it (unsupported or
// repeated words, a modal group named twice, negative values where GRBL wants none).
bool readBlock(const std::vector<GcodeWord>& words, Block& block) {
    // Bits of the modal groups already named in this line; claim fails on a second word of the
    // same group, as GRBL refuses such a line.
    unsigned groups = 0;
    const auto claim = [&groups](int group) {
        if (groups & bit(group)) return false;
        groups |= bit(group);
        return true;
    };
    for (const GcodeWord& word : words) {
        // Splits a G or M number into code and hundredths: G38.2 gives 38 and 20, and G91.1 gives
        // 91 and 10. Values outside 0 to 255 become 255, which no case accepts.
        const double whole = std::trunc(word.value);
        const int code = (whole >= 0 && whole < 256) ? static_cast<int>(whole) : 255;
        const int mantissa = static_cast<int>(std::lround(100 * (word.value - whole)));
        if (word.letter == 'G') {
            int group = -1;
            switch (code) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 80:
                if (mantissa != 0) return false;
                group = kMotionGroup;
                block.modal.motion = code;
                block.motionWord = true;
                break;
            case 38:
                if (mantissa != 20 && mantissa != 30 && mantissa != 40 && mantissa != 50) return false;
                group = kMotionGroup;
                // Probe modes are stored as 380 + mantissa / 10, so G38.2 is 382 and G38.5 is 385;
                // the checks for a probe rely on every value from 382 up being one.
                block.modal.motion = 380 + mantissa / 10;
                block.motionWord = true;
                break;
            case 4:
            case 53:
                if (mantissa != 0) return false;
                group = kNonModalGroup;
                block.nonModal = code == 4 ? kDwell : kMachineCoordinates;
                break;
            case 10:
            case 28:
            case 30:
            case 92:
                // G10 must be whole; G28, G30 and G92 also accept .1, which gives the set-home and
                // clear-offset forms.
                if (mantissa != 0 && (code == 10 || mantissa != 10)) return false;
                group = kNonModalGroup;
                if (code == 10) block.nonModal = kSetCoordinates;
                else if (code == 92) block.nonModal = mantissa == 0 ? kSetOffset : kClearOffset;
                else block.nonModal = mantissa == 0 ? kGoHome : kSetHome;
                // Only the whole-number forms take the axis words; G28.1, G30.1 and G92.1 leave
                // them to an ordinary move.
                block.axisCommandNonModal = mantissa == 0;
                break;
            case 17:
            case 18:
            case 19:
                if (mantissa != 0) return false;
                group = kPlaneGroup;
                block.modal.plane = code;
                break;
            case 90:
            case 91:
                if (mantissa == 0) {
                    group = kDistanceGroup;
                    block.modal.incremental = code == 91;
                } else if (code == 91 && mantissa == 10) {
                    // Nothing is stored: with only one arc-centre mode there is no state to
                    // record.
                    group = kArcDistanceGroup;  // GRBL knows only incremental arc centres
                } else {
                    return false;
                }
                break;
            case 93:
            case 94:
                if (mantissa != 0) return false;
                group = kFeedModeGroup;
                block.modal.inverseTime = code == 93;
                break;
            case 20:
            case 21:
                if (mantissa != 0) return false;
                group = kUnitsGroup;
                block.modal.inches = code == 20;
                break;
            case 40:
                if (mantissa != 0) return false;
                // G40 is accepted and claims its group but changes nothing in the snapshot.
                group = kCutterGroup;
                break;
            case 43:
            case 49:
                if ((code == 43 && mantissa != 10) || (code == 49 && mantissa != 0)) return false;
                group = kToolLengthGroup;
                block.toolLengthCommand = true;
                block.dynamicToolLength = code == 43;
                break;
            case 54:
            case 55:
            case 56:
            case 57:
            case 58:
            case 59:
                if (mantissa != 0) return false;
                group = kCoordinateGroup;
                block.modal.coordinateSystem = code;
                break;
            case 61:
                if (mantissa != 0) return false;
                group = kPathGroup;
                // G61 is accepted and claims its group but changes nothing.
                break;
            default: return false;
            }
            if (!claim(group)) return false;
        } else if (word.letter == 'M') {
            if (mantissa != 0) return false;
            int group = -1;
            switch (code) {
            case 0:
            case 1:
            case 2:
            case 30:
                group = kStopGroup;
                // M0 and M1 only pause; program end is M2 or M30.
                block.programEnd = code == 2 || code == 30;
                break;
            case 3:
            case 4:
            case 5:
                group = kSpindleGroup;
                block.modal.spindle = code;
                break;
            case 7:
            case 8:
            case 9:
                group = kCoolantGroup;
                if (code == 7) block.modal.mist = true;
                else if (code == 8) block.modal.flood = true;
                else block.modal.mist = block.modal.flood = false;
                break;
            // M56 is accepted and claims its group without any effect here.
            case 56: group = kOverrideGroup; break;
            case 6:
                group = kToolChangeGroup;
                block.toolChange = true;
                break;
            default: return false;
            }
            if (!claim(group)) return false;
        } else {
            // Any other letter makes GRBL refuse the line.
            if (std::string_view("FIJKLNPRSTXYZ").find(word.letter) == std::string_view::npos) return false;
            if (has(block, word.letter)) return false;
            // F, N, P, S and T may not be negative, and T may not exceed 255.
            if (word.value < 0 && std::string_view("FNPST").find(word.letter) != std::string_view::npos) return false;
            if (word.letter == 'T' && word.value > 255) return false;
            block.valueWords |= bit(word.letter - 'A');
            switch (word.letter) {
            case 'X': block.xyz[0] = word.value; break;
            case 'Y': block.xyz[1] = word.value; break;
            case 'Z': block.xyz[2] = word.value; break;
            case 'F': block.f = word.value; break;
            case 'P': block.p = word.value; break;
            case 'S': block.s = word.value; break;
            case 'L': block.l = word.value; break;
            // The tool number is truncated: T2.7 selects 2.
            case 'T': block.t = std::trunc(word.value); break;
            default: break;
            }
        }
    }
    return true;
}

// G1, G2, G3 and the probes need a feed; G0 and G80 do not.
bool isFeedMotion(int motion) { return motion == 1 || motion == 2 || motion == 3 || motion >= 382; }

class ProgramReader {
public:
    // The modal state after the lines executed so far.
    ModalSnapshot state;
    // Work position in millimetres in the current coordinate system; an empty axis is unknown, as
    // all three are at the start.
    std::array<std::optional<double>, 3> position;
    // The highest known Z after any move.
    std::optional<double> highestZ;
    // Set under G94 to each nonzero feed applied, in mm/min.
    double lastUnitsPerMinuteFeed = 0;
    // The feed of the last G1 that lowered a known Z, under G94 and outside G53.
    double lastPlungeFeed = 0;
    // Whether a G92 offset is in force.
    bool offsetInForce = false;
    // Meaningful only once toolChanged is true: the T number in force at the last M6.
    int toolInSpindle = 0;
    bool toolChanged = false;

    // Applies one line as GRBL would, or nothing when GRBL would refuse it.
    void execute(const std::string& text) {
        // A line GRBL could not read, or one without words, changes nothing.
        if (!readGcodeWords(text, words) || words.empty()) return;
        Block block;
        // The current state is copied in first so that modes the line does not name keep their
        // values.
        block.modal = state;
        if (!readBlock(words, block)) return;
        apply(block);
    }

    // True when the line makes a move in a modal arc or probe mode without naming it.
    static bool continuesModalMotion(const std::string& text, const ModalSnapshot& state) {
        std::vector<GcodeWord> words;
        if (!readGcodeWords(text, words)) return false;
        Block block;
        block.modal = state;
        if (!readBlock(words, block)) return false;
        // Axis words with no motion word and no command that takes them move in the mode in force,
        // here an arc or a probe; G0, G1 and G80 do not count.
        const bool axisWords = block.xyz[0] || block.xyz[1] || block.xyz[2];
        return axisWords && !block.motionWord && !block.axisCommandNonModal && !block.toolLengthCommand &&
               (state.motion == 2 || state.motion == 3 || state.motion >= 382);
    }

private:
    void apply(Block& block) {
        ModalSnapshot& next = block.modal;
        const bool axisWords = block.xyz[0] || block.xyz[1] || block.xyz[2];
        // Axis words make a move unless G10, G28, G30, G92 or G43.1 takes them.
        const bool motionCommand = axisWords && !block.axisCommandNonModal && !block.toolLengthCommand;
        // The block's own units already apply: G20 X1 on one line means 25.4 mm.
        const double unit = next.inches ? kMmPerInch : 1.0;

        // Feed as GRBL pushes it from block to block.
        double feed = 0;
        // Under G93 the feed is the block's own F. Under G94 a new F is converted to mm/min, so
        // G20 F10 gives 254, and otherwise the old feed carries over. On the block that leaves G93
        // only its own F counts, unconverted, and without one the feed becomes 0.
        if (next.inverseTime) {
            // Under G93 every feed move needs F on the same line; G0 and G80 are exempt.
            if (motionCommand && next.motion != 80 && next.motion != 0 && !has(block, 'F')) return;
            feed = block.f;
        } else if (!state.inverseTime) {
            feed = has(block, 'F') ? block.f * unit : state.feed;
        } else {
            feed = block.f;  // leaving G93: the F of this block, not converted, or none
        }
        // A dwell without P is refused.
        if (block.nonModal == kDwell && !has(block, 'P')) return;
        // G43.1 needs a Z word and no X or Y.
        if (block.toolLengthCommand && block.dynamicToolLength &&
            (!block.xyz[2] || block.xyz[0] || block.xyz[1]))
            return;
        // Axis words under G80 with nothing to take them are refused.
        if (motionCommand && next.motion == 80) return;
        // A feed move with a feed of 0 is refused, as when no F has been given yet under G94.
        if (motionCommand && isFeedMotion(next.motion) && feed == 0) return;
        // An arc needs R or at least one of I, J and K.
        if (motionCommand && (next.motion == 2 || next.motion == 3) && !has(block, 'R') && !has(block, 'I') &&
            !has(block, 'J') && !has(block, 'K'))
            return;
        // G53 works only with G0 or G1.
        if (block.nonModal == kMachineCoordinates && motionCommand && next.motion != 0 && next.motion != 1) return;
        int coordinateIndex = -1;  // G10: the system written, 54-59
        if (block.nonModal == kSetCoordinates) {
            if (!axisWords || !has(block, 'P') || !has(block, 'L')) return;
            // Only G10 L2 and L20 are accepted, with P from 0 to 6; a negative P was refused while
            // reading.
            if (block.l != 2 && block.l != 20) return;
            const int p = static_cast<int>(std::trunc(block.p));
            if (p > 6) return;
            // P0 means the current system; P1 to P6 map to G54 to G59, so P2 gives 55.
            coordinateIndex = p == 0 ? next.coordinateSystem : 53 + p;
        }
        // G92 needs at least one axis word.
        if ((block.nonModal == kSetOffset) && !axisWords) return;
        // Checked last; so far nothing has changed, so a refused block leaves the reader exactly
        // as it was.
        if (unusedWords(block, motionCommand)) return;

        // The block is valid: apply it in GRBL's order.
        state.feed = feed;
        // Only a nonzero feed in units per minute is remembered; G93 feeds are not mm/min.
        if (!next.inverseTime && feed > 0) lastUnitsPerMinuteFeed = feed;
        if (has(block, 'S')) state.spindleSpeed = block.s;
        if (has(block, 'T')) state.tool = static_cast<int>(block.t);
        if (block.toolChange) {
            toolInSpindle = state.tool;
            toolChanged = true;
        }
        state.spindle = next.spindle;
        state.mist = next.mist;
        state.flood = next.flood;
        state.plane = next.plane;
        state.inches = next.inches;
        if (block.toolLengthCommand) {
            // A new tool length offset shifts the known work Z by the difference: with Z at 10 and
            // the offset going from 0 to 2, Z becomes 8. G49 sets the offset to 0.
            const double offset = block.dynamicToolLength ? *block.xyz[2] * unit : 0.0;
            if (position[2]) *position[2] -= offset - state.toolLengthOffset;
            state.toolLengthOffset = offset;
        }
        if (next.coordinateSystem != state.coordinateSystem) {
            state.coordinateSystem = next.coordinateSystem;
            position = {};  // another frame: where the tool is in it is not known
        }
        state.incremental = next.incremental;
        state.inverseTime = next.inverseTime;

        switch (block.nonModal) {
        case kSetCoordinates:
            // G10 changes the position only when it writes the active system: L20 sets the named
            // axes to the given values, while L2 moves the origin by an amount not tracked here,
            // so those axes become unknown.
            if (coordinateIndex == state.coordinateSystem) {
                for (int axis = 0; axis < 3; ++axis) {
                    if (!block.xyz[axis]) continue;
                    if (block.l == 20) position[axis] = *block.xyz[axis] * unit;
                    else position[axis].reset();
                }
            }
            break;
        case kGoHome:
            for (int axis = 0; axis < 3; ++axis) {
                // G28 without axis words forgets all three axes; with axis words, only the named
                // ones.
                if (!axisWords || block.xyz[axis]) position[axis].reset();
            }
            break;
        case kSetOffset:
            for (int axis = 0; axis < 3; ++axis) {
                // G92 makes the named axes read the given values; the others keep theirs.
                if (block.xyz[axis]) position[axis] = *block.xyz[axis] * unit;
            }
            offsetInForce = true;
            break;
        case kClearOffset:
            // G92.1 forgets the position only if an offset was in force; without one the
            // coordinates do not change.
            if (offsetInForce) position = {};
            offsetInForce = false;
            break;
        default: break;
        }

        // Set after the non-modal commands and before the move, so move sees this block's mode.
        state.motion = next.motion;
        if (motionCommand) move(block, unit);
        if (block.programEnd) endProgram();
    }

    // Value words that nothing in the block uses: GRBL refuses the line (error:36).
    static bool unusedWords(const Block& block, bool motionCommand) {
        unsigned words = block.valueWords;
        // F, N, S and T are always consumed.
        for (char used : {'F', 'N', 'S', 'T'}) words &= ~bit(used - 'A');
        // P is consumed only by G4 and G10, and L only by G10.
        if (block.nonModal == kDwell || block.nonModal == kSetCoordinates) words &= ~bit('P' - 'A');
        if (block.nonModal == kSetCoordinates) words &= ~bit('L' - 'A');
        // I, J, K and R are consumed only by an arc move.
        if (motionCommand && (block.modal.motion == 2 || block.modal.motion == 3)) {
            for (char used : {'I', 'J', 'K', 'R'}) words &= ~bit(used - 'A');
        }
        if (block.axisCommandNonModal || block.toolLengthCommand || motionCommand) {
            for (char used : {'X', 'Y', 'Z'}) words &= ~bit(used - 'A');
        }
        // For example, G0 X1 P2 leaves P unused, and GRBL refuses the line.
        return words != 0;
    }

    void move(const Block& block, double unit) {
        const bool machine = block.nonModal == kMachineCoordinates;
        // A probe ends wherever contact is made, and a G53 move is in machine coordinates, so the
        // named axes become unknown.
        const bool probe = state.motion >= 382;
        const std::optional<double> zBefore = position[2];
        for (int axis = 0; axis < 3; ++axis) {
            if (!block.xyz[axis]) continue;
            if (machine || probe) {
                position[axis].reset();  // machine coordinates, or wherever contact is made
            } else if (!state.incremental) {
                position[axis] = *block.xyz[axis] * unit;
            } else if (position[axis]) {
                *position[axis] += *block.xyz[axis] * unit;
            }
        }
        // Uses any known Z after the move, even one this block did not change.
        if (position[2]) highestZ = highestZ ? std::max(*highestZ, *position[2]) : *position[2];
        const bool down = zBefore && position[2] && *position[2] < *zBefore;
        // Only a G1 under G94 outside G53 that lowers a known Z counts as a plunge; rapids, arcs
        // and probes are left out.
        if (down && !machine && state.motion == 1 && !state.inverseTime && state.feed > 0) lastPlungeFeed = state.feed;
    }

    std::vector<GcodeWord> words;  // reused from line to line

    // M2 and M30 put back the modes GRBL resets at a program's end.
    void endProgram() {
        // Feed, units, tool, spindle speed and tool length offset are not reset here.
        state.motion = 1;
        state.plane = 17;
        state.incremental = false;
        state.inverseTime = false;
        // Returning to G54 from another system makes the position unknown.
        if (state.coordinateSystem != 54) position = {};
        state.coordinateSystem = 54;
        state.spindle = 5;
        state.mist = state.flood = false;
    }
};

}  // namespace

// Every field is compared, the feed, spindle speed and offset as exact doubles.
bool ModalSnapshot::operator==(const ModalSnapshot& o) const {
    return motion == o.motion && coordinateSystem == o.coordinateSystem && plane == o.plane &&
           inches == o.inches && incremental == o.incremental && inverseTime == o.inverseTime &&
           spindle == o.spindle && mist == o.mist && flood == o.flood && tool == o.tool && feed == o.feed &&
           spindleSpeed == o.spindleSpeed && toolLengthOffset == o.toolLengthOffset;
}

ResumeScan scanProgramTo(const std::vector<ProgramLine>& lines, int lineIndex) {
    ProgramReader reader;
    ResumeScan scan;
    const int count = static_cast<int>(lines.size());
    for (int i = 0; i < count; ++i) {
        // The state is taken before this line runs, as it is when the line starts. The loop goes
        // on to the end so that highestZ covers the whole program. With an index outside the
        // lines, only highestZ is filled in.
        if (i == lineIndex) {
            scan.state = reader.state;
            scan.position = reader.position;
            scan.lastUnitsPerMinuteFeed = reader.lastUnitsPerMinuteFeed;
            scan.lastPlungeFeed = reader.lastPlungeFeed;
            scan.coordinateOffsetInForce = reader.offsetInForce;
            // Empty unless an M6 was applied before the line.
            scan.toolInSpindle = reader.toolChanged ? std::optional<int>(reader.toolInSpindle) : std::nullopt;
            // Judged with the state in force before the line, since the line has not run yet.
            scan.lineContinuesMotion = ProgramReader::continuesModalMotion(lines[i].text, reader.state);
        }
        reader.execute(lines[i].text);
    }
    scan.highestZ = reader.highestZ;
    return scan;
}
