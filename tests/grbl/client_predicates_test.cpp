// Every readiness predicate over the states that decide it, on a client connected to a silent port.
#include "grbl/cnc_controller.h"

#include <gtest/gtest.h>

#include "serial/pty_pair.h"

namespace {

// The order of these values is the column order of the expected strings and of the letter header
// above the table, so adding a predicate means adding a column to every row; PredicateCount sizes
// the result arrays and the name table.
enum Predicate {
    PortOpen, Idle, ReadyIdle, Frame, HomeOrUnlock, Mdi, Jog, Laser, StartJob, MotionActive, Running, Resume,
    Jogging, LoadProgram, PredicateCount
};

// Indexed by Predicate and used only to label failed expectations, so it must list the names in
// the same order as the enum.
const char* const kPredicateNames[PredicateCount] = {
    "isPortOpen", "isIdle", "isReadyIdle", "canFrame", "isReadyForHomeOrUnlock", "isReadyForMdi",
    "isReadyForJog", "isReadyForLaser", "canStartJob", "isMotionActive", "isRunning", "canResume",
    "isJogging", "canLoadProgram",
};

using Results = std::array<bool, PredicateCount>;

// Evaluates the Unlocked twins in enum order; the test calls it only while holding stateMutex,
// right after a row's change is applied.
Results unlockedResults(const CncController& c) {
    return {c.isPortOpenUnlocked(), c.isIdleUnlocked(), c.isReadyIdleUnlocked(), c.canFrameUnlocked(),
            c.isReadyForHomeOrUnlockUnlocked(), c.isReadyForMdiUnlocked(), c.isReadyForJogUnlocked(),
            c.isReadyForLaserUnlocked(), c.canStartJobUnlocked(), c.isMotionActiveUnlocked(),
            c.isRunningUnlocked(), c.canResumeUnlocked(), c.isJoggingUnlocked(), c.canLoadProgramUnlocked()};
}

// Evaluates the locked twins in the same order; the test calls it only after releasing stateMutex,
// so both twins are checked against the same row state.
Results lockedResults(const CncController& c) {
    return {c.isPortOpen(), c.isIdle(), c.isReadyIdle(), c.canFrame(), c.isReadyForHomeOrUnlock(),
            c.isReadyForMdi(), c.isReadyForJog(), c.isReadyForLaser(), c.canStartJob(), c.isMotionActive(),
            c.isRunning(), c.canResume(), c.isJogging(), c.canLoadProgram()};
}

// One row: a change to the ready idle state, and the expected value of each predicate, in the order
// of the Predicate enum, written as a string of 0 and 1.
struct Row {
    const char* name;
    // Changes the ready idle state that makeReadyIdle sets up; it runs with stateMutex held.
    void (*apply)(CncController&);
    // One character per predicate: only '1' counts as true, and the string needs PredicateCount
    // characters because each position is read by index.
    const char* expected;
};

void setState(CncController& c, const char* state) { c.stateText = state; }

// Each row differs from "idle" only by its change, so a changed column names the predicates that
// the change decides; for example "idle without bounds" turns off only the fourth column,
// canFrame.
const Row kRows[] = {
    //                                                          PIRFHMJLSMRrJL
    {"idle", [](CncController&) {}, "11111111100001"},
    {"idle without bounds", [](CncController& c) { c.programBounds.valid = false; }, "11101111100001"},
    {"idle without program", [](CncController& c) { c.programLines.clear(); }, "11111111000001"},
    {"alarm", [](CncController& c) { setState(c, "Alarm"); }, "10001100000001"},
    {"check mode", [](CncController& c) { setState(c, "Check"); }, "10000100000001"},
    {"jog", [](CncController& c) { setState(c, "Jog"); }, "10000010010010"},
    {"hold", [](CncController& c) { setState(c, "Hold:0"); }, "10000001010100"},
    {"door", [](CncController& c) { setState(c, "Door:1"); }, "10000000010100"},
    {"run", [](CncController& c) { setState(c, "Run"); }, "10000000011000"},
    {"home", [](CncController& c) { setState(c, "Home"); }, "10000000010000"},
    {"sleep", [](CncController& c) { setState(c, "Sleep"); }, "10000000000001"},
    {"connecting", [](CncController& c) { setState(c, "Connecting"); }, "10000000000001"},
    {"job running", [](CncController& c) { c.jobRunning = true; }, "11000000011000"},
    {"job paused", [](CncController& c) { c.jobPaused = true; }, "11001000010000"},
    {"job halted", [](CncController& c) { c.jobHalted = true; }, "11001000010001"},
    {"job halted in a hold: no cycle start",
     [](CncController& c) {
         // Together with the "job halted" row, this shows that a hold state overrides the halted
         // flag: canResume and canLoadProgram both go false, and only isMotionActive stays true.
         setState(c, "Hold:0");
         c.jobHalted = true;
     },
     "10000000010000"},
    {"alarm after a job alarm",
     [](CncController& c) {
         setState(c, "Alarm");
         c.jobPaused = true;
         c.jobHalted = true;
     },
     "10001000010000"},
    {"jog line queued", [](CncController& c) { c.streamQueue.push_back("$J=G91 X1 F100\n"); }, "11000000010000"},
    {"exclusive line queued", [](CncController& c) { c.exclusiveQueue.push_back("$X\n"); }, "11000000010000"},
    {"line in flight",
     [](CncController& c) {
         // The command's byte count matches rxBytesInFlight; the next row shows that the byte
         // counter alone, with no queued command, gives the same results.
         PendingCommand command;
         command.byteCount = 3;
         command.text = "$X\n";
         c.inFlight.push_back(command);
         c.rxBytesInFlight = 3;
     },
     "11000000010000"},
    {"bytes counted in flight", [](CncController& c) { c.rxBytesInFlight = 5; }, "11000000010000"},
    {"disconnected", [](CncController& c) { c.connected = false; }, "01000000000001"},
    {"disconnected while running", [](CncController& c) { c.connected = false; setState(c, "Run"); }, "00000000000001"},
    {"disconnected with a job flag", [](CncController& c) { c.connected = false; c.jobPaused = true; }, "01000000000000"},
};

class ClientPredicates : public ::testing::Test {
protected:
    void SetUp() override {
        // Nothing answers on the pty, so no status report or greeting changes the state the rows
        // set up.
        ASSERT_TRUE(client.connect(pty.slavePath(), 115200));
        std::lock_guard<std::mutex> lock(client.stateMutex);
        client.buildInfoRequested = true;  // the silent port is never asked for its build information
    }

    // The state every row starts from: connected, idle, a program with bounds, nothing in the pipeline.
    void makeReadyIdle() {
        // Runs with stateMutex held and resets every field a row can change, including connected
        // after the disconnected rows.
        client.connected = true;
        client.stateText = "Idle";
        client.programLines.assign(3, ProgramLine());
        client.programBounds.valid = true;
        client.jobRunning = client.jobPaused = client.jobHalted = false;
        client.nextLine = 0;
        client.clearQueues();
    }

    testsupport::PtyPair pty;
    CncController client{WorkerTiming{std::chrono::milliseconds(1), std::chrono::milliseconds(20),
                                      std::chrono::milliseconds(5)}};
};

TEST_F(ClientPredicates, FollowTheTableInBothTwins) {
    for (const Row& row : kRows) {
        Results unlocked;
        {
            std::lock_guard<std::mutex> lock(client.stateMutex);
            makeReadyIdle();
            row.apply(client);
            unlocked = unlockedResults(client);
        }
        // Computed outside the lock, since the Unlocked results were taken while it was held.
        const Results locked = lockedResults(client);
        for (int p = 0; p < PredicateCount; ++p) {
            // Any character other than '1', including a row string that is too short, reads as
            // false.
            const bool expected = row.expected[p] == '1';
            EXPECT_EQ(unlocked[p], expected) << row.name << ": " << kPredicateNames[p];
            EXPECT_EQ(locked[p], expected) << row.name << ": " << kPredicateNames[p] << " (locked)";
        }
        // Between rows, the client is left in "Connecting", which the table shows answers true
        // only for isPortOpen and canLoadProgram.
        std::lock_guard<std::mutex> lock(client.stateMutex);
        makeReadyIdle();
        client.stateText = "Connecting";
    }
}

}  // namespace
