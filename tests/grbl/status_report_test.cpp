// Status report parsing: the report forms GRBL sends, derived positions, and malformed reports.
#include "grbl/status_report.h"
#include "grbl/firmware_info.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// EXPECT_FLOAT_EQ allows a few units in the last place, so derived values such as 0.5 compare
// without exact float equality.
void expectAxes(const std::array<float, 3>& actual, float x, float y, float z) {
    EXPECT_FLOAT_EQ(actual[0], x);
    EXPECT_FLOAT_EQ(actual[1], y);
    EXPECT_FLOAT_EQ(actual[2], z);
}

// The work position is MPos minus WCO: 1-0.5=0.5, 2-0=2, 3-(-1)=4.
TEST(StatusReportParsing, MachinePositionWithOffsetGivesWorkPosition) {
    StatusReport report;
    ASSERT_TRUE(parseStatusReport("<Idle|MPos:1.000,2.000,3.000|FS:0,0|WCO:0.500,0.000,-1.000>", report));
    EXPECT_EQ(report.stateText, "Idle");
    expectAxes(report.machinePos, 1, 2, 3);
    expectAxes(report.workOffset, 0.5f, 0, -1);
    expectAxes(report.workPos, 0.5f, 2, 4);
}

// With only WPos given, the machine position is WPos plus the offset already stored: 10+1=11,
// 0+1=1, 0+1=1.
TEST(StatusReportParsing, WorkPositionUsesTheStoredOffset) {
    StatusReport report;
    report.workOffset = {1, 1, 1};
    ASSERT_TRUE(parseStatusReport("<Run|WPos:10.000,0.000,0.000|FS:500,12000>", report));
    EXPECT_EQ(report.stateText, "Run");
    expectAxes(report.machinePos, 11, 1, 1);
    EXPECT_EQ(report.feedRate, 500);
    EXPECT_EQ(report.spindleSpeed, 12000);
}

// A WCO field with no position field recomputes the work position from the stored machine
// position: 5-1=4, 5-2=3, 5-3=2.
TEST(StatusReportParsing, OffsetAloneRecomputesTheWorkPosition) {
    StatusReport report;
    report.machinePos = {5, 5, 5};
    ASSERT_TRUE(parseStatusReport("<Idle|Bf:15,128|WCO:1.000,2.000,3.000>", report));
    expectAxes(report.workPos, 4, 3, 2);
}

// The sub-state after the colon stays part of stateText. The three Ov values go to feed, rapid and
// spindle, in that order.
TEST(StatusReportParsing, KeepsTheSubStateAndReadsOverrides) {
    StatusReport report;
    ASSERT_TRUE(parseStatusReport("<Hold:0|MPos:0.000,0.000,0.000|Bf:15,128|FS:0,0|Ov:120,50,80>", report));
    EXPECT_EQ(report.stateText, "Hold:0");
    EXPECT_EQ(report.feedOverride, 120);
    EXPECT_EQ(report.rapidOverride, 50);
    EXPECT_EQ(report.spindleOverride, 80);
}

// The F: form updates only the feed; the spindle and positions keep their earlier values.
TEST(StatusReportParsing, FeedOnlyFieldChangesOnlyTheFeed) {
    StatusReport report;
    report.spindleSpeed = 900;
    report.machinePos = {1, 2, 3};
    ASSERT_TRUE(parseStatusReport("<Jog|F:250>", report));
    EXPECT_EQ(report.stateText, "Jog");
    EXPECT_EQ(report.feedRate, 250);
    EXPECT_EQ(report.spindleSpeed, 900);
    expectAxes(report.machinePos, 1, 2, 3);
}

// Any rejected line leaves stateText as it was, including a report preceded by a single space.
TEST(StatusReportParsing, RejectsLinesThatAreNoReport) {
    StatusReport report;
    report.stateText = "Idle";
    EXPECT_FALSE(parseStatusReport("", report));
    EXPECT_FALSE(parseStatusReport("ok", report));
    EXPECT_FALSE(parseStatusReport(" <Idle|>", report));
    EXPECT_EQ(report.stateText, "Idle");
}

// What a noisy link or a hostile peer sends in the shape of a report: never taken, whole or in part.
TEST(StatusReportParsing, ReportsThatCannotBeRightAreNoiseAndChangeNothing) {
    // Every field is set away from its default, so a partial write by a rejected line shows in the
    // whole-struct comparison below.
    StatusReport before;
    before.stateText = "Idle";
    before.machinePos = {7, 8, 9};
    before.workPos = {7, 8, 9};
    before.feedRate = 100;
    before.spindleSpeed = 200;
    before.feedOverride = 110;
    // The lines cover non-finite, huge, hex and out-of-range numbers, non-numbers, wrong axis
    // counts, MPos and WPos together, negative or overflowing feeds, an empty F, and out-of-range
    // overrides. A rapid of 200 is refused here, while a spindle of 200 is taken in the next test.
    // Also covered are the comma form, an unknown state, a bad sub-state, bytes that are not text,
    // and a missing closing bracket.
    const char* const noise[] = {
        "<Idle|MPos:inf,0.000,0.000|FS:0,0>",
        "<Idle|WPos:-nan,0.000,0.000>",
        "<Idle|MPos:1e308,0.000,0.000>",
        "<Idle|MPos:0x1p3,0.000,0.000>",
        "<Idle|MPos:1000001.000,0.000,0.000>",
        "<Idle|MPos:1.5,abc,3>",
        "<Idle|MPos:1.000>",
        "<Idle|MPos:1.000,2.000,3.000|WPos:1.000,2.000,3.000>",
        "<Idle|FS:-5,0>",
        "<Idle|FS:x,5>",
        "<Idle|FS:99999999999999999999,0>",
        "<Idle|F:>",
        "<Run|Ov:-1,100,100>",
        "<Run|Ov:2147483647,100,100>",
        "<Run|Ov:100,200,100>",
        "<Run|Ov:90>",
        "<Idle,MPos:1.000,2.000,3.000>",  // the old comma form
        "<|MPos:0.000,0.000,0.000>",
        "<Idel|MPos:0.000,0.000,0.000>",
        "<Hold:x|MPos:0.000,0.000,0.000>",
        "<\x93\xff|\x01>",
        "<Idle|MPos:0.000,0.000,0.000",  // cut short
        "<garbage",
        "",
        "ok",
        " <Idle|MPos:0.000,0.000,0.000>",
    };
    // Each line starts from a fresh copy of before, so one line's effect cannot hide another's.
    for (const char* line : noise) {
        StatusReport report = before;
        EXPECT_FALSE(parseStatusReport(line, report)) << line;
        EXPECT_EQ(report, before) << line;
    }
}

// What GRBL and its successors really send: sub-states, two to six axes, feeds in inches, their own fields.
TEST(StatusReportParsing, TakesTheFormsRealControllersSend) {
    // A fresh report has a feed override of 100, so the cases without Ov expect 100. F:19.7
    // expects 20, so the feed is rounded to an int. Forms like ".5" and "1." are numbers, and two
    // or six axes are accepted, with the X axis checked.
    const struct {
        const char* line;
        const char* state;
        float x;
        int feed;
        int feedOverride;
    } cases[] = {
        {"<Door:3|MPos:1.000,0.000,0.000|FS:0,0>", "Door:3", 1, 0, 100},
        {"<Alarm|MPos:-2.5,0,0|Bf:15,128|Pn:XZ>", "Alarm", -2.5f, 0, 100},
        {"<Run|MPos:.5,1.,-0.000|F:19.7|Ov:10,25,200>", "Run", 0.5f, 20, 10},
        {"<Idle|MPos:3.000,4.000|FS:0,0>", "Idle", 3, 0, 100},  // a two-axis laser
        {"<Tool|MPos:1.000,2.000,3.000,4.000,5.000,6.000|FS:0,0,0|H:0|SD:0>", "Tool", 1, 0, 100},
        {"<Check|WPos:1.000,0.000,0.000|Ln:99|A:SFM>", "Check", 1, 0, 100},
    };
    for (const auto& c : cases) {
        StatusReport report;
        ASSERT_TRUE(parseStatusReport(c.line, report)) << c.line;
        EXPECT_EQ(report.stateText, c.state) << c.line;
        EXPECT_FLOAT_EQ(report.machinePos[0], c.x) << c.line;
        EXPECT_EQ(report.feedRate, c.feed) << c.line;
        EXPECT_EQ(report.feedOverride, c.feedOverride) << c.line;
    }
}

// A version needs a major and a minor digit, so "Grbl 1" and "Grbl 1." give -1. MSG and echo lines
// give none. A VER line takes its leading version, not a later name in its text. Without an OPT
// line, optionsSeen stays false.
TEST(FirmwareDetection, ReadsVersionFromWelcomeAndBuildLines) {
    struct Case {
        const char* line;
        int major;
        int minor;
    };
    const Case cases[] = {
        {"Grbl 1.1h ['$' for help]", 1, 1},
        {"[VER:1.1h.20190825:]", 1, 1},
        {"GRBL 0.9j", 0, 9},
        {"Grbl v2.34", 2, 34},
        {"Grbl 1 ['$' for help]", -1, -1},
        {"Grbl 1.", -1, -1},
        {"Grbl", -1, -1},
        {"[MSG:Grbl-like]", -1, -1},
        // Messages and build lines that only mention a name: no version from them.
        {"[MSG:Switch to the Grbl 2.0 bit]", -1, -1},
        {"[VER:1.1h.20190830:My Grbl 2.5 router]", 1, 1},
        {"[echo:GRBL 3.4]", -1, -1},
        {"ok", -1, -1},
    };
    for (const Case& c : cases) {
        FirmwareInfo info;
        updateFirmwareInfo(c.line, info);
        EXPECT_EQ(info.versionMajor, c.major) << c.line;
        EXPECT_EQ(info.versionMinor, c.minor) << c.line;
        EXPECT_FALSE(info.optionsSeen) << c.line;
    }
}

// A later message without a version leaves the known version in place, and the OPT line sets
// optionsSeen.
TEST(FirmwareDetection, NotesTheOptionLineAndKeepsAKnownVersion) {
    FirmwareInfo info;
    updateFirmwareInfo("[VER:1.1h.20190825:]", info);
    updateFirmwareInfo("[OPT:VNMZL,35,254]", info);
    updateFirmwareInfo("[MSG:no version here]", info);
    EXPECT_EQ(info.versionMajor, 1);
    EXPECT_EQ(info.versionMinor, 1);
    EXPECT_TRUE(info.optionsSeen);
}

// The family and the receive buffer, from what each family says on connecting and to "$I".
TEST(FirmwareDetection, TellsTheFamilyAndTakesTheReportedReceiveBuffer) {
    struct Case {
        std::vector<const char*> lines;
        FirmwareFamily family;
        int major;
        int minor;
        int receiveBuffer;
    };
    // The receive buffer comes from the third OPT field and is 0 when that field is absent, 0
    // itself, or 99999999. A FIRMWARE line after OPT still sets the family, and VER and OPT alone
    // give a version with an unknown family.
    const Case cases[] = {
        {{"Grbl 1.1h ['$' for help]", "[VER:1.1h.20190830:]", "[OPT:V,15,128]"}, FirmwareFamily::Grbl, 1, 1, 128},
        {{"GrblHAL 1.1f ['$' or '$HELP' for help]"}, FirmwareFamily::GrblHal, 1, 1, 0},
        // Over the network no greeting comes; the family's mark follows the options line.
        {{"[VER:1.1f.20230610:]", "[OPT:VNMSL,35,1024,3,0]", "[FIRMWARE:grblHAL]"}, FirmwareFamily::GrblHal, 1, 1, 1024},
        {{"Grbl 3.7 [FluidNC v3.7.8 (wifi) '$' for help]", "[VER:3.7 FluidNC v3.7.8:]", "[OPT:PHS,35,256]"},
         FirmwareFamily::FluidNC, 3, 7, 256},
        // Only build lines: GRBL as far as the protocol goes, the family itself unknown.
        {{"[VER:1.1h.20190825:]", "[OPT:VNMZL,15,128]"}, FirmwareFamily::Unknown, 1, 1, 128},
        // A message naming another family changes nothing.
        {{"Grbl 1.1h ['$' for help]", "[MSG:FluidNC and grblHAL users: see the manual]"}, FirmwareFamily::Grbl, 1, 1, 0},
        // Sizes out of reason are not believed; a short options line has none.
        {{"[OPT:V,15,0]"}, FirmwareFamily::Unknown, -1, -1, 0},
        {{"[OPT:V,15,99999999]"}, FirmwareFamily::Unknown, -1, -1, 0},
        {{"[OPT:V,15]"}, FirmwareFamily::Unknown, -1, -1, 0},
        {{"[OPT:V]"}, FirmwareFamily::Unknown, -1, -1, 0},
    };
    // All lines of a case update one info in order; the first line labels a failure.
    for (const Case& c : cases) {
        FirmwareInfo info;
        for (const char* line : c.lines) updateFirmwareInfo(line, info);
        EXPECT_EQ(info.family, c.family) << c.lines.front();
        EXPECT_EQ(info.versionMajor, c.major) << c.lines.front();
        EXPECT_EQ(info.versionMinor, c.minor) << c.lines.front();
        EXPECT_EQ(info.receiveBufferBytes, c.receiveBuffer) << c.lines.front();
    }
}

}  // namespace
