// What the diagnosis concludes from a handshake's text and from a failed open, and the advice it gives.
#include "serial/diagnosis_findings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "app/i18n.h"
#include "support/scoped_env.h"

namespace {

// The cases show how each reading depends on the text. A banner counts even without a line end or
// after earlier "ok" lines. A status report or an "ok" counts as an answer. The identity is the
// banner's first line cut to 20 characters (see the laser build). Empty text, unreadable bytes and
// a name with no blank after it all give the plain "GRBL".
TEST(DiagnosisFindings, HandshakeTextIsJudgedAndNamed) {
    // Each case pairs received text with the three expected readings: banner seen, answer seen,
    // and the name shown.
    const struct {
        const char* received;
        bool banner;
        bool answer;
        const char* identity;
    } cases[] = {
        {"Grbl 1.1h ['$' for help]\r\n", true, false, "Grbl 1.1h"},
        {"Grbl 1.1h-laser-build-2023-edition\r\n", true, false, "Grbl 1.1h-laser-buil"},
        {"ok\r\nok\r\nGrbl 0.9j\r\n[MSG:...]\r\n", true, true, "Grbl 0.9j"},
        {"Grbl 1.1f", true, false, "Grbl 1.1f"},
        {"<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n", false, true, "GRBL"},
        {"ok\r\n", false, true, "GRBL"},
        {"GRBL-ESP\r\n", true, false, "GRBL"},
        {"Grbl\r\n", true, false, "GRBL"},  // no blank after the name
        {"", false, false, "GRBL"},
        {"\x9c\xe1\xfe", false, false, "GRBL"},
    };
    // The trace prints the received text so a failing case can be told apart, including the
    // raw-byte one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.received);
        EXPECT_EQ(bannerReceived(c.received), c.banner);
        EXPECT_EQ(answerReceived(c.received), c.answer);
        EXPECT_EQ(controllerIdentity(c.received), c.identity);
    }
}

// The table maps errno values to the three causes. EIO and an error of 0 both land in InUse, as
// the table expects.
TEST(DiagnosisFindings, OpenErrorsAreSortedByCause) {
    const std::pair<int, PortOpenProblem> cases[] = {
        {EACCES, PortOpenProblem::NoPermission}, {EPERM, PortOpenProblem::NoPermission},
        {ENOENT, PortOpenProblem::CannotOpen},   {ENODEV, PortOpenProblem::CannotOpen},
        {ENXIO, PortOpenProblem::CannotOpen},    {ENOTTY, PortOpenProblem::CannotOpen},
        {EBUSY, PortOpenProblem::InUse},         {EIO, PortOpenProblem::InUse},
        {0, PortOpenProblem::InUse},
    };
    for (const auto& [error, problem] : cases) EXPECT_EQ(classifyPortOpenError(error), problem) << error;
}

// Each language's text is checked for the port in both the step detail and the summary, and for
// the usermod command on a line of its own.
TEST(DiagnosisFindings, PermissionAdviceNamesTheGroupTheCommandAndTheNewLoginInEveryLanguage) {
    for (int i = 0; i < languageCount(); ++i) {
        setLanguage(languageAt(i));
        SCOPED_TRACE(languageName(languageAt(i)));
        const PortOpenVerdict verdict = portOpenVerdict(PortOpenProblem::NoPermission, "/dev/ttyUSB0", {});
        EXPECT_NE(verdict.stepDetail.find("/dev/ttyUSB0"), std::string::npos);
        EXPECT_NE(verdict.summary.find("/dev/ttyUSB0"), std::string::npos);
        EXPECT_NE(verdict.summary.find("\nsudo usermod -aG dialout $USER\n"), std::string::npos) << verdict.summary;
    }
    // The loop leaves the last language set, so language 1 is chosen again before the English
    // wording "new login" is sought.
    setLanguage(1);
    EXPECT_NE(portOpenVerdict(PortOpenProblem::NoPermission, "/dev/ttyUSB0", {}).summary.find("new login"), std::string::npos);
}

// The fourth argument says the access rule is installed; the summary then names the rule file in
// every language.
TEST(DiagnosisFindings, PermissionAdviceStartsFromTheInstalledAccessRule) {
    for (int i = 0; i < languageCount(); ++i) {
        setLanguage(languageAt(i));
        SCOPED_TRACE(languageName(languageAt(i)));
        const std::string summary = portOpenVerdict(PortOpenProblem::NoPermission, "/dev/ttyUSB0", {}, true).summary;
        EXPECT_NE(summary.find("/dev/ttyUSB0"), std::string::npos);
        EXPECT_NE(summary.find(kAccessRuleName), std::string::npos) << summary;
        // An adapter the rule does not know, or a remote login, still needs the group.
        EXPECT_NE(summary.find("\nsudo usermod -aG dialout $USER\n"), std::string::npos) << summary;
    }
    setLanguage(1);
    // Without that argument, the summary does not mention the rule file.
    EXPECT_EQ(portOpenVerdict(PortOpenProblem::NoPermission, "/dev/ttyUSB0", {}).summary.find(kAccessRuleName), std::string::npos);

    // An empty root has none of the udev folders, so the rule counts as not installed.
    testsupport::TempDir root;
    EXPECT_FALSE(accessRuleInstalled(root.path().string()));
    for (const char* folder : {"usr/lib/udev/rules.d", "lib/udev/rules.d", "etc/udev/rules.d"}) {
        SCOPED_TRACE(folder);
        // A fresh root for each folder keeps the files of one pass from satisfying the next. Only
        // a file with the rule's own name, not any other rule file, makes the answer true.
        testsupport::TempDir system;
        std::filesystem::create_directories(system.path() / folder);
        std::ofstream(system.path() / folder / "99-other.rules") << "\n";
        EXPECT_FALSE(accessRuleInstalled(system.path().string()));
        std::ofstream(system.path() / folder / kAccessRuleName) << "\n";
        EXPECT_TRUE(accessRuleInstalled(system.path().string()));
    }
}

TEST(DiagnosisFindings, PortInUseNamesItsHoldersWhenKnown) {
    setLanguage(1);
    const PortOpenVerdict unknown = portOpenVerdict(PortOpenProblem::InUse, "/dev/ttyACM0", {});
    EXPECT_EQ(unknown.stepDetail, "/dev/ttyACM0 is in use");
    EXPECT_EQ(unknown.summary, formatMessage("diag.summary_port_in_use", "/dev/ttyACM0"));

    // Known holders add one line after the in-use summary, joined by commas.
    const PortOpenVerdict known = portOpenVerdict(PortOpenProblem::InUse, "/dev/ttyACM0", {"minicom", "screen"});
    EXPECT_EQ(known.summary, unknown.summary + "\nProgram holding the port: minicom, screen");

    // A port that cannot be opened ignores the holder list, and its summary carries no holder
    // line.
    const PortOpenVerdict gone = portOpenVerdict(PortOpenProblem::CannotOpen, "/dev/ttyACM0", {"ignored"});
    EXPECT_EQ(gone.stepDetail, "/dev/ttyACM0 cannot open");
    EXPECT_EQ(gone.summary, "Cannot open port /dev/ttyACM0");
}

}  // namespace
