/*
 * Unit tests of the configuration transfer record, with no connection involved. A read runs
 * beginConfigRead and then finishConfigRead or failConfigRead. A write runs beginConfigWrite, then
 * one recordConfigWriteAnswer per line that settingWriteLines produces, with isSettingsWriteLine
 * telling which sent lines belong to the write. Starts are tested on a stale record so every reset
 * field shows. Interrupt and clear are checked against both a running and a finished record, since
 * each acts on only one of these states.
 */
#include "config/config_operation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/i18n.h"

namespace {

// A fixed read time keeps the generated header the same on every run.
const std::time_t kReadAt = 1700000000;

// A record left over from an earlier transfer, so each start shows what it resets.
ConfigOperation staleRecord() {
    ConfigOperation operation;
    operation.status = ConfigOpStatus::Succeeded;
    operation.kind = ConfigOpKind::Read;
    operation.configText = "# old\n$1=25\n";
    operation.error = "old error";
    operation.settings = {{1, "25"}};
    operation.completed = 1;
    operation.total = 1;
    return operation;
}

}  // namespace

// A read counts as a single step, so total is 1. The settings list comes back sorted by id ($0
// before $100) and drops the "[MSG:x]" line. The configuration text keeps the controller's order
// ($100 before $0) after the header and one blank line.
TEST(ConfigOperation, ReadAnsweredOkGivesSortedSettingsAndText) {
    ConfigOperation operation = staleRecord();
    beginConfigRead(operation);
    EXPECT_EQ(operation.status, ConfigOpStatus::Running);
    EXPECT_EQ(operation.kind, ConfigOpKind::Read);
    EXPECT_EQ(operation.completed, 0);
    EXPECT_EQ(operation.total, 1);
    EXPECT_TRUE(operation.configText.empty() && operation.error.empty() && operation.settings.empty());

    // Arguments are the dump lines, the port, the baud rate and the read time that feed the
    // header.
    finishConfigRead(operation, {"$100=80.000", "$0=10", "[MSG:x]"}, "/dev/ttyUSB0", 115200, kReadAt);
    EXPECT_EQ(operation.status, ConfigOpStatus::Succeeded);
    EXPECT_EQ(operation.completed, 1);
    EXPECT_EQ(operation.error, "");
    EXPECT_EQ(operation.settings, (std::vector<SettingValue>{{0, "10"}, {100, "80.000"}}));
    EXPECT_EQ(operation.configText.rfind("# Brovane Control GRBL machine configuration\n", 0), 0u);
    EXPECT_NE(operation.configText.find("\n\n$100=80.000\n$0=10\n"), std::string::npos);
}

// A dump with no setting lines fails with the translated "empty" message and produces no text.
TEST(ConfigOperation, ReadWithoutSettingLinesFails) {
    ConfigOperation operation;
    beginConfigRead(operation);
    finishConfigRead(operation, {}, "/dev/ttyUSB0", 115200, kReadAt);
    EXPECT_EQ(operation.status, ConfigOpStatus::Failed);
    EXPECT_EQ(operation.error, tr("log.config_export_empty"));
    EXPECT_EQ(operation.configText, "");
}

// One repeated id fails the whole read and leaves no settings behind.
TEST(ConfigOperation, ReadOfARepeatedNumberFails) {
    ConfigOperation operation;
    beginConfigRead(operation);
    finishConfigRead(operation, {"$1=25", "$1=30"}, "/dev/ttyUSB0", 115200, kReadAt);
    EXPECT_EQ(operation.status, ConfigOpStatus::Failed);
    EXPECT_EQ(operation.error, "Duplicate GRBL setting $1");
    EXPECT_TRUE(operation.settings.empty());
}

// On an error answer, the lines received so far and the answer are joined with "\n" in arrival
// order and become the error text, for example "[MSG:one]\n$0=10\nerror:8".
TEST(ConfigOperation, ReadAnsweredErrorFailsWithTheConsoleText) {
    ConfigOperation operation;
    beginConfigRead(operation);
    failConfigRead(operation, {"[MSG:one]", "$0=10"}, "error:8");
    EXPECT_EQ(operation.status, ConfigOpStatus::Failed);
    EXPECT_EQ(operation.error, "[MSG:one]\n$0=10\nerror:8");
    EXPECT_EQ(operation.configText, "");
}

// Only the exact line "$$\n" is claimed, and only while awaiting is set. A successful claim clears
// the flag, so a second "$$\n" is not claimed. Lines such as "$$ \n" and "$#\n" leave the flag
// set.
TEST(ConfigOperation, SettingsDumpIsClaimedOnceAndOnlyWhenAwaited) {
    bool awaiting = false;
    EXPECT_FALSE(claimSettingsDump(awaiting, "$$\n"));
    awaiting = true;
    EXPECT_FALSE(claimSettingsDump(awaiting, "$$ \n"));
    EXPECT_FALSE(claimSettingsDump(awaiting, "$#\n"));
    EXPECT_TRUE(awaiting);
    EXPECT_TRUE(claimSettingsDump(awaiting, "$$\n"));
    EXPECT_FALSE(awaiting);
    EXPECT_FALSE(claimSettingsDump(awaiting, "$$\n"));
}

// A rejected line does not end the write. Status stays Running until all three answers arrive,
// then becomes Failed with "$id=value: answer" for the rejected line. Once the write has ended,
// its own lines are no longer recognised as belonging to it.
TEST(ConfigOperation, WriteWithTheSecondSettingRejectedSendsAllAndFails) {
    ConfigOperation operation = staleRecord();
    const std::vector<SettingValue> settings = {{110, "5000"}, {111, "6000"}, {112, "700"}};
    ASSERT_TRUE(beginConfigWrite(operation, settings));
    EXPECT_EQ(operation.status, ConfigOpStatus::Running);
    EXPECT_EQ(operation.kind, ConfigOpKind::Write);
    EXPECT_EQ(operation.total, 3);
    EXPECT_TRUE(operation.configText.empty() && operation.error.empty() && operation.settings.empty());

    const std::vector<std::string> lines = settingWriteLines(settings);
    // Each line exactly as settingWriteLines makes it, newline included, belongs to the write. A
    // motion line and a dump request do not.
    for (const std::string& line : lines) EXPECT_TRUE(isSettingsWriteLine(operation, line)) << line;
    EXPECT_FALSE(isSettingsWriteLine(operation, "G0\n"));
    EXPECT_FALSE(isSettingsWriteLine(operation, "$$\n"));

    recordConfigWriteAnswer(operation, lines[0], "ok");
    recordConfigWriteAnswer(operation, lines[1], "error:7");
    EXPECT_EQ(operation.status, ConfigOpStatus::Running);
    recordConfigWriteAnswer(operation, lines[2], "ok");
    EXPECT_EQ(operation.completed, 3);
    EXPECT_EQ(operation.status, ConfigOpStatus::Failed);
    EXPECT_EQ(operation.error, "$111=6000: error:7");
    EXPECT_FALSE(isSettingsWriteLine(operation, lines[0]));
}

// Each rejected line adds one "$id=value: answer" entry, joined with "\n" in answer order.
TEST(ConfigOperation, WriteErrorsCollectOneLinePerFailedSetting) {
    ConfigOperation operation;
    ASSERT_TRUE(beginConfigWrite(operation, {{1, "25"}, {2, "3"}}));
    recordConfigWriteAnswer(operation, "$1=25\n", "error:3");
    recordConfigWriteAnswer(operation, "$2=3\n", "error:9");
    EXPECT_EQ(operation.status, ConfigOpStatus::Failed);
    EXPECT_EQ(operation.error, "$1=25: error:3\n$2=3: error:9");
}

TEST(ConfigOperation, WriteAllAcceptedSucceeds) {
    ConfigOperation operation;
    ASSERT_TRUE(beginConfigWrite(operation, {{1, "25"}}));
    recordConfigWriteAnswer(operation, "$1=25\n", "ok");
    EXPECT_EQ(operation.status, ConfigOpStatus::Succeeded);
    EXPECT_EQ(operation.completed, 1);
    recordConfigWriteAnswer(operation, "$1=25\n", "error:3");  // late answer: ignored
    EXPECT_EQ(operation.status, ConfigOpStatus::Succeeded);
    EXPECT_EQ(operation.completed, 1);
}

// Values are checked before anything is queued. Only the first bad one ($4, whose "2" is not
// boolean) is reported, although $5's "x" is bad too. The error takes the form "$id: message", and
// the record ends Failed with kind Write.
TEST(ConfigOperation, WriteWithAnInvalidValueFailsBeforeQueueing) {
    ConfigOperation operation = staleRecord();
    EXPECT_FALSE(beginConfigWrite(operation, {{100, "80"}, {4, "2"}, {5, "x"}}));
    EXPECT_EQ(operation.status, ConfigOpStatus::Failed);
    EXPECT_EQ(operation.kind, ConfigOpKind::Write);
    EXPECT_EQ(operation.error, "$4: Boolean settings accept only 0 or 1");
}

// With zero settings the start still succeeds, and the write ends Succeeded at once with total 0.
TEST(ConfigOperation, EmptyWriteEndsAtOnce) {
    ConfigOperation operation;
    ASSERT_TRUE(beginConfigWrite(operation, {}));
    EXPECT_EQ(operation.status, ConfigOpStatus::Succeeded);
    EXPECT_EQ(operation.total, 0);
}

// Interrupting a Running record returns true, sets Failed with the given text and drops partial
// text. A later dump answer is then ignored. On a finished record it returns false and keeps the
// old error.
TEST(ConfigOperation, InterruptionEndsOnlyARunningTransfer) {
    ConfigOperation operation;
    beginConfigRead(operation);
    operation.configText = "partial";
    EXPECT_TRUE(interruptConfigOperation(operation, "ALARM:1"));
    EXPECT_EQ(operation.status, ConfigOpStatus::Failed);
    EXPECT_EQ(operation.error, "ALARM:1");
    EXPECT_EQ(operation.configText, "");

    // A dump answer arriving after the interruption changes nothing.
    finishConfigRead(operation, {"$0=10"}, "/dev/ttyUSB0", 115200, kReadAt);
    EXPECT_EQ(operation.status, ConfigOpStatus::Failed);
    EXPECT_EQ(operation.error, "ALARM:1");

    ConfigOperation finished = staleRecord();
    EXPECT_FALSE(interruptConfigOperation(finished, "ALARM:1"));
    EXPECT_EQ(finished.status, ConfigOpStatus::Succeeded);
    EXPECT_EQ(finished.error, "old error");
}

// Clearing refuses a Running record and returns false. On a finished record it empties every field
// and returns the kinds to None. resetConfigOperation, by contrast, empties even a running record.
TEST(ConfigOperation, ClearLeavesARunningTransferAlone) {
    ConfigOperation operation;
    beginConfigRead(operation);
    EXPECT_FALSE(clearConfigOperation(operation));
    EXPECT_EQ(operation.status, ConfigOpStatus::Running);

    ConfigOperation finished = staleRecord();
    EXPECT_TRUE(clearConfigOperation(finished));
    EXPECT_EQ(finished.status, ConfigOpStatus::None);
    EXPECT_EQ(finished.kind, ConfigOpKind::None);
    EXPECT_TRUE(finished.configText.empty() && finished.error.empty() && finished.settings.empty());
    EXPECT_EQ(finished.completed, 0);
    EXPECT_EQ(finished.total, 0);

    resetConfigOperation(operation);
    EXPECT_EQ(operation.status, ConfigOpStatus::None);
}
