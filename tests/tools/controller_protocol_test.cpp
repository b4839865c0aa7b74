// The virtual controller's protocol: status reports, answers and their pacing, the receive buffer,
// settings, error codes, the record and injected faults.
#include "controller_fixture.h"

#include "virtual_grbl/grbl_codes.h"

#include <regex>
#include <vector>

namespace {

// The greeting that follows a soft reset; it starts with a blank line (CRLF) before the version
// text, and the reset tests below expect it byte for byte.
const std::string kWelcome = "\r\nGrbl 1.1h ['$' for help]\r\n";

}  // namespace

TEST_F(ControllerTest, IdleStatusReportsCarryWcoAndOverridesEveryTenReports) {
    // The first report after start carries WCO and the second carries Ov. Then come eight plain
    // reports, so the same pair comes back on the eleventh and twelfth reports.
    EXPECT_EQ(status(), "<Idle|MPos:0.000,0.000,0.000|FS:0,0|WCO:0.000,0.000,0.000>\r\n");
    EXPECT_EQ(status(), "<Idle|MPos:0.000,0.000,0.000|FS:0,0|Ov:100,100,100>\r\n");
    for (int i = 0; i < 8; ++i) EXPECT_EQ(status(), "<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n");
    EXPECT_EQ(status(), "<Idle|MPos:0.000,0.000,0.000|FS:0,0|WCO:0.000,0.000,0.000>\r\n");
    EXPECT_EQ(status(), "<Idle|MPos:0.000,0.000,0.000|FS:0,0|Ov:100,100,100>\r\n");
}

TEST_F(ControllerTest, WorkOffsetChangeIsReportedAtOnceAndWposFollowsSetting10) {
    // These two calls use up the WCO and Ov reports of the cycle, so the WCO in the report below
    // comes from the offset change and not from the ten-report count.
    status();
    status();
    EXPECT_EQ(send("G0 X5 Y3\n"), "ok\r\n");
    ASSERT_TRUE(runUntilIdle());
    // L20 sets the offset so that the current spot reads X0 Y-1. WCO = MPos - WPos, so it becomes
    // (5-0, 3-(-1)) = (5, 4).
    EXPECT_EQ(send("G10 L20 P0 X0 Y-1\n"), "ok\r\n");
    EXPECT_EQ(status(), "<Idle|MPos:5.000,3.000,0.000|FS:0,0|WCO:5.000,4.000,0.000>\r\n");
    EXPECT_EQ(send("$10=0\n"), "ok\r\n");
    // With $10=0 the report gives WPos = MPos - WCO = (5-5, 3-4, 0) = (0, -1, 0) in place of MPos.
    EXPECT_EQ(status(), "<Idle|WPos:0.000,-1.000,0.000|FS:0,0>\r\n");
}

TEST_F(ControllerTest, RunningReportShowsStateFeedAndBufferState) {
    // $10=3 adds the Bf field. With one block moving, 14 of the 15 planner slots are free and all
    // 128 receive bytes are free.
    EXPECT_EQ(send("$10=3\nG1 X20 F600\n"), "ok\r\nok\r\n");
    run(0.5);
    const std::string report = status();
    EXPECT_TRUE(std::regex_match(report, std::regex(R"(<Run\|MPos:[0-9.]+,0\.000,0\.000\|Bf:14,128\|FS:600,0.*>\r\n)")))
        << report;
}

TEST_F(ControllerTest, AnswersSlowToThePaceOfMotionOnceThePlannerIsFull) {
    std::string said = send("$10=3\nG91\n");
    for (int i = 0; i < 20; ++i) said += send("G1 X10 F600\n");  // one second each
    // "G1 X10 F600\n" is 12 bytes and takes one second at 600 mm/min. There are 20 moves: 15 are
    // planned, the 16th is held by the parser, and the last 4 stay in the receive buffer.
    EXPECT_EQ(count(said, "ok"), 2 + 15) << "15 blocks planned, the 16th waits for room";
    // 4 lines x 12 bytes = 48 bytes waiting, so 128 - 48 = 80 bytes are free and no planner slot
    // is free.
    EXPECT_NE(status().find("|Bf:0,80|"), std::string::npos) << "4 lines of 12 bytes still wait in the buffer";
    // After 0.5 s no block has finished, so no waiting line has been planned or answered yet.
    EXPECT_EQ(count(run(0.5), "ok"), 0);
    EXPECT_EQ(count(run(1.0), "ok"), 1) << "the first block finishes after about one second";
    EXPECT_EQ(count(run(1.0), "ok"), 1);
    EXPECT_EQ(grbl.record().counters().rxOverflows, 0);
}

TEST_F(ControllerTest, CarelessHostFloodingTheReceiveBufferLosesBytesAndIsCounted) {
    send("G91\n");
    // The receive buffer is empty at this point, so the whole flood below meets an empty buffer.
    for (int i = 0; i < 16; ++i) send("G1 X10 F600\n");  // planner full, the parser waits
    std::string flood;
    while (flood.size() < 200) flood += "G0X1\n";
    send(flood);
    const vgrbl::ReceiveCounters& counters = grbl.record().counters();
    // The buffer holds only 127 bytes, so 73 bytes are lost. One flood counts as a single
    // overflow, however many bytes are dropped.
    EXPECT_EQ(counters.rxOverflows, 1);
    EXPECT_EQ(counters.rxBytesDropped, 200 - 127);
    EXPECT_EQ(counters.rxMaxFill, 127u);
    run(2.0);  // two blocks finish, two waiting lines leave the buffer
    send(flood);
    EXPECT_EQ(counters.rxOverflows, 2) << "a second flood is a second overflow";
}

TEST_F(ControllerTest, SettingsDumpListsThe34SettingsAndWritesReadBack) {
    const std::string dump = send("$$\n");
    std::vector<int> ids;
    // The pattern takes only digits and dots, so it matches setting lines with non-negative values
    // and never the trailing "ok".
    const std::regex settingLine(R"(\$(\d+)=([0-9.]+)\r\n)");
    for (std::sregex_iterator it(dump.begin(), dump.end(), settingLine), end; it != end; ++it)
        ids.push_back(std::stoi((*it)[1]));
    const std::vector<int> expected = {0,   1,   2,   3,   4,   5,   6,   10,  11,  12,  13,  20,
                                       21,  22,  23,  24,  25,  26,  27,  30,  31,  32,  100, 101,
                                       102, 110, 111, 112, 120, 121, 122, 130, 131, 132};
    EXPECT_EQ(ids, expected);
    EXPECT_NE(dump.find("$11=0.010\r\n"), std::string::npos) << "decimals with three places";
    EXPECT_NE(dump.find("$22=0\r\n$23=0\r\n"), std::string::npos) << "homing off by default";
    EXPECT_NE(dump.find("$30=1000\r\n$31=0\r\n$32=0\r\n"), std::string::npos) << "spindle speeds without decimals";
    EXPECT_EQ(dump.substr(dump.size() - 4), "ok\r\n");

    // A non-switch setting stores the fraction and prints it with three places: 1500.5 reads back
    // as 1500.500.
    EXPECT_EQ(send("$110=1500.5\n"), "ok\r\n");
    EXPECT_EQ(send("$13=7\n"), "ok\r\n");
    const std::string after = send("$$\n");
    EXPECT_NE(after.find("$110=1500.500\r\n"), std::string::npos);
    EXPECT_NE(after.find("$13=1\r\n"), std::string::npos) << "a switch setting stores 0 or 1";
}

TEST_F(ControllerTest, BadSettingWritesGetGrblErrorCodes) {
    const struct {
        const char* line;
        int error;
    } cases[] = {
        {"$7=1", 3},       {"$300=1", 3},    {"$100", 3},   {"$100=1e3", 3}, {"$100=abc", 2},
        {"$Q", 2},         {"$100=-1", 4},   {"$0=2", 6},   {"$20=1", 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(send(std::string(c.line) + "\n"), "error:" + std::to_string(c.error) + "\r\n") << c.line;
    }
    // $20=1 fails with error 10 while $22 is 0 (see the table). With homing switched on first, the
    // same write is accepted.
    EXPECT_EQ(send("$22=1\n$20=1\n$22=0\n"), "ok\r\nok\r\nok\r\n");
    EXPECT_NE(send("$$\n").find("$20=0\r\n"), std::string::npos) << "turning homing off also turns soft limits off";
}

TEST_F(ControllerTest, GcodeIsCheckedAsGrblChecksIt) {
    const struct {
        const char* line;
        int error;
    } cases[] = {
        {"G5", 20},           {"M6", 20},           {"G90.1", 20},         {"G43 Z1", 20},
        {"G10 L3 P1 X0", 20}, {"1", 1},             {"G0 X", 2},           {"G0 X1 F-1", 4},
        {"G1 X10", 22},       {"G17 G18", 21},     {"G59.1", 23},         {"G1 G28 X1", 24},
        {"G0 X1 X2", 25},     {"G38.2 F100", 26},   {"N99999999 G0 X1", 27}, {"G10 L20 X0", 28},
        {"G4", 28},           {"G10 L2 P8 X0", 29}, {"G53 G2 X1 I1 F100", 30}, {"G80 X1", 31},
        {"G2 X10 R0.1 F100", 34}, {"G2 X10 F100", 35}, {"G1 X1 F100 P1", 36}, {"G43.1 X1", 37},
        {"T300", 38},         {"M7", 20},           {"M56", 20},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(send(std::string(c.line) + "\n"), "error:" + std::to_string(c.error) + "\r\n") << c.line;
    }
    EXPECT_EQ(send("G0X" + std::string(77, '1') + "\n"), "error:11\r\n") << "80 characters do not fit";
    EXPECT_EQ(send("g1 x1 (a comment) f100 ; the rest\n"), "ok\r\n") << "case, blanks and comments";
    // A blank line is not ignored: it gets its own "ok", which a host counting answers per line
    // depends on.
    EXPECT_EQ(send("\n"), "ok\r\n") << "an empty line is answered";
    EXPECT_EQ(send("G0X" + std::string(75, '0') + "1\n"), "ok\r\n") << "79 characters fit";
}

TEST_F(ControllerTest, AlarmLocksGcodeButNotSettingsUntilUnlock) {
    // After an injected alarm, G-code lines get error 9 and jogging gets error 8. The settings
    // dump is still served.
    grbl.raiseAlarm(9);
    EXPECT_EQ(grbl.takeOutput(), "ALARM:9\r\n");
    EXPECT_EQ(send("G0 X1\n"), "error:9\r\n");
    EXPECT_EQ(send("$J=G91 X1 F100\n"), "error:8\r\n");
    EXPECT_NE(send("$$\n").find("$0=10"), std::string::npos);
    EXPECT_EQ(send("$X\n"), "[MSG:Caution: Unlocked]\r\nok\r\n");
    EXPECT_EQ(send("G0 X1\n"), "ok\r\n");
}

TEST_F(ControllerTest, BuildInfoParserStateAndOffsets) {
    EXPECT_EQ(send("$I\n"), "[VER:1.1h.20190830:]\r\n[OPT:V,15,128]\r\nok\r\n");
    EXPECT_EQ(send("$G\n"), "[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]\r\nok\r\n");
    // F10 given in G20 (inches) is reported in millimetres: 10 x 25.4 = 254.
    EXPECT_EQ(send("G91 G20 G55 M3 S300 T2 F10\n$G\n"),
              "ok\r\n[GC:G0 G55 G17 G20 G91 G94 M3 M9 T2 F254 S300]\r\nok\r\n");
    // G21 goes back to millimetres before L2 P1 writes G54's offsets. G55 keeps zero even though
    // it was selected earlier.
    EXPECT_EQ(send("G21 G10 L2 P1 X1 Y2 Z3\n$#\n"),
              "ok\r\n[G54:1.000,2.000,3.000]\r\n[G55:0.000,0.000,0.000]\r\n[G56:0.000,0.000,0.000]\r\n"
              "[G57:0.000,0.000,0.000]\r\n[G58:0.000,0.000,0.000]\r\n[G59:0.000,0.000,0.000]\r\n"
              "[G28:0.000,0.000,0.000]\r\n[G30:0.000,0.000,0.000]\r\n[G92:0.000,0.000,0.000]\r\n"
              "[TLO:0.000]\r\n[PRB:0.000,0.000,0.000:0]\r\nok\r\n");
}

TEST_F(ControllerTest, BuildOptionsBringInMistCoolantAndTheParkingOverride) {
    // This replaces the fixture's controller with one built with both options on. The new
    // controller greets again, and takeOutput throws that greeting away.
    grbl = vgrbl::Controller(vgrbl::Settings(), vgrbl::kDefaultPlateTopZ, vgrbl::BuildOptions{true, true});
    grbl.takeOutput();
    EXPECT_EQ(send("$I\n"), "[VER:1.1h.20190830:]\r\n[OPT:VMR,15,128]\r\nok\r\n");
    // M7 and M56 are error 20 in the default build (see the G-code table) but are accepted here.
    EXPECT_EQ(send("M7\nM56 P0\nM9\n"), "ok\r\nok\r\nok\r\n");
}

TEST_F(ControllerTest, DollarCommandsNeedIdleOrAlarm) {
    // A 50 mm move at 600 mm/min is still running after 0.5 s, so the controller is not idle while
    // the $ commands below arrive.
    send("G1 X50 F600\n");
    run(0.5);
    EXPECT_EQ(send("$#\n"), "error:8\r\n");
    EXPECT_EQ(send("$$\n"), "error:8\r\n");
    EXPECT_EQ(send("$C\n"), "error:8\r\n");
    EXPECT_EQ(send("$G\n"), "[GC:G1 G54 G17 G21 G90 G94 M5 M9 T0 F600 S0]\r\nok\r\n") << "$G works in any state";
}

TEST_F(ControllerTest, SoftResetGreetsAgainAndForgetsTheReceiveBuffer) {
    send("G91\n");
    // 1 mm at 60 mm/min takes one second, so none of these blocks finish before the reset.
    for (int i = 0; i < 17; ++i) send("G1 X1 F60\n");  // the 17th waits in the buffer
    // A reset while moving raises alarm 3 before the greeting. The planned and buffered lines are
    // dropped without an answer.
    EXPECT_EQ(send("\x18"), "ALARM:3\r\n" + kWelcome + "[MSG:'$H'|'$X' to unlock]\r\n");
    EXPECT_EQ(run(1.0), "") << "nothing left to answer";
    EXPECT_EQ(grbl.stateText(), "Alarm");
    EXPECT_EQ(send("\x18"), kWelcome + "[MSG:'$H'|'$X' to unlock]\r\n") << "reset in Alarm stays locked";
    EXPECT_EQ(send("$X\n"), "[MSG:Caution: Unlocked]\r\nok\r\n");
    EXPECT_EQ(send("\x18"), kWelcome) << "reset at rest: no alarm";
    EXPECT_EQ(grbl.stateText(), "Idle");
}

TEST_F(ControllerTest, RecordKeepsLinesAndRealtimeBytesInArrivalOrder) {
    // "?" and "\x85" are taken out of the stream the moment they arrive. The bytes around them
    // join into the lines "G0 X1" and "G0 X2".
    send("G0 X1\n?G0\x85 X2\n");
    const std::vector<vgrbl::ReceivedItem>& items = grbl.record().items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_FALSE(items[0].realtime);
    EXPECT_EQ(items[0].text, "G0 X1");
    EXPECT_TRUE(items[1].realtime);
    EXPECT_EQ(items[1].text, "?");
    EXPECT_TRUE(items[2].realtime);
    EXPECT_EQ(items[2].text, "\x85");
    EXPECT_EQ(items[3].text, "G0 X2") << "a real-time byte inside a line is not part of it";
    // Real-time bytes are recorded as items but are not counted as lines.
    EXPECT_EQ(grbl.record().counters().linesReceived, 2);
}

TEST_F(ControllerTest, InjectedErrorAnswersTheChosenLine) {
    // Only the second line is answered with error 33. The lines before and after it are answered
    // and run normally.
    grbl.failLine(2, 33);
    EXPECT_EQ(send("G0 X1\nG0 X2\nG0 X3\n"), "ok\r\nerror:33\r\nok\r\n");
    ASSERT_TRUE(runUntilIdle());
    EXPECT_DOUBLE_EQ(grbl.machinePosition()[0], 3.0);
}

TEST_F(ControllerTest, InjectedCriticalAlarmServesNothingButStatusUntilReset) {
    send("G1 X50 F600\n");
    run(0.5);
    // This alarm is raised during motion. Until a reset, lines and even $X get no answer at all,
    // while "?" still gets a report.
    grbl.raiseAlarm(1);
    EXPECT_EQ(grbl.takeOutput(), "ALARM:1\r\n[MSG:Reset to continue]\r\n");
    EXPECT_EQ(send("G0 X0\n$X\n"), "");
    EXPECT_EQ(status().substr(0, 7), "<Alarm|");
    EXPECT_EQ(send("\x18"), kWelcome + "[MSG:'$H'|'$X' to unlock]\r\n");
    EXPECT_EQ(send("G0 X0\n"), "error:9\r\n") << "the lines sent before the reset are gone";
}

TEST_F(ControllerTest, InjectedAlarmDuringAJobStillAnswersTheWaitingLine) {
    send("G91\n");
    // Fifteen moves are planned and the sixteenth is held by the parser. The line after it waits
    // in the receive buffer.
    for (int i = 0; i < 16; ++i) send("G1 X1 F60\n");
    send("G1 X1 F60\n");  // waits in the buffer
    grbl.raiseAlarm(9);
    EXPECT_EQ(grbl.takeOutput(), "ALARM:9\r\n");
    // The parser's held line still gets its "ok". The buffered line is read after the alarm and
    // gets error 9.
    EXPECT_EQ(run(0.1), "ok\r\nerror:9\r\n") << "the line being planned is answered, the next one is locked out";
}

TEST_F(ControllerTest, LostLineFeedLeavesTheLineWaitingUntilTheNextOneJoinsIt) {
    // Drops the line feed of the second line, so "G0 X2" runs into the next line's bytes.
    grbl.dropLineByte(2, vgrbl::Controller::kLineFeed);
    EXPECT_EQ(send("G0 X1\nG0 X2\n"), "ok\r\n") << "the second line never ends";
    EXPECT_EQ(run(1.0), "");
    EXPECT_EQ(status().substr(0, 6), "<Idle|") << "the controller waits at rest for the rest of the line";
    // The joined text is "G0 X2(more)". The parenthesised part is a comment, so the move to X2
    // runs and gets one answer.
    EXPECT_EQ(send("(more)\n"), "ok\r\n") << "the next line completes it: one answer for two lines";
    EXPECT_EQ(send("G0 X3\n"), "ok\r\n") << "only the one line loses a byte";
    ASSERT_TRUE(runUntilIdle());
    EXPECT_DOUBLE_EQ(grbl.machinePosition()[0], 3.0);
    EXPECT_EQ(grbl.record().counters().linesReceived, 4) << "the record keeps what came over the wire";
}

TEST_F(ControllerTest, LostByteInsideALineChangesWhatTheControllerReads) {
    // Positions count from 0: byte 4 of "G0 X15" is the "1", which leaves "G0 X5".
    grbl.dropLineByte(1, 4);
    EXPECT_EQ(send("G0 X15\n"), "ok\r\n") << "X5 is read";
    ASSERT_TRUE(runUntilIdle());
    EXPECT_DOUBLE_EQ(grbl.machinePosition()[0], 5.0);
    grbl.dropLineByte(1, 40);
    EXPECT_EQ(send("G0 X1\nG0 X2\n"), "ok\r\nok\r\n") << "a position past the line's end loses nothing";
}

TEST_F(ControllerTest, WithoutVariableSpindleBuildInfoHasNoVAndReportsCarryFeedOnly) {
    // With the variable spindle off, the build info drops V and reports show F alone in place of
    // FS.
    grbl.setVariableSpindle(false);
    EXPECT_EQ(send("$I\n"), "[VER:1.1h.20190830:]\r\n[OPT:,15,128]\r\nok\r\n");
    EXPECT_EQ(status(), "<Idle|MPos:0.000,0.000,0.000|F:0|WCO:0.000,0.000,0.000>\r\n");
    EXPECT_EQ(status(), "<Idle|MPos:0.000,0.000,0.000|F:0|Ov:100,100,100>\r\n");
}

TEST_F(ControllerTest, OverrideBytesChangeTheReportedValuesAndTheSpeed) {
    // 200 mm at 600 mm/min keeps the machine moving for about 20 s, so the overrides below act on
    // a running move.
    send("M3 S500\nG1 X200 F600\n");
    run(1.0);
    send("\x91\x91\x91\x94\x96\x9A");
    const std::string reports = status() + status();  // a change is reported at once, after any WCO
    EXPECT_NE(reports.find("|Ov:129,50,110"), std::string::npos) << reports;
    run(1.0);
    const std::string running = status();
    EXPECT_NE(running.find("|FS:774,550"), std::string::npos) << running << " (600 mm/min at 129 %, 500 rpm at 110 %)";
    // Three more bytes put feed, rapid and spindle back to 100. Two reports are read again in case
    // the first one carries WCO.
    send("\x90\x95\x99");
    EXPECT_NE((status() + status()).find("|Ov:100,100,100"), std::string::npos);
}
